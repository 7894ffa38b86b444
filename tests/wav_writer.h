#pragma once
// Recordings of the line input for tests: WAV files at the sound card's rate.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "dsp/capture_format.h"

// Creates a WAV file (at the sound card's rate unless told) for a test to write into; null, failing the
// test, when it cannot.
inline SNDFILE* CreateWav(const std::string& path, int channels, int subtype = SF_FORMAT_PCM_16,
                          int rate = SampleRateHz) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    return file;
}

inline void WriteStereoWav(const std::string& path, const std::vector<StereoFrame>& frames) {
    SNDFILE* file = CreateWav(path, 2);
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> samples;
    samples.reserve(2 * frames.size());
    for (const StereoFrame& frame : frames) {
        samples.push_back(frame.left);
        samples.push_back(frame.right);
    }
    const auto count = static_cast<sf_count_t>(frames.size());
    EXPECT_EQ(sf_writef_short(file, samples.data(), count), count);
    sf_close(file);
}
