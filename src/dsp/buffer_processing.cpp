#include "dsp/buffer_processing.h"

#include "dsp/pulse_detector.h"

void ProcessCapturedBuffer(const StereoFrame* frames, SignalPath& signal, AcquisitionState& state,
                           const PulseSettings& settings, bool filterOn) {
    signal.TakeLeftChannel(frames, BufferFrames);
    signal.Filter(settings, filterOn, BufferFrames);
    DetectPulses(signal.LeftSamples.data(), state, settings);
    AdvanceBufferTime(state.TotalTime);
    AdvanceBufferTime(state.SecondTimer);
}
