// Any text as a settings file: reading must not fail, and writing keys back must keep the rest of the
// text and read back what was written.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/float_text.h"
#include "files/private_profile.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PrivateProfile file = PrivateProfile::Parse(text);
    Require(file.Text() == text);

    file.GetInt("Settings", "Gain", 0);
    file.GetFlag("Calibration", "ok", false);
    for (char separator : {'.', ','}) {
        const float value = file.GetFloat("Calibration", "E1", NAN, separator);
        // What is read is written back with 15 digits and reads back the same.
        if (!std::isnan(value)) {
            const auto back = ParseFloat(FloatToText(value, separator), separator);
            Require(back && static_cast<float>(*back) == value);
        }
    }

    file.SetString("Settings", "Gain", "5");
    file.SetString("calibration", "NewKey", "1,5");
    file.SetString("Brand new", "k", "v");
    const std::string written = file.Text();
    const PrivateProfile reread = PrivateProfile::Parse(written);
    Require(reread.GetString("SETTINGS", "gain") == "5");
    Require(reread.GetString("Calibration", "newkey") == "1,5");
    Require(reread.GetString("brand NEW", "K") == "v");
    Require(reread.Text() == written);
    return 0;
}
