#include "cli/progress_line.h"

#include <cstdio>

#include "dsp/capture_format.h"
#include "files/printf_text.h"

namespace {
constexpr auto QuietStart = std::chrono::seconds(1);
constexpr auto Refresh = std::chrono::milliseconds(200);
}  // namespace

ProgressLine::ProgressLine(bool enabled, std::string label, int64_t totalFrames)
    : enabled_(enabled), label_(std::move(label)), totalFrames_(totalFrames) {}

void ProgressLine::Update(int64_t framesDone) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (now - start_ < QuietStart || (shown_ && now - lastShown_ < Refresh)) return;
    const double seconds = static_cast<double>(framesDone) / SampleRateHz;
    if (totalFrames_ > 0) {
        const double total = static_cast<double>(totalFrames_) / SampleRateHz;
        std::fputs(PrintfText("\r%s: %3.0f%% (%.0f of %.0f s of sound)", label_.c_str(), 100.0 * seconds / total,
                              seconds, total)
                       .c_str(),
                   stderr);
    } else {
        std::fputs(PrintfText("\r%s: %.0f s of sound", label_.c_str(), seconds).c_str(), stderr);
    }
    std::fflush(stderr);
    shown_ = true;
    lastShown_ = now;
}

void ProgressLine::Finish() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");  // back to the start and clear the line
    std::fflush(stderr);
    shown_ = false;
}
