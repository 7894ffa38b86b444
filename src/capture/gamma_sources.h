#pragma once
#include <span>

// What a radioactive source sends into a 2 inch NaI crystal, for the simulated detector: its gamma
// and X-ray lines, how often photons reach the crystal only after scattering back from the
// surroundings, and, for the natural background of a room, a continuum of photons scattered many
// times on their way.
struct GammaLine {
    double energyKeV;
    double weight;  // photons of this line interacting in the crystal, relative to the source's other lines
};

struct GammaSource {
    const char* name;                 // "Cs-137"
    std::span<const GammaLine> lines;
    double ratePerSecond;             // events in the crystal, a typical check source's or room's
    double backscatter;               // share of photons that reach the crystal after a backscatter
    double roomScatter;               // share of events from the room's scattered continuum
};

extern const GammaSource Cs137Source;
extern const GammaSource Co60Source;
extern const GammaSource Am241Source;
extern const GammaSource RoomBackgroundSource;  // K-40 and the U-238 and Th-232 series

// The simulated sources in the order the device list offers them; the first is the default.
std::span<const GammaSource* const> SimulatedSources();
