// On a shortwave channel, condition by condition: the pixels wrong as the user sees the chart,
// ours beside fldigi's on the same audio, and our decoding speed.
#include "bench/demod/channel_table.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/demod/fldigi_receiver.h"
#include "bench/demod/ratio.h"
#include "demod/recording_decoder.h"
#include "tests/demod/support/audio_writer.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/hf_channel.h"
#include "tests/demod/support/memory_audio.h"
#include "tests/demod/support/pixel_errors.h"
#include "tests/demod/support/wefax_modulator.h"

namespace demod {
namespace {

constexpr int kRate = 11025;
constexpr int kRows = 120;
// Aligned: the best of shifts by this many columns and rows, for what each program's own line
// start and first row make of it.
constexpr int kMaxDx = 20;
constexpr int kMaxDy = 25;
// Ours again over so many seeds of each channel (and as many bands of the chart): one recording
// can be lucky in its fades.
constexpr uint32_t kSeeds = 10;

struct Condition {
    const char* name;
    Channel channel;
    bool toneSignals = false;
};

Channel Quiet(double snrDb) {
    Channel channel;
    channel.snrDb = snrDb;
    return channel;
}

std::vector<Condition> Conditions() {
    Channel fadeInStart = Quiet(30), crashInStart = Quiet(30), crashes = Quiet(30),
            mistuned = Quiet(30), keyed = Quiet(30), drifting = Quiet(25);
    fadeInStart.dropouts = {{2.5, 0.35}};
    crashInStart.bursts = {{2.5, 0.25}};
    crashes.crashesPerMinute = 20;
    crashes.agc = true;
    crashes.clipAt = 0.6;
    mistuned.offsetHz = 200;
    keyed.carrierHz = 2450;
    keyed.carrierKeyed = true;
    drifting.offsetHz = -80;
    drifting.driftHzPerMinute = 30;
    drifting.ppm = 250;
    return {{"clean (SNR 30 dB)", Quiet(30)},
            {"ITU-R moderate, 30 dB", ModerateFading(30, 5)},
            {"ITU-R moderate, 20 dB", ModerateFading(20, 6)},
            {"ITU-R poor, 20 dB", PoorFading(20, 7)},
            {"ITU-R flutter, 30 dB", FlutterFading(30, 8)},
            {"0.35 s fade in the start", fadeInStart},
            {"0.25 s crash in the start", crashInStart},
            {"crashes 20/min, AGC, clipping", crashes},
            {"plain-tone start, 200 Hz off", mistuned, true},
            {"keyed carrier at 2450 Hz", keyed},
            {"-80 Hz drifting, +250 ppm, 25 dB", drifting}};
}

double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Of one program's picture: as the user sees it, aligned, and how many rows it has.
struct Errors {
    double shown = 1;
    double aligned = 1;
    int rows = 0;
};

Errors Measure(const image::BilevelImage& sent, const image::BilevelImage& picture) {
    return {ErrorsAsShown(sent, picture), ComparePictures(sent, picture, kMaxDx, kMaxDy).share,
            picture.height};
}

Errors Measure(const image::BilevelImage& sent, const std::vector<Chart>& charts) {
    if (charts.empty()) return {};
    auto largest = std::max_element(
        charts.begin(), charts.end(),
        [](const Chart& a, const Chart& b) { return a.grey.height < b.grey.height; });
    return Measure(sent, largest->Rows());
}

struct Figures {
    Errors ours;
    Errors oursOverSeeds;  // the means
    double speed = 0;  // times real time
    std::optional<Errors> theirs;
    std::string note;
};

std::vector<float> Recording(const image::BilevelImage& chart, const Condition& condition,
                             const Channel& channel) {
    Transmission form;
    // fldigi's receiver expects its own transmitter's lines, 90.7 ppm short, and 20 lines of
    // phasing; ours finds the clock and the phasing by itself.
    form.ppm = -90.7;
    form.phasingLines = 20;
    form.toneSignals = condition.toneSignals;
    return ThroughChannel(ModulateWefax(chart, form), kRate, channel);
}

Errors OverSeeds(const Condition& condition) {
    Errors mean{0, 0, 0};
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const image::BilevelImage chart = DemoChartRows(int(seed * 97 % (480 - kRows)), kRows);
        Channel channel = condition.channel;
        channel.seed = 1000 + seed;
        const std::vector<float> audio = Recording(chart, condition, channel);
        MemoryAudio source(audio, kRate);
        const Errors errors = Measure(chart, DecodeRecording(source, Options()));
        mean.shown += errors.shown / kSeeds;
        mean.aligned += errors.aligned / kSeeds;
    }
    return mean;
}

}  // namespace

