#include "analysis/fit_seed.h"

#include "analysis/fixed_text.h"

namespace {

// Seeds from count(channel), whatever the counts are read from.
template <typename Count>
FitSeed SeedFrom(Count count, int32_t start, int32_t end) {
    FitSeed seed;
    // Real arithmetic throughout: a falling background must give a negative slope.
    const double first = count(start), last = count(end);
    seed.slope = static_cast<float>((last - first) * 1024.0 / (end - start));
    seed.offset = static_cast<float>(first - start * static_cast<double>(seed.slope) / 1024.0);

    auto net = [&](int32_t channel) {
        return count(channel) - channel / 1024.0 * seed.slope - seed.offset;
    };
    for (int32_t i = start; i <= end; ++i) {
        if (net(i) > seed.height) seed.height = net(i);
    }
    const double half = seed.height / 2;
    int32_t right = end;
    while (right > start && net(right) < half) --right;
    int32_t left = start;
    while (left < end && net(left) < half) ++left;

    seed.left = left;
    seed.right = right;
    seed.fwhm = right - left;
    seed.centre = (right + left) / 2.0;
    return seed;
}

}  // namespace

FitSeed ComputeFitSeed(const ChannelCount* histogram, int32_t start, int32_t end) {
    return SeedFrom([histogram](int32_t channel) -> double { return static_cast<double>(CountValue(histogram[channel])); },
                    start, end);
}

FitSeed ComputeFitSeed(const double* values, int32_t start, int32_t end) {
    return SeedFrom([values](int32_t channel) { return values[channel]; }, start, end);
}

void StartFitFromSeed(PeakFit& fit, const FitSeed& seed, const ChannelCount* histogram, int32_t start,
                      int32_t end) {
    fit.SetFitStart(seed.slope, seed.offset, seed.height, seed.centre, seed.fwhm, histogram, start, end);
}

std::string FwhmPercentText(double percent) {
    return "FWHM, [%]:  " + FixedText(percent, percent < 10 ? 3 : 2);
}

SeedTexts FormatSeedTexts(double chiSquare, const FitSeed& seed) {
    SeedTexts texts;
    texts.chiSquare = "xi_2: " + FixedText(chiSquare, 3);
    // A peak walked down to channel 0 has no percentage; say so rather than divide by zero.
    texts.fwhm = seed.centre != 0 ? FwhmPercentText(100 * seed.fwhm / seed.centre) : "FWHM, [%]:  undefined";
    texts.centre = "Center, [ch.]:  " + FixedText(seed.centre, 3);
    return texts;
}
