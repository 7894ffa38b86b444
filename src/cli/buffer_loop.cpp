#include "cli/buffer_loop.h"

#include <vector>

#include "dsp/buffer_processing.h"

void ApplyStoredSettings(const StoredSettings& stored, Acquisition& acquisition) {
    acquisition.settings = stored.pulse;
    acquisition.filterOn = stored.lpfOn;
    ApplyCalibrationAndActivity(stored, acquisition.state);
}

BufferLoopResult RunBufferLoop(const FrameSource& source, Acquisition& acquisition,
                               const std::function<void(uint64_t buffers)>& afterBuffer) {
    std::vector<StereoFrame> frames(BufferFrames);  // once per run; nothing per buffer
    BufferLoopResult result;
    for (;;) {
        const int got = source(frames.data(), BufferFrames);
        if (got < BufferFrames) {
            result.ignoredFrames = got;
            return result;
        }
        ProcessCapturedBuffer(frames.data(), acquisition.signal, acquisition.state, acquisition.settings,
                              acquisition.filterOn);
        ++result.buffers;
        if (afterBuffer) afterBuffer(result.buffers);
    }
}
