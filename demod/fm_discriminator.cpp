#include "demod/fm_discriminator.h"

// liquid-dsp takes std::complex for its complex type only when <complex> comes first.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

#include "demod/audio_source.h"
#include "demod/below_band.h"
#include "demod/rates.h"

namespace demod {
namespace {

// Narrow enough to keep most noise out (fewer FM clicks below threshold), wide enough for a
// picture's finest detail: measured best between 600 and 800 Hz. Its stop band begins well
// below the decimated rate's Nyquist frequency.
constexpr unsigned kFilterTaps = 63;
constexpr float kFilterCutoffHz = 700;
constexpr float kStopBandDb = 60;
// Both bands' power over about 3 ms.
constexpr double kNoiseShare = 1.0 / 8;

static_assert(kDecimation == 4, "the decimator takes its input in groups of four");

}  // namespace

struct FmDiscriminator::Liquid {
    nco_crcf nco;
    firdecim_crcf decimator;
    freqdem discriminator;
};

FmDiscriminator::FmDiscriminator(double centreHz, double shiftHz)
    : liquid_(new Liquid), centreHz_(centreHz), shiftHz_(shiftHz) {
    float taps[kFilterTaps];
    liquid_firdes_kaiser(kFilterTaps, kFilterCutoffHz / kAudioRate, kStopBandDb, 0, taps);
    liquid_->nco = nco_crcf_create(LIQUID_NCO);
    liquid_->decimator = firdecim_crcf_create(kDecimation, taps, kFilterTaps);
    // A modulation factor of one over the rate makes the output Hz.
    liquid_->discriminator = freqdem_create(1.0f / kFrequencyRate);
    if (liquid_->nco == nullptr || liquid_->decimator == nullptr ||
        liquid_->discriminator == nullptr) {
        throw AudioError("liquid-dsp refused the discriminator's design");
    }
    // Each band's share of white noise's power, so that noise alone reads 1.
    double band = 0;
    for (float tap : taps) band += double(tap) * tap;
    noiseScale_ = band / BelowBand::NoiseShare();
    Tune(0);
}

FmDiscriminator::~FmDiscriminator() {
    freqdem_destroy(liquid_->discriminator);
    firdecim_crcf_destroy(liquid_->decimator);
    nco_crcf_destroy(liquid_->nco);
    delete liquid_;
}

void FmDiscriminator::Tune(double offsetHz) {
    offsetHz_ = offsetHz;
    nco_crcf_set_frequency(liquid_->nco, float(2 * M_PI * (centreHz_ + offsetHz) / kAudioRate));
}

void FmDiscriminator::Process(const float* audio, const float* below, size_t count,
                              std::vector<float>* hz, std::vector<float>* noise) {
    // Noise bursts below the FM threshold swing far beyond white or black: cut them there.
    const float limit = float(shiftHz_);
    for (size_t i = 0; i < count; ++i) {
        nco_crcf_mix_down(liquid_->nco, std::complex<float>(audio[i], 0), &group_[grouped_]);
        nco_crcf_step(liquid_->nco);
        belowBand_ += below[i];
        if (++grouped_ < kDecimation) continue;
        grouped_ = 0;
        std::complex<float> baseband;
        firdecim_crcf_execute(liquid_->decimator, group_, &baseband);
        baseband = guard_.Process(baseband);
        float deviation;
        freqdem_demodulate(liquid_->discriminator, baseband, &deviation);
        hz->push_back(std::clamp(deviation, -limit, limit) + float(offsetHz_));
        belowPower_ += kNoiseShare * (belowBand_ / kDecimation - belowPower_);
        bandPower_ += kNoiseShare * (std::norm(baseband) - bandPower_);
        noise->push_back(float(belowPower_ * noiseScale_ / std::max(bandPower_, 1e-30)));
        belowBand_ = 0;
    }
}

}  // namespace demod
