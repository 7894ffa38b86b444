#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// The IAEA SPE text format: "$NAME:" section lines, each followed by its values. Written with CR LF
// and full stops: $SPEC_ID: (title), $DATE_MEA: (local "mm/dd/yyyy hh:mm:ss"), $MEAS_TIM: (live and
// real seconds, 0 when unknown), $DATA: ("0 1023", then one count a line) and, when calibrated,
// $ENER_FIT: and $MCA_CAL: with the lower-edge coefficients.
std::string SpeText(const SpectrumRecord& record);
std::optional<SpectrumRecord> ParseSpe(std::string_view text, std::string* cause);
