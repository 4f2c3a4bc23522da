// The demodulator's figures, each beside its goal, and in noise and in grey beside fldigi's own
// receiver on the same recordings (when fldigi is installed; it listens in real time, minutes).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/demod/channel_table.h"
#include "bench/demod/fldigi_receiver.h"
#include "bench/demod/listener_hour.h"
#include "bench/demod/ratio.h"
#include "tests/demod/support/speech.h"
#include "demod/audio_file.h"
#include "demod/chart_lines.h"
#include "demod/pulse_source.h"
#include "demod/recording_decoder.h"
#include "tests/demod/support/audio_writer.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/grey_test_chart.h"
#include "tests/demod/support/memory_audio.h"
#include "tests/demod/support/pixel_errors.h"
#include "tests/demod/support/private_pulse_server.h"
#include "tests/demod/support/wefax_modulator.h"
#include "tests/support/temporary_folder.h"

namespace demod {
namespace {

constexpr int kRate = 11025;
// Decodes may lead or lag by a few columns and rows; fldigi's by more.
constexpr int kMaxDx = 20;
constexpr int kMaxDy = 10;
// Figures that could not be taken: the run then fails, after saying why.
int unmeasured = 0;

double Seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

std::vector<Chart> Decode(const std::vector<float>& audio) {
    MemoryAudio source(audio, kRate);
    return DecodeRecording(source, Options());
}

// Of the first chart; every pixel when there is none.
double Errors(const std::vector<Chart>& charts, const image::BilevelImage& sent) {
    return charts.empty() ? 1 : ComparePictures(sent, charts[0].Rows(), kMaxDx, kMaxDy).share;
}

void Speed() {
    const std::vector<float> audio = ModulateWefax(DemoChartRows(0, 480), Transmission());
    double fastest = 1e30;
    for (int run = 0; run < 3; ++run) {
        double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        Decode(audio);
        fastest = std::min(fastest, Seconds(CLOCK_PROCESS_CPUTIME_ID) - start);
    }
    double length = double(audio.size()) / kRate;
    std::printf(
        "Offline, one core: %.0f s of audio in %.2f s of CPU: %.0fx real time (goal >= 200x)\n",
        length, fastest, length / fastest);
}

void StandardForm() {
    const image::BilevelImage chart = DemoChartRows(0, 480);
    Transmission mistuned;
    mistuned.ppm = 100;
    mistuned.offsetHz = 60;
    std::printf(
        "Our standard form, the demo chart: %.3f %% of pixels differ (goal <= 0.05 %%); "
        "with 100 ppm and 60 Hz off: %.3f %% (goal <= 0.1 %%)\n",
        100 * Errors(Decode(ModulateWefax(chart, Transmission())), chart),
        100 * Errors(Decode(ModulateWefax(chart, mistuned)), chart));
}

void FldigiRecording() {
    AudioFile recording(NIMBO_DEMOD_FIXTURE);
    const std::vector<Chart> charts = DecodeRecording(recording, Options());
    std::printf(
        "fldigi's transmission of the demo chart, no option given: %.3f %% of pixels differ "
        "(goal <= 0.2 %%), clock %+.1f ppm found\n",
        100 * Errors(charts, DemoChartRows(100, 60)), charts.empty() ? 0 : charts[0].ppm);
}

// Five broadcasts in an hour, `between` (repeated; silence when empty) in the gaps, noise over all.
void OneHour(const char* what, const std::vector<float>& between) {
    const image::BilevelImage chart = DemoChartRows(0, 480);
    const std::vector<float> audio = FiveChartsInAnHour(between, kRate);
    int whole = 0, cut = 0, spurious = 0;
    for (const Chart& found : Decode(audio)) {
        bool isTheChart = ComparePictures(chart, found.Rows()).share <= 0.05;
        if (!isTheChart && found.grey.height != 480) {
            ++spurious;
        } else if (found.grey.height < 480) {
            ++cut;
        } else {
            ++whole;
        }
    }
    std::printf(
        "One hour, five charts with %s between (SNR 10 dB): %d pictures, %d false starts, "
        "%d cut short (goal 5, 0, 0)\n",
        what, whole, spurious, cut);
}

void OneHourWithSpeech(const std::string& folder) {
    std::string error;
    const std::vector<float> speech = Speech(folder, kRate, &error);
    if (speech.empty()) {
        std::printf("One hour with speech between: %s\n", error.c_str());
        ++unmeasured;
        return;
    }
    OneHour("speech", speech);
    if (!ListenerHour(folder, speech, kRate)) ++unmeasured;
}

void Live(const std::string& folder) {
    PrivatePulseServer server;
    if (!server.Running()) {
        std::printf("Live from PulseAudio: no server could be started\n");
        ++unmeasured;
        return;
    }
    const std::string recording = folder + "/live.wav";
    std::string error;
    // Twenty phasing lines, as fldigi sends: rows from the fifteenth second on.
    Transmission form;
    form.phasingLines = 20;
    std::vector<float> audio = ModulateWefax(DemoChartRows(100, 40), form);
    if (!WriteAudio(recording, audio, kRate, &error)) {
        std::printf("Live from PulseAudio: %s\n", error.c_str());
        ++unmeasured;
        return;
    }
    PulseSource source("fax.monitor");
    Demodulator demodulator(source.SampleRate());
    server.Play(recording);
    std::vector<float> piece(source.SampleRate() / 10);
    double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    size_t rows = 0;
    for (int i = 0; i < 300; ++i) {  // 30 s
        source.Read(piece.data(), piece.size());
        for (const Event& event : demodulator.Push(piece.data(), piece.size())) {
            rows += event.kind == Event::Kind::kRow;
        }
    }
    double wall = Seconds(CLOCK_MONOTONIC) - wallStart,
           cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    std::printf(
        "Live from PulseAudio (a null sink's monitor): %.2f %% of a core over %.0f s, %zu rows "
        "(goal <= 2 %%)\n",
        100 * cpu / wall, wall, rows);
}

// Ours and fldigi's figure (shares, printed as per cent to `decimals` places) and their ratio at
// each SNR, fldigi's from its pictures of the same audio, received all at once.
void BesideFldigi(const std::string& folder, const std::string& name,
                  const std::vector<double>& snrs, int lines, int decimals,
                  const std::function<std::vector<float>(double snr)>& audioAt,
                  const std::function<double(const std::vector<float>&)>& ours,
                  const std::function<double(const image::GreyImage&)>& theirs) {
    const bool fldigi = FldigiInstalled();
    std::vector<double> figures;
    std::vector<std::string> recordings(snrs.size()), notes(snrs.size());
    for (size_t i = 0; i < snrs.size(); ++i) {
        const std::vector<float> audio = audioAt(snrs[i]);
        figures.push_back(ours(audio));
        const std::string recording = folder + "/" + name + std::to_string(int(snrs[i])) + ".wav";
        if (fldigi && WriteAudio(recording, audio, kRate, &notes[i])) recordings[i] = recording;
    }
    const std::vector<std::optional<image::GreyImage>> pictures =
        ReceiveAllWithFldigi(recordings, lines, &notes);
    for (size_t i = 0; i < snrs.size(); ++i) {
        std::printf("  %5.0f dB      %8.*f %%", snrs[i], decimals, 100 * figures[i]);
        if (!fldigi) {
            std::printf("    (fldigi is not installed)\n");
        } else if (!pictures[i]) {
            std::printf("    %s\n", notes[i].c_str());
            ++unmeasured;
        } else {
            const double figure = theirs(*pictures[i]);
            std::printf("   %7.*f %%   %s\n", decimals, 100 * figure,
                        Ratio(figure, figures[i]).c_str());
        }
    }
}

void Noise(const std::string& folder) {
    const image::BilevelImage chart = DemoChartRows(100, 120);
    // fldigi's receiver expects its own transmitter's lines, 90.7 ppm short: recordings made so
    // give it its best; ours finds the clock by itself.
    Transmission form;
    form.ppm = -90.7;
    std::printf(
        "Noise, 120 rows of the demo chart, lines 90.7 ppm short; %% of pixels that differ:\n"
        "  SNR (3 kHz)   nimbo-demod   fldigi     fldigi / ours\n");
    BesideFldigi(
        folder, "snr", {20, 10, 6, 3}, chart.height + 20, 3,
        [&](double snr) {
            std::vector<float> audio = ModulateWefax(chart, form);
            AddNoise(&audio, kRate, snr, uint32_t(snr));
            return audio;
        },
        [&](const std::vector<float>& audio) { return Errors(Decode(audio), chart); },
        [&](const image::GreyImage& picture) {
            return ComparePictures(chart, SlicedAsOurs(picture), kMaxDx, kMaxDy).share;
        });
}

// Our transmitter's grey test chart: the mean error of the levels, ours and fldigi's in its own
// grey.
void Grey(const std::string& folder) {
    const image::GreyImage chart = GreyTestChart(LineSamples(576), 120);
    Transmission form;
    form.ppm = -90.7;  // as fldigi's receiver expects, as in Noise
    std::printf(
        "Grey test chart (steps and a ramp on white, %d x %d); mean grey error, of full scale:\n"
        "  SNR (3 kHz)   nimbo-demod   fldigi     fldigi / ours   (goal at 20 dB: <= 4 %%, ours "
        "lower)\n",
        chart.width, chart.height);
    BesideFldigi(
        folder, "grey", {30, 20, 10}, chart.height + 20, 2,
        [&](double snr) {
            std::vector<float> audio = ModulateWefax(chart, form);
            AddNoise(&audio, kRate, snr, uint32_t(snr) + 100);
            return audio;
        },
        [&](const std::vector<float>& audio) {
            const std::vector<Chart> charts = Decode(audio);
            return charts.empty() ? 1 : CompareGrey(chart, charts[0].grey, kMaxDy).mean;
        },
        [&](const image::GreyImage& picture) {
            return CompareGrey(chart, image::ScaleGrey(picture, chart.width, picture.height), kMaxDy)
                .mean;
        });
}

}  // namespace
}  // namespace demod

// Every section, or those named on the command line (speed, standard, fldigi-recording, hour,
// hour-speech, live, noise, channels, grey).
int main(int argc, char** argv) {
    const TemporaryFolder scratch("nimbo-bench-demod");
    if (scratch.Path().empty()) return 1;
    const std::string& folder = scratch.Path();
    const std::vector<std::pair<std::string, std::function<void()>>> sections = {
        {"speed", demod::Speed},
        {"standard", demod::StandardForm},
        {"fldigi-recording", demod::FldigiRecording},
        {"hour", [] { demod::OneHour("noise", {}); }},
        {"hour-speech", [&] { demod::OneHourWithSpeech(folder); }},
        {"live", [&] { demod::Live(folder); }},
        {"noise", [&] { demod::Noise(folder); }},
        {"channels", [&] { demod::ChannelTable(folder); }},
        {"grey", [&] { demod::Grey(folder); }},
    };
    const std::vector<std::string> named(argv + 1, argv + argc);
    for (const auto& [name, run] : sections) {
        if (!named.empty() && std::find(named.begin(), named.end(), name) == named.end()) continue;
        run();
        std::fflush(stdout);
    }
    return demod::unmeasured == 0 ? 0 : 1;
}
