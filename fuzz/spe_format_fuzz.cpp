// Any bytes as an IAEA SPE file: reading never fails badly, and what reads is written and read again
// alike, the start and both times kept when they were read.
#include <cstdint>

#include "exchange_format_check.h"
#include "files/spe_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(text, ParseSpe, SpeText);
    if (const auto record = ParseSpe(text, nullptr); record && record->liveTime && record->realTime) {
        const auto again = ParseSpe(SpeText(*record), nullptr);
        Require(again->liveTime.has_value() && again->realTime.has_value());
        Require(again->startTime.has_value() == record->startTime.has_value());
    }
    return 0;
}
