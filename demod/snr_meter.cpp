#include "demod/snr_meter.h"

// liquid-dsp takes std::complex for its complex type only when <complex> comes first.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "demod/below_band.h"
#include "demod/rates.h"

namespace demod {
namespace {

// A gentle band pass, flat from about 1000 to 3000 Hz at a centre of 1900 Hz: the subcarrier
// and its sidebands, and noise whose power the band's equivalent width scales to 3 kHz. A
// steeper one rings at each of the picture's steps, which reads as noise.
constexpr unsigned kFilterOrder = 2;
constexpr float kPrototypeCutoff = 0.06f;
constexpr double kReportBandHz = 3000;
// The moments' memory: about two seconds.
constexpr double kShare = 1.0 / (2 * kAudioRate);
constexpr double kLowestDb = -20;

}  // namespace

struct SnrMeter::Liquid {
    iirfilt_rrrf band;
};

SnrMeter::SnrMeter(double centreHz) : liquid_(new Liquid) {
    liquid_->band = iirfilt_rrrf_create_prototype(
        LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_BANDPASS, LIQUID_IIRDES_SOS, kFilterOrder,
        kPrototypeCutoff, float(centreHz / kAudioRate), 1, 60);
    if (liquid_->band == nullptr) {
        delete liquid_;
        throw std::runtime_error("liquid-dsp refused the band filter's design");
    }
    // The width of a flat band that passes as much white noise.
    constexpr int kSteps = 2048;
    double power = 0;
    for (int i = 0; i < kSteps; ++i) {
        std::complex<float> response;
        iirfilt_rrrf_freqresponse(liquid_->band, 0.5f * (i + 0.5f) / kSteps, &response);
        power += std::norm(response);
    }
    noiseBandHz_ = power / kSteps * kAudioRate / 2;
}

SnrMeter::~SnrMeter() {
    iirfilt_rrrf_destroy(liquid_->band);
    delete liquid_;
}

void SnrMeter::Add(const float* audio, const float* below, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        float x = 0;
        iirfilt_rrrf_execute(liquid_->band, audio[i], &x);
        const double square = double(x) * x;
        m2_ += kShare * (square - m2_);
        m4_ += kShare * (square * square - m4_);
        below_ += kShare * (below[i] - below_);
    }
}

// Each estimate errs low in its own way: the moments take a fading carrier for noise, and the
// band below hears the faint ends of the signal's sidebands.
double SnrMeter::SnrDb() const {
    if (!(m2_ > 0)) return NAN;
    return std::max(kLowestDb, std::max(FromMoments(), FromBelowBand()));
}

// A tone of power S has a fourth moment of 1.5 S², Gaussian noise of power N one of 3 N²; so
// 3 M2² - M4 = 1.5 S².
double SnrMeter::FromMoments() const {
    const double signal = std::sqrt(std::max(0.0, (3 * m2_ * m2_ - m4_) / 1.5));
    const double noise = std::max(m2_ - signal, 1e-30) * kReportBandHz / noiseBandHz_;
    return 10 * std::log10(std::max(signal, 1e-30) / noise);
}

// The noise is as strong in every hertz as below the fax band; the band's power beyond it is
// the signal's.
double SnrMeter::FromBelowBand() const {
    const double perHz = below_ / BelowBand::NoiseShare() / (kAudioRate / 2.0);
    const double signal = m2_ - perHz * noiseBandHz_;
    return 10 * std::log10(std::max(signal, 1e-30) / std::max(perHz * kReportBandHz, 1e-30));
}

}  // namespace demod
