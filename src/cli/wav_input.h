#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <sndfile.h>

#include "dsp/capture_format.h"

// A recording read as capture frames (libsndfile). Only what the sound card would deliver is taken:
// 16-bit PCM at 44100 frames/s, stereo as it stands or mono as the left channel.
class WavInput {
public:
    enum class OpenResult { Opened, Unreadable, Refused };

    WavInput() = default;
    ~WavInput();
    WavInput(const WavInput&) = delete;
    WavInput& operator=(const WavInput&) = delete;

    // On anything but Opened, Error() says what went wrong, naming the file.
    OpenResult Open(const std::string& path);

    // Fills up to `count` frames (at most BufferFrames) and returns how many; fewer only at the end
    // of the recording or on a read error (then Failed() is true).
    int Read(StereoFrame* frames, int count);

    int64_t Frames() const { return info_.frames; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::array<int16_t, BufferFrames> mono_{};  // a mono recording on its way to the left channel
};

// A description of a libsndfile format such as "Signed 24 bit PCM, 2 channels, 48000 Hz".
std::string DescribeSoundFormat(const SF_INFO& info);
