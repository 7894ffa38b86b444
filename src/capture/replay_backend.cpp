#include "capture/replay_backend.h"

#include <array>
#include <filesystem>

#include "capture/paced_thread.h"
#include "capture/wav_reader.h"

namespace {

// Delivers the recording one buffer per period; all reading happens on the pacing thread.
class ReplaySource : public CaptureSource {
public:
    ReplaySource(std::unique_ptr<WavReader> reader, std::string name, bool loop, std::chrono::microseconds period)
        : reader_(std::move(reader)), name_(std::move(name)), loop_(loop), period_(period) {}
    ~ReplaySource() override { Stop(); }

    int Start(FrameSink& sink) override {
        pacer_.Start("replay", period_, [this, &sink] { return Deliver(sink); });
        return CaptureOk;
    }
    void Stop() override { pacer_.Stop(); }

private:
    // One buffer's worth; false once the source has stopped for good.
    bool Deliver(FrameSink& sink) {
        const int got = Fill();
        if (got > 0) sink.Push(frames_.data(), static_cast<size_t>(got));
        if (reader_->Failed()) {
            sink.ReportFault(reader_->Error());
            return false;
        }
        // Reported with the last frames, not a buffer later, when the file ends on a whole buffer.
        const bool atEnd = got < BufferFrames || (!loop_ && position_ >= reader_->Frames());
        if (atEnd) {
            sink.ReportEnd("Replay finished: " + name_);
            return false;
        }
        return true;
    }

    // Fills the buffer from the file, going on from its start when looping; fewer frames only at the
    // end without looping, on an empty file, or on a read error.
    int Fill() {
        int got = 0;
        while (got < BufferFrames) {
            const int n = reader_->Read(frames_.data() + got, BufferFrames - got);
            got += n;
            position_ += n;
            if (got == BufferFrames || reader_->Failed() || !loop_) break;
            if (position_ == 0 || !reader_->Rewind()) break;  // an empty file would loop forever
            position_ = 0;
        }
        return got;
    }

    std::unique_ptr<WavReader> reader_;
    std::string name_;
    bool loop_;
    std::chrono::microseconds period_;
    int64_t position_ = 0;  // frames read since the file's start
    std::array<StereoFrame, BufferFrames> frames_{};
    PacedThread pacer_;  // last: its thread stops before the members it uses go
};

}  // namespace

void ReplayBackend::SetRecording(std::string path, bool loop) {
    path_ = std::move(path);
    loop_ = loop;
}

std::string ReplayBackend::RecordingName() const { return std::filesystem::path(path_).filename().string(); }

int ReplayBackend::Open(int index, std::unique_ptr<CaptureSource>& source) {
    if (index != 0 || path_.empty()) return CaptureBadDevice;
    auto reader = std::make_unique<WavReader>();
    switch (reader->Open(path_)) {
        case WavReader::OpenResult::Opened:
            break;
        case WavReader::OpenResult::Unreadable:
            openError_ = reader->Error();
            return ReplayUnreadable;
        case WavReader::OpenResult::Refused:
            openError_ = reader->Error();
            return ReplayRefused;
    }
    source = std::make_unique<ReplaySource>(std::move(reader), RecordingName(), loop_, period_);
    return CaptureOk;
}

std::string ReplayBackend::ErrorText(int code) {
    return code == ReplayUnreadable || code == ReplayRefused ? openError_ : std::string();
}
