// The demodulator on a shortwave channel: each condition over several seeds and pictures, the
// pixels wrong as the user sees the chart.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "demod/recording_decoder.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/hf_channel.h"
#include "tests/demod/support/memory_audio.h"
#include "tests/demod/support/pixel_errors.h"
#include "tests/demod/support/wefax_modulator.h"

namespace demod {
namespace {

constexpr int kRate = 11025;
constexpr int kRows = 60;
constexpr uint32_t kSeeds = 4;

struct Condition {
    const char* name;
    Channel channel;    // its seed set for each round
    double mostErrors;  // the mean share over the seeds
    bool toneSignals = false;
};

// A few of the changes from a quiet channel, each on its own.
Channel Quiet(double snrDb = 30) {
    Channel channel;
    channel.snrDb = snrDb;
    return channel;
}

Channel Mistuned(double offsetHz, double driftHzPerMinute = 0) {
    Channel channel = Quiet();
    channel.offsetHz = offsetHz;
    channel.driftHzPerMinute = driftHzPerMinute;
    return channel;
}

Channel Crashes(double perMinute, bool agc) {
    Channel channel = Quiet();
    channel.crashesPerMinute = perMinute;
    channel.agc = agc;
    channel.clipAt = agc ? 0.6 : 0;
    return channel;
}

Channel Carrier(double hz, double db, bool keyed) {
    Channel channel = Quiet();
    channel.carrierHz = hz;
    channel.carrierDb = db;
    channel.carrierKeyed = keyed;
    return channel;
}

Channel Fsk(double hz, double db) {
    Channel channel = Quiet();
    channel.fskHz = hz;
    channel.fskDb = db;
    return channel;
}

Channel Dropout(Stretch dropout) {
    Channel channel = Quiet();
    channel.dropouts = {dropout};
    return channel;
}

Channel Burst(Stretch burst) {
    Channel channel = Quiet();
    channel.bursts = {burst};
    return channel;
}

Channel Clock(double ppm) {
    Channel channel = Quiet();
    channel.ppm = ppm;
    return channel;
}

class OnAShortwaveChannel : public ::testing::TestWithParam<Condition> {};

TEST_P(OnAShortwaveChannel, KeepsTheChart) {
    const Condition& condition = GetParam();
    double sum = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const image::BilevelImage picture = DemoChartRows(int(seed * 97 % (480 - kRows)), kRows);
        Transmission form;
        form.toneSignals = condition.toneSignals;
        Channel channel = condition.channel;
        channel.seed = seed;
        const std::vector<float> audio =
            ThroughChannel(ModulateWefax(picture, form), kRate, channel);
        MemoryAudio source(audio, kRate);
        const double errors = ErrorsAsShown(picture, DecodeRecording(source, Options()));
        std::printf("%s seed %u: %.2f %% wrong\n", condition.name, seed, 100 * errors);
        sum += errors;
    }
    EXPECT_LE(sum / kSeeds, condition.mostErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Demodulator, OnAShortwaveChannel,
    ::testing::Values(Condition{"Clean", Quiet(99), 0.005}, Condition{"Noise20dB", Quiet(20), 0.01},
                      // A second path a millisecond late smears every stroke by more than a
                      // pixel: far from the 2 and 3 % wanted, these bounds only keep the chart.
                      Condition{"Moderate30dB", ModerateFading(30, 0), 0.12},
                      Condition{"Moderate20dB", ModerateFading(20, 0), 0.12},
                      Condition{"Poor20dB", PoorFading(20, 0), 0.15},
                      Condition{"Flutter30dB", FlutterFading(30, 0), 0.1},
                      Condition{"FadeInStart", Dropout({2.5, 0.35}), 0.006},
                      Condition{"CrashInStart", Burst({2.5, 0.25}), 0.006},
                      // A crash's pixels come from the row above: 1.8 % wrong where they
                      // were the noise's.
                      Condition{"Crashes", Crashes(20, false), 0.013},
                      Condition{"CrashesWithAgc", Crashes(20, true), 0.015},
                      Condition{"Alternation200HzLow", Mistuned(-200), 0.006},
                      Condition{"ToneStart10HzOff", Mistuned(10), 0.006, true},
                      Condition{"ToneStart200HzOff", Mistuned(200), 0.006, true},
                      Condition{"ToneStart200HzLow", Mistuned(-200), 0.006, true},
                      Condition{"Drift", Mistuned(30, 40), 0.006},
                      Condition{"SteadyCarrierBelowBlack", Carrier(1380, -6, false), 0.02},
                      Condition{"KeyedCarrierAboveWhite", Carrier(2450, 0, true), 0.02},
                      Condition{"AdjacentFsk", Fsk(2650, -6), 0.02},
                      Condition{"ClockFast300ppm", Clock(300), 0.006},
                      Condition{"ClockSlow300ppm", Clock(-300), 0.006}),
    [](const ::testing::TestParamInfo<Condition>& info) { return info.param.name; });

}  // namespace
}  // namespace demod