void ChannelTable(const std::string& folder) {
    const std::vector<Condition> conditions = Conditions();
    const bool fldigi = FldigiInstalled();
    std::vector<Figures> rows(conditions.size());
    std::vector<image::BilevelImage> charts;
    std::vector<std::string> recordings(conditions.size());
    // Ours first, each timed alone, before any fldigi starts beside it.
    for (size_t i = 0; i < conditions.size(); ++i) {
        charts.push_back(DemoChartRows(int(60 + 37 * i) % (480 - kRows), kRows));
        const std::vector<float> audio =
            Recording(charts[i], conditions[i], conditions[i].channel);
        MemoryAudio source(audio, kRate);
        const double start = ThreadSeconds();
        const std::vector<Chart> decoded = DecodeRecording(source, Options());
        rows[i].speed = double(audio.size()) / kRate / (ThreadSeconds() - start);
        rows[i].ours = Measure(charts[i], decoded);
        rows[i].oursOverSeeds = OverSeeds(conditions[i]);
        const std::string recording = folder + "/channel" + std::to_string(i) + ".wav";
        if (fldigi && WriteAudio(recording, audio, kRate, &rows[i].note)) recordings[i] = recording;
    }
    std::vector<std::string> notes(conditions.size());
    const std::vector<std::optional<image::GreyImage>> pictures =
        ReceiveAllWithFldigi(recordings, kRows + 20, &notes);
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (pictures[i]) rows[i].theirs = Measure(charts[i], SlicedAsOurs(*pictures[i]));
        if (!recordings[i].empty()) rows[i].note = notes[i];
    }

    std::printf(
        "A shortwave channel, %d rows of the demo chart, lines 90.7 ppm short; %% of pixels wrong "
        "as the user sees the chart, and aligned (the best shift within %d columns and %d rows), "
        "rows in the largest picture (goals: moderate <= 2 %%, poor <= 3 %%, a fade or crash in "
        "the start and a plain tone off tune <= 0.6 %%, clean <= 0.5 %%; fewer than fldigi):\n"
        "  condition                          nimbo-demod: shown aligned rows   fldigi: shown "
        "aligned rows   shown fldigi/ours   speed   nimbo-demod over %u seeds: shown aligned\n",
        kRows, kMaxDx, kMaxDy, kSeeds);
    double slowest = 1e30;
    for (size_t i = 0; i < conditions.size(); ++i) {
        const Figures& row = rows[i];
        slowest = std::min(slowest, row.speed);
        std::printf("  %-34s %8.2f %% %6.2f %% %4d", conditions[i].name, 100 * row.ours.shown,
                    100 * row.ours.aligned, row.ours.rows);
        if (row.theirs) {
            std::printf("   %8.2f %% %6.2f %% %4d   %10s", 100 * row.theirs->shown,
                        100 * row.theirs->aligned, row.theirs->rows,
                        Ratio(row.theirs->shown, row.ours.shown).c_str());
        } else {
            std::printf("   %-40s", fldigi ? row.note.c_str() : "(fldigi is not installed)");
        }
        std::printf("     %5.0fx   %8.2f %% %6.2f %%\n", row.speed, 100 * row.oursOverSeeds.shown,
                    100 * row.oursOverSeeds.aligned);
    }
    std::printf("  slowest decode: %.0fx real time on one core (goal >= 300x)\n", slowest);
}

}  // namespace demod
