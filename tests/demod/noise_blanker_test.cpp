// Telling a crash from the carrier, and what is put where one buried it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "demod/below_band.h"
#include "demod/fm_discriminator.h"
#include "demod/noise_blanker.h"
#include "demod/rates.h"

namespace demod {
namespace {

// The discriminator's noise reading over `audio`, its mean once the filters have settled.
double MeanNoise(const std::vector<float>& audio) {
    BelowBand band;
    std::vector<float> below, hz, noise;
    band.Powers(audio.data(), audio.size(), &below);
    FmDiscriminator discriminator(1900, 800);
    discriminator.Process(audio.data(), below.data(), audio.size(), &hz, &noise);
    double sum = 0;
    const size_t settled = noise.size() / 4;
    for (size_t i = settled; i < noise.size(); ++i) sum += noise[i];
    return sum / double(noise.size() - settled);
}

std::vector<float> Tone(double hz, double amplitude, double noiseSigma) {
    std::mt19937 generator(3);
    std::normal_distribution<float> noise(0, float(noiseSigma));
    std::vector<float> audio(kAudioRate);
    for (size_t i = 0; i < audio.size(); ++i) {
        audio[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / kAudioRate)) +
                   (noiseSigma > 0 ? noise(generator) : 0.0f);
    }
    return audio;
}

// Noise alone reads 1 at any level; the fax signal, black or white, tuned off by as much as
// the demodulator follows, nothing; noise as strong as the signal about half.
TEST(NoiseBlankerTest, TheDiscriminatorHearsNoiseBelowTheBandOnly) {
    EXPECT_NEAR(MeanNoise(Tone(1900, 0, 0.3)), 1, 0.15);
    EXPECT_NEAR(MeanNoise(Tone(1900, 0, 0.01)), 1, 0.15);
    for (double hz : {1500.0, 2300.0, 1250.0, 2550.0}) {
        EXPECT_LT(MeanNoise(Tone(hz, 0.5, 0)), 1e-3) << hz << " Hz";
    }
    // A tone of amplitude 0.5 has the power of noise of deviation 0.35.
    const double even = MeanNoise(Tone(1900, 0.5, 0.35 * std::sqrt(kAudioRate / 2 / 1400.0)));
    EXPECT_GT(even, 0.3);
    EXPECT_LT(even, 0.7);
}

// A track that repeats every line, with a burst of noise in its third line: the burst's
// samples come from the line above, the rest as they were; not engaged, nothing changes.
TEST(NoiseBlankerTest, FillsWhatNoiseBuriedFromTheLineAbove) {
    constexpr size_t kLine = 1280, kBurstAt = 2 * kLine + 300, kBurst = 100;
    std::vector<float> hz(3 * kLine), noise(hz.size(), 0.001f);
    for (size_t i = 0; i < hz.size(); ++i) hz[i] = i % kLine < 640 ? -400.0f : 400.0f;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> wild(-800, 800);
    for (size_t i = kBurstAt; i < kBurstAt + kBurst; ++i) {
        hz[i] = wild(generator);
        noise[i] = 2;
    }
    for (bool engaged : {true, false}) {
        NoiseBlanker blanker;
        blanker.Engage(engaged);
        std::vector<float> out = hz;
        // In pieces of any size, as the demodulator hands them over.
        for (size_t at = 0; at < out.size(); at += 333) {
            const size_t count = std::min<size_t>(333, out.size() - at);
            blanker.Process(&out[at], &noise[at], count, double(kLine));
        }
        size_t filled = 0, changed = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            filled += out[i] == out[i - (i >= kLine ? kLine : 0)] && i >= kBurstAt &&
                      i < kBurstAt + kBurst;
            changed += out[i] != hz[i];
        }
        if (engaged) {
            EXPECT_EQ(filled, kBurst);
            EXPECT_LE(changed, kBurst + 8);  // and the few after it, as the crash dies away
        } else {
            EXPECT_EQ(changed, 0u);
        }
    }
}

}  // namespace
}  // namespace demod
