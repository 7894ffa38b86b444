#include "cli/wav_output.h"

WavOutput::~WavOutput() { Close(); }

bool WavOutput::Open(const std::string& path) {
    path_ = path;
    SF_INFO info{};
    info.samplerate = SampleRateHz;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) error_ = "cannot write " + path + ": " + sf_strerror(nullptr);
    return file_ != nullptr;
}

bool WavOutput::Write(const StereoFrame* frames, int count) {
    // A frame is the left then the right 16-bit sample, which is libsndfile's interleaved layout.
    static_assert(sizeof(StereoFrame) == 2 * sizeof(short));
    const sf_count_t written = sf_writef_short(file_, reinterpret_cast<const short*>(frames), count);
    if (written == count) return true;
    error_ = "cannot write " + path_ + ": " + sf_strerror(file_);
    return false;
}

bool WavOutput::Close() {
    if (!file_) return error_.empty();
    const int result = sf_close(file_);
    file_ = nullptr;
    if (result != 0 && error_.empty()) error_ = "cannot write " + path_ + ": " + sf_error_number(result);
    return error_.empty();
}
