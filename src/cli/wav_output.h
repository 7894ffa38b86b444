#pragma once
#include <string>

#include <sndfile.h>

#include "dsp/capture_format.h"
#include "files/date_time_text.h"

// Captured frames written as they came, to a WAV file of 16-bit PCM stereo at 44100 frames/s
// (libsndfile): exactly what the sound card delivered and the signal path was given. The file is a
// Broadcast WAV whose "bext" chunk holds the measurement's start once it is known (broadcast_start.h).
class WavOutput {
public:
    WavOutput() = default;
    ~WavOutput();
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;

    // On failure Error() says why, naming the file.
    bool Open(const std::string& path);
    bool Write(const StereoFrame* frames, int count);
    // Puts the measurement's start into the file's Broadcast WAV chunk, which Open leaves empty.
    bool SetStart(StartTime start);
    // Completes the file's header; false when the file could not be finished.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    SNDFILE* file_ = nullptr;
};
