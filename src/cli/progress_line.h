#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// A progress line on standard error for runs that take more than a second, kept on one line and
// cleared at the end. Shows nothing when not enabled (standard error is not a terminal).
class ProgressLine {
public:
    // `totalFrames` of 0 or less: the length is not known, only the seconds done are shown.
    ProgressLine(bool enabled, std::string label, int64_t totalFrames);
    ~ProgressLine() { Finish(); }

    void Update(int64_t framesDone);
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    std::string label_;
    int64_t totalFrames_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool shown_ = false;
};
