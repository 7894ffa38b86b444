#include "cli/buffer_loop.h"

#include <vector>

#include "dsp/buffer_processing.h"

void ApplyStoredSettings(const StoredSettings& stored, Acquisition& acquisition) {
    acquisition.settings = stored.pulse;
    acquisition.filterOn = stored.lpfOn;
    AcquisitionState& state = acquisition.state;
    state.CalCh1 = stored.calCh1;
    state.CalCh2 = stored.calCh2;
    state.CalE1 = stored.calE1;
    state.CalE2 = stored.calE2;
    state.ActEmin = stored.actEmin;
    state.ActEmax = stored.actEmax;
    state.ActBckg = stored.actBckg;
    state.ActSlope = stored.actSlope;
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
