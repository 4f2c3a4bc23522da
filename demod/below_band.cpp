#include "demod/below_band.h"

// liquid-dsp takes std::complex for its complex type only when <complex> comes first.
#include <complex>
#include <liquid/liquid.h>

#include "demod/audio_source.h"
#include "demod/rates.h"

namespace demod {
namespace {

// 300 to 700 Hz, 60 dB down from 1000 Hz on.
constexpr unsigned kOrder = 6;
constexpr float kPrototypeCutoff = 200.0f / kAudioRate;
constexpr float kCentreHz = 450;

}  // namespace

struct BelowBand::Liquid {
    iirfilt_rrrf filter;
};

BelowBand::BelowBand() : liquid_(new Liquid) {
    liquid_->filter =
        iirfilt_rrrf_create_prototype(LIQUID_IIRDES_CHEBY2, LIQUID_IIRDES_BANDPASS,
                                      LIQUID_IIRDES_SOS, kOrder, kPrototypeCutoff,
                                      kCentreHz / kAudioRate, 1, 60);
    if (liquid_->filter == nullptr) {
        delete liquid_;
        throw AudioError("liquid-dsp refused the band below the fax band");
    }
}

double BelowBand::NoiseShare() {
    static const double share = [] {
        const BelowBand band;
        constexpr int kSteps = 2048;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            std::complex<float> response;
            iirfilt_rrrf_freqresponse(band.liquid_->filter, 0.5f * (i + 0.5f) / kSteps,
                                      &response);
            sum += std::norm(response) / kSteps;
        }
        return sum;
    }();
    return share;
}

BelowBand::~BelowBand() {
    iirfilt_rrrf_destroy(liquid_->filter);
    delete liquid_;
}

void BelowBand::Powers(const float* audio, size_t count, std::vector<float>* powers) {
    powers->resize(count);
    for (size_t i = 0; i < count; ++i) {
        float passed;
        iirfilt_rrrf_execute(liquid_->filter, audio[i], &passed);
        (*powers)[i] = passed * passed;
    }
}

}  // namespace demod
