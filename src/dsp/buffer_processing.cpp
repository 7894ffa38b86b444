#include "dsp/buffer_processing.h"

#include "dsp/pulse_detector.h"

void RunSignalPath(const StereoFrame* frames, SignalPath& signal, AcquisitionState& state,
                   const PulseSettings& settings, bool filterOn, BufferSteps& steps) {
    signal.TakeLeftChannel(frames, BufferFrames);
    if (TouchesSampleLimit(signal.LeftSamples.data())) ++state.ClippedBuffers;
    steps.AfterLeftChannel();
    signal.Filter(settings, filterOn, BufferFrames);
    steps.AfterFilter();
    if (steps.Counting()) DetectPulses(signal.LeftSamples.data(), state, settings);
    steps.AfterDetector();
}

void AdvanceBufferClock(AcquisitionState& state) {
    ++state.Buffers;
    ++state.SecondBuffers;
}

void ProcessCapturedBuffer(const StereoFrame* frames, SignalPath& signal, AcquisitionState& state,
                           const PulseSettings& settings, bool filterOn) {
    struct NoSteps : BufferSteps {} none;
    RunSignalPath(frames, signal, state, settings, filterOn, none);
    AdvanceBufferClock(state);
}
