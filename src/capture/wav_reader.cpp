#include "capture/wav_reader.h"

#include <algorithm>

#include "capture/broadcast_start.h"
#include "files/read_failure.h"

namespace {

std::string SubtypeName(int format) {
    SF_FORMAT_INFO subtype{};
    subtype.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype) == 0 && subtype.name)
        return subtype.name;
    return "an unknown sample format";
}

// Such as "Signed 24 bit PCM, 2 channels, 48000 Hz".
std::string DescribeFormat(const SF_INFO& info) {
    return SubtypeName(info.format) + ", " + std::to_string(info.channels) +
           (info.channels == 1 ? " channel, " : " channels, ") + std::to_string(info.samplerate) + " Hz";
}

}  // namespace

WavReader::~WavReader() {
    if (file_) sf_close(file_);
}

WavReader::OpenResult WavReader::Open(const std::string& path) {
    path_ = path;
    if (const std::string cause = ReadFailure(path); !cause.empty()) {
        error_ = "cannot read " + path + ": " + cause;
        return OpenResult::Unreadable;
    }
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_) {
        error_ = "cannot read " + path + ": " + sf_strerror(nullptr);
        return OpenResult::Unreadable;
    }
    const bool sixteenBit = (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    const bool monoOrStereo = info_.channels == 1 || info_.channels == 2;
    if (!sixteenBit || !monoOrStereo || info_.samplerate != SampleRateHz) {
        error_ = path + " holds " + DescribeFormat(info_) + "; needs 16-bit PCM at " +
                 std::to_string(SampleRateHz) + " Hz, stereo (the left channel is used) or mono";
        return OpenResult::Refused;
    }
    return OpenResult::Opened;
}

std::optional<StartTime> WavReader::Start() const {
    SF_BROADCAST_INFO broadcast{};
    if (!file_ || sf_command(file_, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) != SF_TRUE)
        return std::nullopt;
    return BroadcastStart(broadcast);
}

int WavReader::Read(StereoFrame* frames, int count) {
    count = std::min(count, BufferFrames);
    // A stereo frame is laid out as the file's interleaved pair, left then right, so stereo is read
    // straight into the frames; mono goes through the staging buffer to become the left channel.
    const bool stereo = info_.channels == 2;
    short* target = stereo ? reinterpret_cast<short*>(frames) : mono_.data();
    int got = 0;
    while (got < count) {
        const sf_count_t n = sf_readf_short(file_, target + got * info_.channels, count - got);
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    if (got < count && sf_error(file_) != SF_ERR_NO_ERROR) error_ = "cannot read " + path_ + ": " + sf_strerror(file_);
    if (!stereo) {
        for (int i = 0; i < got; ++i) frames[i] = StereoFrame{mono_[i], 0};
    }
    return got;
}

bool WavReader::Rewind() {
    if (sf_seek(file_, 0, SEEK_SET) == 0) return true;
    error_ = "cannot read " + path_ + ": " + sf_strerror(file_);
    return false;
}
