// The signal-to-noise estimate beside the ratio the noise was made for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "demod/below_band.h"
#include "demod/rates.h"
#include "demod/snr_meter.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/hf_channel.h"
#include "tests/demod/support/wefax_modulator.h"

namespace demod {
namespace {

// A second of start signal, then 20 rows of the chart.
std::vector<float> ShortChart() {
    Transmission form;
    form.sampleRate = kAudioRate;
    form.phasingLines = 0;
    form.startSeconds = 1;
    form.stopSeconds = 0;
    form.blackSeconds = 0;
    return ModulateWefax(DemoChartRows(100, 20), form);
}

// The meter's reading once it has heard all of `audio`.
double Measure(const std::vector<float>& audio) {
    BelowBand band;
    std::vector<float> below;
    band.Powers(audio.data(), audio.size(), &below);
    SnrMeter meter(1900);
    meter.Add(audio.data(), below.data(), audio.size());
    return meter.SnrDb();
}

TEST(SnrMeterTest, EstimatesTheRatioInThreeKilohertz) {
    const std::vector<float> clean = ShortChart();
    for (double snrDb : {0.0, 3.0, 6.0, 10.0, 15.0, 20.0}) {
        for (uint32_t seed : {1u, 2u}) {
            std::vector<float> audio = clean;
            AddNoise(&audio, kAudioRate, snrDb, seed);
            EXPECT_NEAR(Measure(audio), snrDb, 1.5) << snrDb << " dB, seed " << seed;
        }
    }
    std::vector<float> audio = clean;
    AddNoise(&audio, kAudioRate, 40, 3);
    EXPECT_GT(Measure(audio), 20) << "a clear signal reads as one";

    SnrMeter quiet(1900);
    EXPECT_TRUE(std::isnan(quiet.SnrDb()));
}

// A carrier fading by two paths is no noise: the ratio is read near the one the channel has,
// over the fades of the last seconds (the moments alone read 0 dB at 30).
TEST(SnrMeterTest, ReadsAFadingSignalAsOne) {
    const std::vector<float> clean = ShortChart();
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        for (const Channel& channel : {ModerateFading(30, seed), PoorFading(20, seed)}) {
            const double snrDb = Measure(ThroughChannel(clean, kAudioRate, channel));
            // Held below about 24 dB, as an unfaded signal is.
            EXPECT_GT(snrDb, std::min(channel.snrDb, 24.0) - 5)
                << channel.snrDb << " dB, seed " << seed;
            EXPECT_LT(snrDb, channel.snrDb + 4) << channel.snrDb << " dB, seed " << seed;
        }
    }
}

}  // namespace
}  // namespace demod
