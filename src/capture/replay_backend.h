#pragma once
#include <chrono>
#include <string>

#include "capture/capture_backend.h"

// Result codes of a replay's open; ErrorText gives the reader's message, which names the file.
enum ReplayResult : int {
    ReplayUnreadable = 64,  // the file cannot be read as a sound file
    ReplayRefused = 65,     // it is not 16-bit PCM at 44100 Hz, mono or stereo
};

// A recording replayed as a capture device: one device, the WAV file last set (accepted on the same
// terms as the command line's process), whose frames arrive at the sound card's pace, one buffer per
// period on a thread of the source's own. At the end of the file the source reports its end,
// "Replay finished: NAME", or starts the file again when looping. A read error is a fault.
//
// It is not among the installed, numbered backends, so no device list shows it; it is opened with
// CaptureDevice::OpenUnlisted.
class ReplayBackend : public CaptureBackend {
public:
    static constexpr std::chrono::microseconds BufferPeriod{100000};  // 0.1 s, one buffer

    // `bufferPeriod` is the wall-clock time per buffer; zero replays as fast as the consumer takes it.
    explicit ReplayBackend(std::chrono::microseconds bufferPeriod = BufferPeriod) : period_(bufferPeriod) {}

    // The recording the next Open plays, and whether it starts again at its end. A source already
    // playing goes on with its own file.
    void SetRecording(std::string path, bool loop);
    // The file's name without its folder: what the status bar and the end message show.
    std::string RecordingName() const;
    bool Loops() const { return loop_; }

    int DeviceCount() override { return path_.empty() ? 0 : 1; }
    std::string DeviceName(int) override { return RecordingName(); }
    int DefaultDevice() override { return -1; }
    // Opens the file; Open fails at once on a file the command line would refuse.
    int Open(int index, std::unique_ptr<CaptureSource>& source) override;
    std::string ErrorText(int code) override;

private:
    std::chrono::microseconds period_;
    std::string path_;
    bool loop_ = false;
    std::string openError_;  // the message of the last failed open
};
