#include "demod/tone_detector.h"

#include <cmath>

namespace demod {
namespace {

constexpr double kToneHz[] = {300, 675, 450};
constexpr Tone kToneOf[] = {Tone::kStart576, Tone::kStart288, Tone::kStop};

// The share of a block's power one frequency must hold. Noise spreads over the whole band and
// puts about 1 % in any one frequency; picture content changes too fast to hold any.
constexpr double kAudioToneShare = 0.5;
constexpr double kAlternationShare = 0.35;
// An alternation swings between black and white around a carrier near where it belongs.
constexpr double kMaxCarrierOffsetHz = 200;

std::vector<std::complex<double>> Wave(double hz, int rate, int length) {
    std::vector<std::complex<double>> wave(length);
    for (int n = 0; n < length; ++n) wave[n] = std::polar(1.0, -2 * M_PI * hz * n / rate);
    return wave;
}

// The share of the block's power (`energy`, over `n` samples) in one component.
double Share(std::complex<double> component, double energy, size_t n) {
    return energy > 0 ? 2 * std::norm(component) / (n * energy) : 0;
}

}  // namespace

ToneDetector::ToneDetector(double shiftHz) : shiftHz_(shiftHz) {
    for (int t = 0; t < kTones; ++t) {
        audioWaves_[t] = Wave(kToneHz[t], kAudioRate, kToneBlockAudio);
        frequencyWaves_[t] = Wave(kToneHz[t], kFrequencyRate, kToneBlockFrequency);
    }
}

void ToneDetector::AddAudio(const float* audio, size_t count) {
    for (size_t i = 0; i < count; ++i, ++audioSamples_) {
        const double sample = audio[i];
        for (int t = 0; t < kTones; ++t)
            audioComponents_[t] += sample * audioWaves_[t][audioSamples_];
        audioEnergy_ += sample * sample;
    }
}

ToneBlock ToneDetector::Classify(const float* hz) {
    ToneBlock block;
    int best = 0;
    for (int t = 1; t < kTones; ++t) {
        if (std::norm(audioComponents_[t]) > std::norm(audioComponents_[best])) best = t;
    }
    bool audioTone = Share(audioComponents_[best], audioEnergy_, audioSamples_) > kAudioToneShare;
    if (audioTone) block.tone = kToneOf[best];
    for (std::complex<double>& component : audioComponents_) component = 0;
    audioEnergy_ = 0;
    audioSamples_ = 0;
    if (audioTone) return block;

    double mean = 0;
    for (int n = 0; n < kToneBlockFrequency; ++n) mean += hz[n];
    mean /= kToneBlockFrequency;
    double energy = 0;
    std::complex<double> components[kTones];
    for (int n = 0; n < kToneBlockFrequency; ++n) {
        double swing = hz[n] - mean;
        energy += swing * swing;
        for (int t = 0; t < kTones; ++t) components[t] += swing * frequencyWaves_[t][n];
    }
    best = 0;
    for (int t = 1; t < kTones; ++t) {
        if (std::norm(components[t]) > std::norm(components[best])) best = t;
    }
    double share = Share(components[best], energy, kToneBlockFrequency);
    // A black/white alternation's fundamental swings by 4/pi of half the shift; a quarter shift
    // leaves room for the filter to soften it and noise to hide some of it.
    double amplitude = std::sqrt(2 * share * energy / kToneBlockFrequency);
    if (share > kAlternationShare && amplitude > shiftHz_ / 4 &&
        std::fabs(mean) < kMaxCarrierOffsetHz) {
        block.tone = kToneOf[best];
        block.alternation = true;
        block.meanHz = mean;
    }
    return block;
}

}  // namespace demod
