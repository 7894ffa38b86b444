// Whether the two calibration channels are far enough apart to compute energies, for every value a
// settings file or a fit can put there.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "analysis/calibration.h"

namespace {

TEST(Calibration, ChannelsApartByAtLeastOneWholeChannelWhateverTheirSize) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ch1, ch2;
        bool apart;
    };
    for (const Case& c : {Case{100, 100.9f, false}, Case{100, 99, true}, Case{0, 1, true}, Case{0, 0.999f, false},
                          Case{-0.5f, 0.4f, false}, Case{0, 0, false},
                          // Beyond the range of a 64-bit integer, and a difference that overflows a float.
                          Case{0, 1e19f, true}, Case{3e38f, -3e38f, true}, Case{-FLT_MAX, FLT_MAX, true},
                          Case{1e19f, 1e19f, false}, Case{inf, 0, true}, Case{inf, inf, false},
                          Case{nan, 5, false}, Case{5, nan, false}}) {
        AcquisitionState state;
        state.CalCh1 = c.ch1;
        state.CalCh2 = c.ch2;
        EXPECT_EQ(CalibrationChannelsApart(state), c.apart) << c.ch1 << " .. " << c.ch2;
    }
}

}  // namespace
