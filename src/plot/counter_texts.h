#pragma once
#include <QString>
#include <optional>

#include "dsp/acquisition_state.h"
#include "dsp/count_rates.h"

// The texts of the counter line and the activity box after a spectrum draw; an empty optional
// means the label keeps its text.
struct CounterTexts {
    QString totalPulses;                       // Label1
    std::optional<QString> avgCountSpeed;      // Label2
    std::optional<QString> windowCps;          // Label10
    std::optional<QString> lastSecCountSpeed;  // Label23
    QString totalTime;                         // Label3
    bool activityBoxVisible = false;           // GroupBox4
    QString activity;                          // Label8
};

// Formats the counters and the rates just read from them. The activity uses state.WindowCps, so
// right after a clear it still shows the previous rate's activity.
CounterTexts ComposeCounterTexts(const AcquisitionState& state, const CountRates& rates, bool calibrationInUse);
