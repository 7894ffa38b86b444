#include "capture/gamma_sources.h"

#include <array>

namespace {

// Weights are emission probabilities times a rough chance of interacting in 5 cm of NaI (about 0.75
// at 662 keV, 0.6 at 1.3 MeV, 0.5 at 2.6 MeV); low-energy X-rays also lose some in the housing.
constexpr GammaLine Cs137Lines[] = {
    {661.657, 100},
    {31.817, 3.0},  // Ba K alpha 2
    {32.194, 5.7},  // Ba K alpha 1
    {36.4, 1.6},    // Ba K beta
};

constexpr GammaLine Co60Lines[] = {
    {1173.228, 100},
    {1332.492, 97},
};

constexpr GammaLine Am241Lines[] = {
    {59.541, 100},
    {26.345, 7},
    {20.8, 6},   // Np L X-rays, thinned by the housing
    {17.75, 25},
    {13.9, 12},
};

// Activities of a typical room (some 400 Bq/kg of K-40, some 35 Bq/kg each of the U-238 and Th-232
// series in equilibrium), times emission probabilities and the chance of interacting.
constexpr GammaLine RoomLines[] = {
    {1460.82, 25},    // K-40
    {609.312, 12.3},  // Bi-214
    {1120.287, 3.3},
    {1764.494, 3.0},
    {351.932, 11},    // Pb-214
    {295.224, 5.9},
    {238.632, 12.4},  // Pb-212
    {911.204, 5.2},   // Ac-228
    {968.971, 3.1},
    {583.187, 7.1},   // Tl-208
    {2614.511, 5.1},
};

}  // namespace

const GammaSource Cs137Source{"Cs-137", Cs137Lines, 300, 0.10, 0};
const GammaSource Co60Source{"Co-60", Co60Lines, 300, 0.08, 0};
const GammaSource Am241Source{"Am-241", Am241Lines, 300, 0.05, 0};
const GammaSource RoomBackgroundSource{"Natural background", RoomLines, 120, 0, 0.4};

std::span<const GammaSource* const> SimulatedSources() {
    static const std::array<const GammaSource*, 4> sources = {&Cs137Source, &Co60Source, &Am241Source,
                                                               &RoomBackgroundSource};
    return sources;
}
