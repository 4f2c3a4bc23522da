// The demodulator fed by our own transmitter: what comes out is the chart that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "demod/recording_decoder.h"
#include "demod/chart_lines.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/grey_test_chart.h"
#include "tests/demod/support/memory_audio.h"
#include "tests/demod/support/pixel_errors.h"
#include "tests/demod/support/speech.h"
#include "tests/demod/support/wefax_modulator.h"
#include "tests/support/temporary_folder.h"

namespace demod {
namespace {

std::vector<Chart> Decode(const std::vector<float>& audio, int sampleRate,
                          const Options& options = Options()) {
    MemoryAudio source(audio, sampleRate);
    return DecodeRecording(source, options);
}

Transmission Form(int lpm, int ioc, double ppm, double offsetHz, int sampleRate) {
    Transmission form;
    form.lpm = lpm;
    form.ioc = ioc;
    form.ppm = ppm;
    form.offsetHz = offsetHz;
    form.sampleRate = sampleRate;
    return form;
}

struct StandardCase {
    const char* name;
    Transmission form;
    int firstRow;
    int rows;
    double mostErrors;  // share of pixels
    int blackRows = 0;  // the picture's top painted black (a night infrared image)
};

image::BilevelImage SentPicture(const StandardCase& sent) {
    image::BilevelImage picture = DemoChartRows(sent.firstRow, sent.rows);
    for (int y = 0; y < sent.blackRows; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.Set(x, y, false);
    }
    return picture;
}

class StandardForm : public ::testing::TestWithParam<StandardCase> {};

// Start, phasing, picture, stop: every row comes out where it was sent, slant corrected.
TEST_P(StandardForm, GivesBackThePicture) {
    const StandardCase& sent = GetParam();
    const image::BilevelImage picture = SentPicture(sent);
    const std::vector<Chart> charts =
        Decode(ModulateWefax(picture, sent.form), sent.form.sampleRate);

    ASSERT_EQ(charts.size(), 1u);
    const Chart& chart = charts[0];
    EXPECT_TRUE(chart.aligned);
    EXPECT_EQ(chart.lpm, sent.form.lpm);
    EXPECT_EQ(chart.ioc, sent.form.ioc);
    EXPECT_NEAR(chart.ppm, sent.form.ppm, 1);
    EXPECT_EQ(chart.grey.height, sent.rows) << "the stop signal's rows are left out";
    EXPECT_LE(ComparePictures(picture, chart.Rows()).share, sent.mostErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Demodulator, StandardForm,
    ::testing::Values(
        StandardCase{"Clean", Form(120, 576, 0, 0, 11025), 0, 480, 0.0005},
        StandardCase{"ClockFastCarrierHigh", Form(120, 576, 100, 60, 11025), 0, 480, 0.001},
        StandardCase{"ClockSlowCarrierLow", Form(120, 576, -100, -100, 8000), 0, 480, 0.001},
        StandardCase{"SixtyLinesAMinute", Form(60, 576, 50, 0, 44100), 200, 60, 0.0005},
        StandardCase{"Ioc288", Form(120, 288, 0, 30, 11025), 100, 120, 0.0005},
        StandardCase{"NinetyLinesAMinute", Form(90, 576, -40, 0, 11025), 300, 45, 0.0005},
        // A pixel is one discriminator sample there: the filter softens the finest strokes.
        StandardCase{"TwoHundredFortyLinesAMinute", Form(240, 576, 40, 0, 22050), 0, 120, 0.03},
        StandardCase{"DarkTop", Form(120, 576, 0, 0, 11025), 100, 80, 0.0005, 40},
        StandardCase{"BlackFirstRow", Form(120, 576, 30, 0, 11025), 0, 40, 0.0005, 1},
        // A white first row, then a bar of two black rows, white but for the margins.
        StandardCase{"BlackBarBelowTheFirstRow", Form(120, 576, 0, 0, 11025), 54, 40, 0.0005},
        // The bar first: as phasing is, but its white margins are wider than a pulse.
        StandardCase{"BlackBarFirst", Form(120, 576, 0, 0, 11025), 55, 40, 0.0005}),
    [](const ::testing::TestParamInfo<StandardCase>& info) { return info.param.name; });

// The chart in grey at its IOC's full width, levels true to within a few per cent of full
// scale in noise, mistuned and with a clock error.
TEST(Demodulator, GivesBackGreyAtFullResolution) {
    struct Case {
        int ioc;
        double snrDb, offsetHz, ppm;
        uint32_t seed;
        double mostError;  // mean, of full scale
    };
    for (const Case& c : {Case{576, 60, 0, 0, 1, 0.02}, Case{576, 20, 40, 50, 2, 0.04},
                          Case{576, 20, -60, -120, 3, 0.04}, Case{288, 20, 25, 30, 4, 0.04}}) {
        const int width = LineSamples(c.ioc);
        const image::GreyImage sent = GreyTestChart(width, 80);
        Transmission form = Form(120, c.ioc, c.ppm, c.offsetHz, 11025);
        std::vector<float> audio = ModulateWefax(sent, form);
        AddNoise(&audio, form.sampleRate, c.snrDb, c.seed);
        const std::vector<Chart> charts = Decode(audio, form.sampleRate);
        ASSERT_EQ(charts.size(), 1u) << c.ioc << " at " << c.snrDb << " dB";
        EXPECT_EQ(charts[0].grey.width, width);
        EXPECT_EQ(charts[0].grey.height, sent.height);
        const GreyErrors errors = CompareGrey(sent, charts[0].grey, 1);
        EXPECT_EQ(errors.dx, 0);
        EXPECT_EQ(errors.dy, 0);
        EXPECT_LE(errors.mean, c.mostError)
            << c.ioc << " at " << c.snrDb << " dB, " << c.offsetHz << " Hz off, shifted "
            << errors.dx << "," << errors.dy;
        EXPECT_NEAR(charts[0].carrierHz, c.offsetHz, 3);
    }
}

// A chart that is mostly one grey (a satellite picture's cloud, a shaded sea), on white
// margins: the AFC holds the carrier, the grey a quarter of the shift or more from black and
// from white.
TEST(Demodulator, HoldsTheCarrierUnderAMostlyGreyChart) {
    const int width = LineSamples(576);
    for (const uint8_t grey : {uint8_t(77), uint8_t(128), uint8_t(191)}) {
        image::GreyImage sent = image::MakeGreyImage(width, 100, 255);
        for (int y = 0; y < sent.height; ++y) {
            for (int x = width / 20; x < width - width / 20; ++x)
                sent.pixels[size_t(y) * width + x] = grey;
        }
        const Transmission form = Form(120, 576, 0, 30, 11025);
        std::vector<float> audio = ModulateWefax(sent, form);
        AddNoise(&audio, form.sampleRate, 20, grey);
        const std::vector<Chart> charts = Decode(audio, form.sampleRate);
        ASSERT_EQ(charts.size(), 1u) << "grey " << int(grey);
        EXPECT_NEAR(charts[0].carrierHz, form.offsetHz, 3) << "grey " << int(grey);
        EXPECT_LE(CompareGrey(sent, charts[0].grey, 1).mean, 0.03) << "grey " << int(grey);
    }
}

struct UnphasedCase {
    const char* name;
    bool startSignal;  // else started by hand
    double ppm;
};

class WithoutPhasing : public ::testing::TestWithParam<UnphasedCase> {};

// With no phasing the line start is unknown, but the chart's vertical lines show the slant.
TEST_P(WithoutPhasing, StraightensThePictureByItself) {
    const image::BilevelImage picture = DemoChartRows(0, 240);
    Transmission form = Form(120, 576, GetParam().ppm, 0, 11025);
    form.phasingLines = 0;
    Options options;
    if (!GetParam().startSignal) {
        // A moment of something else first, so that the rows do not begin at a line start.
        form.startSeconds = 0.3;
        options.manualStart = true;
    }
    const std::vector<Chart> charts =
        Decode(ModulateWefax(picture, form), form.sampleRate, options);

    ASSERT_EQ(charts.size(), 1u);
    EXPECT_FALSE(charts[0].aligned);
    // Uncorrected, 100 ppm would move the lower band 5 pixels from the upper one. The first 80
    // rows go by before two rounds agree on the slant; by the upper band it has settled, and
    // on a true clock none is made up from the chart's sloping lines.
    auto bandErrors = [&](int first) {
        // Rows up to two away on either side: the decode may lead or lag by most of a line.
        return ComparePictures(Band(picture, first, 60), Band(charts[0].Rows(), first - 2, 64),
                               picture.width / 2, 4);
    };
    PixelErrors upper = bandErrors(100), lower = bandErrors(180);
    EXPECT_NEAR(lower.dx, upper.dx, 1);
    EXPECT_LE(lower.share, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Demodulator, WithoutPhasing,
                         ::testing::Values(UnphasedCase{"AfterAStartSignal", true, 100},
                                           UnphasedCase{"StartedByHand", false, 100},
                                           UnphasedCase{"TrueClock", true, 0}),
                         [](const ::testing::TestParamInfo<UnphasedCase>& info) {
                             return info.param.name;
                         });

// Samples that are no number, wherever they come, are silence: the chart is found and every row
// after them is there. Huge ones are clipped.
TEST(Demodulator, SamplesThatAreNoNumberAreSilenceAndCounted) {
    const image::BilevelImage picture = DemoChartRows(100, 60);
    const Transmission form = Form(120, 576, 0, 0, 11025);
    const std::vector<float> clean = ModulateWefax(picture, form);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* where;
        double at;  // share of the recording
        std::vector<float> samples;
    } cases[] = {
        {"at the start", 0.0, {nan}},
        {"in the start signal", 0.05, {inf, -inf}},
        {"in the picture", 0.6, {nan, nan, nan}},
        {"huge, in the picture", 0.7, {1e30f, -1e30f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<float> audio = clean;
        const size_t at = size_t(c.at * audio.size());
        std::copy(c.samples.begin(), c.samples.end(), audio.begin() + at);
        Demodulator demodulator(form.sampleRate);
        demodulator.Push(audio.data(), audio.size());
        const bool numbers = std::isfinite(c.samples[0]);
        EXPECT_EQ(demodulator.BrokenSamples(), numbers ? 0 : int64_t(c.samples.size()));
        const std::vector<Chart> charts = Decode(audio, form.sampleRate);
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_EQ(charts[0].grey.height, picture.height);
        EXPECT_LE(ComparePictures(picture, charts[0].Rows()).share, 0.002);
    }
}

// What a device built on it sees: events in time order whatever the pieces, and its status.
TEST(Demodulator, StreamsEventsInOrderAndTellsItsStatus) {
    const image::BilevelImage picture = DemoChartRows(200, 20);
    const std::vector<float> audio = ModulateWefax(picture, Form(120, 576, 100, 60, 11025));
    Demodulator demodulator(11025);
    std::vector<State> states = {demodulator.GetState()};
    std::vector<Event::Kind> kinds;
    std::vector<std::vector<uint8_t>> rows;
    // Pieces of 37 ms, as a sound card might deliver them.
    for (size_t at = 0; at < audio.size(); at += 408) {
        for (const Event& event :
             demodulator.Push(&audio[at], std::min<size_t>(408, audio.size() - at))) {
            if (kinds.empty() || kinds.back() != event.kind) kinds.push_back(event.kind);
            if (event.kind == Event::Kind::kRow) rows.push_back(event.line);
        }
        if (states.back() != demodulator.GetState()) states.push_back(demodulator.GetState());
        // In the picture itself; the rows of the stop signal come before it is recognised.
        if (demodulator.GetState() == State::kPicture && rows.size() <= size_t(picture.height)) {
            EXPECT_NEAR(demodulator.CarrierOffsetHz(), 60, 5);
            EXPECT_NEAR(demodulator.ClockErrorPpm(), 100, 1);
        }
    }
    EXPECT_EQ(states, (std::vector<State>{State::kSearching, State::kStartSignal, State::kPhasing,
                                          State::kPicture, State::kSearching}));
    EXPECT_EQ(kinds, (std::vector<Event::Kind>{Event::Kind::kStart, Event::Kind::kPicture,
                                               Event::Kind::kRow, Event::Kind::kStop}));
    EXPECT_NEAR(demodulator.LevelDbfs(), -9.0, 0.5);  // a sine of amplitude 0.5

    // The lines are those of one push of everything, and the picture is in them.
    ASSERT_GE(rows.size(), size_t(picture.height));
    std::vector<Chart> whole = Decode(audio, 11025);
    ASSERT_EQ(whole.size(), 1u);
    for (int y = 0; y < picture.height; ++y) {
        EXPECT_TRUE(std::equal(rows[y].begin(), rows[y].end(), whole[0].grey.Row(y)));
    }
}

// Minutes of noise, over silence or over an announcer's speech, around two charts: two
// pictures, nothing started in between, none cut.
class BetweenCharts : public ::testing::TestWithParam<bool> {};

TEST_P(BetweenCharts, FindsEachChartAndNothingElse) {
    const int rate = 11025;
    std::vector<float> between(60 * rate);
    if (GetParam()) {
        std::string error;
        const TemporaryFolder folder("nimbo-speech");
        const std::vector<float> speech = Speech(folder.Path(), rate, &error);
        if (speech.empty()) GTEST_SKIP() << error;
        for (size_t k = 0; k < between.size(); ++k) between[k] = speech[k % speech.size()];
    }
    const image::BilevelImage first = DemoChartRows(60, 60), second = DemoChartRows(300, 60);
    std::vector<float> audio = between;
    for (const image::BilevelImage* picture : {&first, &second}) {
        std::vector<float> chart =
            ModulateWefax(*picture, Form(120, picture == &first ? 576 : 288, 0, 0, rate));
        audio.insert(audio.end(), chart.begin(), chart.end());
        audio.insert(audio.end(), between.begin(), between.end());
    }
    AddNoise(&audio, rate, 10, 7);
    const std::vector<Chart> charts = Decode(audio, rate);

    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].ioc, 576);
    EXPECT_EQ(charts[1].ioc, 288);
    for (int i = 0; i < 2; ++i) {
        const image::BilevelImage& sent = i == 0 ? first : second;
        EXPECT_EQ(charts[i].grey.height, sent.height);
        EXPECT_LE(ComparePictures(sent, charts[i].Rows()).share, 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P(Demodulator, BetweenCharts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Speech" : "Silence";
                         });

// A recording that ends inside the picture keeps every line it holds, the last one too,
// wherever in a line and in the demodulator's blocks of a tenth of a second it ends.
TEST(Demodulator, KeepsEveryRowOfAChartCutShort) {
    const image::BilevelImage picture = DemoChartRows(150, 30);
    Transmission form;
    form.stopSeconds = 0;
    form.blackSeconds = 0;
    std::vector<float> audio = ModulateWefax(picture, form);
    std::vector<double> cuts = {30.0};
    for (int step = 0; step < 27; ++step) cuts.push_back(20.1 + 0.03 * step);
    for (double rows : cuts) {
        SCOPED_TRACE(rows);
        std::vector<float> cut(audio.begin(), audio.end() - size_t((30 - rows) * 0.5 * 11025));
        const std::vector<Chart> charts = Decode(cut, 11025);
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_EQ(charts[0].grey.height, int(std::ceil(rows)));
        const int whole = int(rows);
        EXPECT_LE(ComparePictures(Band(picture, 0, whole), Band(charts[0].Rows(), 0, whole)).share,
                  0.0005);
    }
}

// A recording that begins in the middle of a chart, with neither start signal nor phasing: the
// chart is found by its line rate and kept from its first whole line, with the line start found
// from its margins.
struct JoinedCase {
    const char* name;
    int lpm;
    double ppm;
};

class JoinedInTheMiddle : public ::testing::TestWithParam<JoinedCase> {};

TEST_P(JoinedInTheMiddle, FindsTheChartByItsLines) {
    const JoinedCase& joined = GetParam();
    // Seed 4 joins it in its title: a sparse first look, then black bars that are no phasing;
    // every row is kept, though its margins, not yet framed there, show the line start less well.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const int rows = 30 * joined.lpm / 60;  // half a minute of it
        const bool title = seed == 4;
        const image::BilevelImage whole = DemoChartRows(title ? 40 : int(80 * seed), rows);
        Transmission form = Form(joined.lpm, 576, joined.ppm, 20, 11025);
        std::vector<float> audio = ModulateWefax(whole, form);
        AddNoise(&audio, 11025, 25, seed);
        const double line = 60.0 / joined.lpm, joinedAt = (4 + 1.3 * seed) * 60 / joined.lpm;
        const double seconds = form.startSeconds + form.phasingLines * line + joinedAt * line;
        audio.erase(audio.begin(), audio.begin() + size_t(seconds * 11025));
        const int first = int(std::ceil(joinedAt));
        const image::BilevelImage sent = Band(whole, first, rows - first);

        const std::vector<Chart> charts = Decode(audio, 11025);
        ASSERT_EQ(charts.size(), 1u) << "seed " << seed;
        EXPECT_FALSE(charts[0].aligned);
        EXPECT_EQ(charts[0].lpm, joined.lpm);
        EXPECT_GE(charts[0].grey.height, sent.height - 1) << "seed " << seed;
        if (title) continue;
        // The line start from the margins comes within a pixel or so: a chart this dense in
        // thin strokes loses a few per cent of its pixels to that, shifted or as shown.
        EXPECT_LE(ComparePictures(sent, charts[0].Rows(), sent.width / 2, 2).share, 0.06)
            << "seed " << seed;
        EXPECT_LE(ErrorsAsShown(sent, charts), 0.1) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Demodulator, JoinedInTheMiddle,
                         ::testing::Values(JoinedCase{"At120Lpm", 120, 0},
                                           JoinedCase{"At60LpmClockSlow", 60, -80},
                                           JoinedCase{"At90Lpm", 90, 40}),
                         [](const ::testing::TestParamInfo<JoinedCase>& info) {
                             return info.param.name;
                         });

// What is no chart stays none: a receiver joined at a broadcast's stop signal (a plain tone,
// off tune, where a start signal of the other IOC could lie), a carrier, noise.
struct NothingCase {
    const char* name;
    double toneHz;  // 0: none
    double snrDb;
};

class NoChart : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NoChart, IsFoundInIt) {
    const int rate = 11025;
    const image::BilevelImage nothing = image::MakeBilevelImage(640, 0, true);
    Transmission form;
    form.startSeconds = 0;
    form.phasingLines = 0;
    form.stopSeconds = 0;
    form.blackSeconds = 40;
    std::vector<float> audio = ModulateWefax(nothing, form);
    for (size_t n = 0; n < audio.size() / 4 && GetParam().toneHz > 0; ++n)
        audio[n] = float(0.5 * std::sin(2 * M_PI * GetParam().toneHz * n / rate));
    AddNoise(&audio, rate, GetParam().snrDb, 3);
    EXPECT_TRUE(Decode(audio, rate).empty());
}

// A start that the picture does not bear out is dropped, not saved as a short chart: phasing
// that never ends (a transmitter left on), a start signal into noise or into speech.
TEST(Demodulator, DropsAFalseStart) {
    const int rate = 11025;
    const image::BilevelImage nothing = image::MakeBilevelImage(640, 0, true);
    std::string error;
    const std::vector<float> speech = Speech(::testing::TempDir(), rate, &error);
    struct Case {
        const char* name;
        int phasingLines;
        const std::vector<float>* after;  // what follows the start signal and the phasing
        double snrDb;
    };
    const std::vector<float> silence(50 * rate);
    for (const Case& c : {Case{"phasing without end", 400, &silence, 30},
                          Case{"phasing without end, in noise", 400, &silence, 10},
                          Case{"a start into noise", 0, &silence, 10},
                          Case{"a start into speech", 0, &speech, 20}}) {
        SCOPED_TRACE(c.name);
        if (c.after->empty()) continue;  // no speech synthesiser here
        Transmission form;
        form.phasingLines = c.phasingLines;
        form.stopSeconds = 0;
        form.blackSeconds = 0;
        std::vector<float> audio = ModulateWefax(nothing, form);
        audio.insert(audio.end(), c.after->begin(), c.after->end());
        AddNoise(&audio, rate, c.snrDb, 11);
        EXPECT_TRUE(Decode(audio, rate).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Demodulator, NoChart,
                         ::testing::Values(NothingCase{"StopSignalOffTune", 450 + 200, 20},
                                           NothingCase{"Carrier", 1900, 20},
                                           NothingCase{"Noise", 0, -10}),
                         [](const ::testing::TestParamInfo<NothingCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace demod
