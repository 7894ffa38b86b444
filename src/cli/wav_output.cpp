#include "cli/wav_output.h"

#include "capture/broadcast_start.h"

WavOutput::~WavOutput() { Close(); }

bool WavOutput::Open(const std::string& path) {
    path_ = path;
    SF_INFO info{};
    info.samplerate = SampleRateHz;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error_ = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // libsndfile takes a bext chunk only before the first frame; its contents may change up to the end.
    SF_BROADCAST_INFO broadcast{};
    if (sf_command(file_, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast) != SF_TRUE) {
        error_ = "cannot write " + path + ": " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool WavOutput::SetStart(StartTime start) {
    SF_BROADCAST_INFO broadcast{};
    PutBroadcastStart(broadcast, start);
    if (sf_command(file_, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE) return true;
    error_ = "cannot write " + path_ + ": " + sf_strerror(file_);
    return false;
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
