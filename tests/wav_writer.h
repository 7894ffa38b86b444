#pragma once
// Writes capture frames as a recording of the line input: 16-bit stereo WAV at the sound card's rate.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "dsp/capture_format.h"

inline void WriteStereoWav(const std::string& path, const std::vector<StereoFrame>& frames) {
    SF_INFO info{};
    info.samplerate = SampleRateHz;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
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
