#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// The IAEA SPE text format: "$NAME:" section lines, each followed by its values. Written with CR LF
// and full stops: $SPEC_ID: (title), $DATE_MEA: (the start as "mm/dd/yyyy hh:mm:ss" in this machine's
// local time, as the format carries no zone), $MEAS_TIM: (live and real seconds), $DATA: ("0 1023",
// then one count a line) and, when calibrated, $ENER_FIT: and $MCA_CAL: with the lower-edge
// coefficients. A start or times that are not known are left out, never written as 0.
std::string SpeText(const SpectrumRecord& record);
std::optional<SpectrumRecord> ParseSpe(std::string_view text, std::string* cause);
