// The software demodulator as the UART sees it, on the machine's clock: a recording our own
// transmitter made is played to it at its pace; what it streams is what the offline decode finds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "demod/recording_decoder.h"
#include "platform/vpc/devices/demod/demod_device.h"
#include "image/image_formats.h"
#include "platform/pc/screens.h"
#include "platform/vpc/devices/demod/paced_feed.h"
#include "tests/vpc/devices/device_talk.h"
#include "tests/demod/support/demo_chart.h"
#include "tests/demod/support/memory_audio.h"
#include "tests/demod/support/wefax_modulator.h"
#include "tests/vpc/devices/line_settings.h"

namespace vpc {
namespace {

Heard Listen(DemodDevice& device, Nanos& now, Nanos until, size_t limit = 1000000) {
    return ListenTo(device, now, until, limit, Events::BytesAndAudio);
}

constexpr int kRows = 40;
constexpr int kRate = 11025;
// A quiet band before the broadcast: time to type commands.
constexpr double kLeadSeconds = 16;
constexpr double kPpm = 50, kOffsetHz = 20;
const char kAnnouncement[] =
    "\r\nStart signal (IOC 576), the picture after the phasing: press F1 now.\r\n";

// The chart the offline decode finds in `audio`, one.
demod::Chart OfflineDecode(const std::vector<float>& audio) {
    demod::MemoryAudio source(audio, kRate);
    std::vector<demod::Chart> charts = demod::DecodeRecording(source, demod::Options());
    EXPECT_EQ(charts.size(), 1u);
    return charts.at(0);
}

// The offline picture file of a chart: nimbo-demod's (a row a line), nimbo-convert's of the
// full PNG (the chart form).
std::vector<uint8_t> OfflinePicture(const demod::Chart& chart, demod::RowForm form) {
    std::string done;
    const image::BilevelImage rows =
        form == demod::RowForm::kLine ? chart.Rows() : image::FitToPicture(chart.grey, 1, &done);
    std::vector<uint8_t> picture(PictureBytes, 0xFF);
    std::copy_n(rows.bits.begin(), std::min(rows.bits.size(), picture.size()), picture.begin());
    return picture;
}

// Where the receivers put the bytes they get: the first at column 1, the picture black until
// written and scrolled up a row as soon as its last byte is.
std::vector<uint8_t> Received(const std::string& bytes) {
    std::vector<uint8_t> picture(PictureBytes + PictureBytesPerRow, 0);
    size_t at = 1;
    for (char byte : bytes) {
        picture[at++] = static_cast<uint8_t>(byte);
        if (at == size_t(PictureBytes)) {
            std::copy(picture.begin() + PictureBytesPerRow, picture.end(), picture.begin());
            at -= PictureBytesPerRow;
        }
    }
    picture.resize(PictureBytes);
    return picture;
}

// The offline picture but for its last byte, which the receivers never write: a full bottom
// row scrolls up at once.
std::vector<uint8_t> AsReceived(std::vector<uint8_t> picture) {
    picture.back() = 0;
    return picture;
}

std::unique_ptr<DemodDevice> OnLine(const std::vector<float>& audio, DeviceNotice notice = nullptr) {
    auto device = std::make_unique<DemodDevice>(
        std::make_unique<PacedFeed>(
            std::make_unique<demod::MemoryAudio>(audio, kRate),
            [audio] { return std::make_unique<demod::MemoryAudio>(audio, kRate); }),
        "chart.wav", std::move(notice));
    device->LineChanged(Line(12, 8, 'N', 1));
    device->ModemOutputsChanged(true, true);
    return device;
}

std::vector<float> Recording() {
    demod::Transmission form;
    form.phasingLines = 20;
    form.ppm = kPpm;
    form.offsetHz = kOffsetHz;
    std::vector<float> audio(static_cast<size_t>(kLeadSeconds * kRate));
    demod::AddNoise(&audio, kRate, 30, 1);
    const std::vector<float> broadcast = demod::ModulateWefax(demod::DemoChartRows(100, kRows), form);
    audio.insert(audio.end(), broadcast.begin(), broadcast.end());
    return audio;
}

class DemodDeviceTest : public ::testing::Test {
protected:
    DemodDeviceTest() : audio(Recording()), plugged(OnLine(audio)), device(*plugged) {
        greeting = Listen(device, now, now + kSecond).text;
    }
    std::string Answer(const std::string& typed) {
        Type(device, typed, now);
        return Listen(device, now, now + kSecond).text;
    }

    const std::vector<float> audio;
    std::unique_ptr<DemodDevice> plugged;
    DemodDevice& device;
    Nanos now = 0;
    std::string greeting;
};

TEST_F(DemodDeviceTest, GreetsNamingItsSource) {
    EXPECT_NE(greeting.find("listening to chart.wav"), std::string::npos) << greeting;
    EXPECT_EQ(greeting.substr(greeting.size() - 2), "> ");
}

class DemodDeviceRows : public DemodDeviceTest, public ::testing::WithParamInterface<demod::RowForm> {};

// Rows at their pace after a lead, white after the stop: the picture received is the offline
// file of the same broadcast.
TEST_P(DemodDeviceRows, AnnouncesTheStartThenStreamsTheDecodedRowsAtTheirPace) {
    const demod::RowForm form = GetParam();
    if (form == demod::RowForm::kLine) Answer("rows line\r");
    const demod::Chart chart = OfflineDecode(audio);
    ASSERT_EQ(chart.grey.height, kRows);
    Heard heard = Listen(device, now, kNever);
    ASSERT_EQ(heard.text.rfind(kAnnouncement, 0), 0u) << heard.text.substr(0, 100);
    EXPECT_GT(heard.times[0], static_cast<Nanos>(kLeadSeconds * kSecond));
    EXPECT_LT(heard.times[0], static_cast<Nanos>((kLeadSeconds + 5) * kSecond))
        << "announced during the start signal";

    const size_t first = sizeof kAnnouncement - 1, lead = demod::kRowBytes - 1;
    const std::string bytes = heard.text.substr(first);
    EXPECT_EQ(Received(bytes), AsReceived(OfflinePicture(chart, form)));
    ASSERT_EQ(bytes.size(), lead + 480 * demod::kRowBytes - 1) << "white rows fill the picture";
    EXPECT_EQ(bytes.substr(0, lead), std::string(lead, '\xFF'));

    const double linesPerRow = form == demod::RowForm::kLine ? 1 : 1809.0 / 640;
    const size_t rows = size_t(std::ceil(kRows / linesPerRow));
    const Nanos byteTime = Nanos(kSecond / 160 * linesPerRow);
    EXPECT_GE(heard.times[first], static_cast<Nanos>((kLeadSeconds + 15) * kSecond))
        << "after the start signal and phasing";
    const size_t firstRow = first + lead, rowsEnd = firstRow + rows * demod::kRowBytes;
    for (size_t i = first + 1; i < rowsEnd; ++i) {
        const Nanos gap = heard.times[i] - heard.times[i - 1];
        if ((i - firstRow) % demod::kRowBytes != 0) ASSERT_EQ(gap, byteTime) << i;
        else ASSERT_GE(gap, byteTime) << i;
    }
    for (size_t row = 1; row < rows - 2; ++row) {
        const Nanos started = heard.times[firstRow + row * demod::kRowBytes];
        ASSERT_GE(started - heard.times[firstRow + (row - 1) * demod::kRowBytes],
                  demod::kRowBytes * byteTime)
            << row;
    }
    // The fill as fast as the line takes it (9600 baud).
    EXPECT_EQ(heard.times.back() - heard.times[rowsEnd], Nanos(heard.times.size() - rowsEnd - 1) *
                                                             (heard.times[rowsEnd + 1] - heard.times[rowsEnd]));
    EXPECT_LT(heard.times[rowsEnd + 1] - heard.times[rowsEnd], 2 * kMillisecond);
}

INSTANTIATE_TEST_SUITE_P(DemodDevice, DemodDeviceRows,
                         ::testing::Values(demod::RowForm::kLine, demod::RowForm::kChart),
                         [](const ::testing::TestParamInfo<demod::RowForm>& info) {
                             return info.param == demod::RowForm::kLine ? "Line" : "Chart";
                         });

TEST_F(DemodDeviceTest, RecordingEndingInThePictureStreamsEveryRowItHolds) {
    // Cut after half the rows: no stop signal comes to settle the last ones.
    const double cut = kLeadSeconds + 5 + 10 + kRows / 4.0;
    const std::vector<float> shorter(audio.begin(),
                                     audio.begin() + static_cast<size_t>(cut * kRate));
    const demod::Chart chart = OfflineDecode(shorter);
    ASSERT_GE(chart.grey.height, kRows / 2 - 1);
    std::unique_ptr<DemodDevice> cutShort = OnLine(shorter);
    Nanos at = 0;
    const std::string heard = Listen(*cutShort, at, kNever).text;
    const size_t first = heard.find(kAnnouncement);
    ASSERT_NE(first, std::string::npos) << heard.substr(0, 300);
    EXPECT_EQ(Received(heard.substr(first + sizeof kAnnouncement - 1)),
              AsReceived(OfflinePicture(chart, demod::RowForm::kChart)));
}

TEST_F(DemodDeviceTest, AnnouncesAChartJoinedInTheMiddleAndStreamsItsRows) {
    // The recording begins ten lines into the picture: no start signal, no phasing.
    const double joined = kLeadSeconds + 5 + 10 + 5;
    const std::vector<float> later(audio.begin() + static_cast<size_t>(joined * kRate), audio.end());
    const demod::Chart chart = OfflineDecode(later);
    std::unique_ptr<DemodDevice> midway = OnLine(later);
    Nanos at = 0;
    const std::string heard = Listen(*midway, at, kNever).text;
    const char announcement[] = "\r\nA chart heard in the middle (IOC 576): press F1 now.\r\n";
    const size_t first = heard.find(announcement);
    ASSERT_NE(first, std::string::npos) << heard.substr(0, 300);
    EXPECT_EQ(Received(heard.substr(first + sizeof announcement - 1)),
              AsReceived(OfflinePicture(chart, demod::RowForm::kChart)));
}

// Outside the PC's screen, so that the user knows when to press a key; a key then, or a key
// before the end, takes it back or leaves none.
TEST_F(DemodDeviceTest, TellsTheChartHasEndedWhenItsLastRowIsSent) {
    for (const bool keyBeforeTheEnd : {false, true}) {
        std::vector<std::pair<std::string, Nanos>> notices;
        Nanos at = 0;
        std::unique_ptr<DemodDevice> told =
            OnLine(audio, [&](const std::string& text) { notices.emplace_back(text, at); });
        if (keyBeforeTheEnd) {
            Listen(*told, at, kNever, 200 + sizeof kAnnouncement + 10 * demod::kRowBytes);
            Type(*told, "\x03", at);
            Listen(*told, at, kNever);
            EXPECT_EQ(notices.size(), 0u);
            continue;
        }
        const Heard heard = Listen(*told, at, kNever);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].first, "chart ended: press a key to end the reception");
        EXPECT_EQ(notices[0].second, heard.times.back()) << "with the last row's last byte";
        Type(*told, "\x03", at);
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[1].first, "");
    }
}

// STATUS then tells what was measured on the broadcast so far.
TEST_F(DemodDeviceTest, ByteThreeEndsThePictureAndCommandsWorkAgain) {
    Listen(device, now, kNever, sizeof kAnnouncement - 1 + 4 * demod::kRowBytes);
    Type(device, "\x03", now);
    EXPECT_EQ(Listen(device, now, now + 5 * kSecond).text, "");

    const std::string status = Answer("status\r");
    double level = 0, carrier = 0, ppm = 0;
    const char* fields = std::strstr(status.c_str(), "State:");
    ASSERT_NE(fields, nullptr) << status;
    ASSERT_EQ(std::sscanf(fields, "State: picture. Level: %lf dBFS. Carrier offset: %lf Hz. "
                                  "Clock error: %lf ppm.",
                          &level, &carrier, &ppm),
              3)
        << status;
    EXPECT_NEAR(level, -9, 1) << "a carrier of amplitude 0.5";
    EXPECT_NEAR(carrier, kOffsetHz, 5);
    EXPECT_NEAR(ppm, kPpm, 2);
    EXPECT_EQ(Answer("x\r"), "x\r\nUnknown command. Type HELP for the list.\r\n> ");
}

TEST_F(DemodDeviceTest, StartByHandStreamsRowsAtOnce) {
    EXPECT_EQ(Answer("start\r").rfind("start\r\nPicture started by hand: press F1 now.\r\n", 0), 0u);
    // Held until no stop signal can claim them any more: two seconds and half a line; then the
    // lead, and rows of 2.83 lines.
    Heard rows = Listen(device, now, now + 6 * kSecond);
    EXPECT_GE(rows.text.size(), 2u * demod::kRowBytes - 1) << "rows of the start signal";
}

struct CommandCase {
    const char* typed;
    std::vector<const char*> answer;  // each somewhere in it
};

TEST_F(DemodDeviceTest, AnswersCommands) {
    const CommandCase cases[] = {
        {"help\r", {"STATUS", "START", "LPM n", "IOC n", "PPM x", "ROWS CHART", "ROWS LINE", "F1",
                    "\r\n> "}},
        {"status\r",
         {"State: listening.", "LPM: 120. IOC: 576.", "Rows: CHART (the chart at its true shape).",
          "Source: chart.wav (playing)."}},
        {"rows line\r", {"Rows: LINE (a row a fax line), from the next picture on."}},
        {"status\r", {"Rows: LINE"}},
        {"rows wide\r", {"Unknown command."}},
        {"lpm 60\r", {"LPM 60 from now on."}},
        {"status\r", {"LPM: 60."}},
        {"lpm auto\r", {"LPM found by itself from now on."}},
        {"lpm 90\r", {"lpm"}},
        {"ioc 288\r", {"IOC 288 from now on."}},
        {"ppm 12.5\r", {"PPM 12.5 from now on."}},
        {"ppm fast\r", {"PPM takes a number or AUTO."}},
        {"xyzzy\r", {"Unknown command."}},
    };
    for (const CommandCase& c : cases) {
        const std::string answer = Answer(c.typed);
        for (const char* part : c.answer)
            EXPECT_NE(answer.find(part), std::string::npos) << c.typed << " -> " << answer;
        // Every line fits the receiver's 80 columns, so the terminal never breaks one itself.
        for (size_t from = 0, end; from < answer.size(); from = end + 2) {
            end = std::min(answer.find("\r\n", from), answer.size());
            EXPECT_LE(end - from, 79u) << c.typed << " -> " << answer.substr(from, end - from);
        }
    }
}

// A new session (DTR rises again, a new connection) hears the recording from its beginning, as
// it would a radio that sends the chart again.
TEST_F(DemodDeviceTest, ANewSessionPlaysTheRecordingAgain) {
    Nanos rose = 0;  // DTR
    for (int session = 0; session < 2; ++session) {
        const Heard heard = Listen(device, now, kNever);
        const size_t announced = heard.text.find(kAnnouncement);
        ASSERT_NE(announced, std::string::npos) << "session " << session;
        EXPECT_GT(heard.times[announced] - rose, static_cast<Nanos>(kLeadSeconds * kSecond));
        EXPECT_NE(Answer("status\r").find("(ended)"), std::string::npos);
        device.ModemOutputsChanged(false, false);
        rose = now;
        device.ModemOutputsChanged(true, true);
        EXPECT_NE(Listen(device, now, now + kSecond).text.find("listening to chart.wav"),
                  std::string::npos);
    }
}

TEST_F(DemodDeviceTest, StatusSaysWhenTheRecordingHasEnded) {
    Listen(device, now, kNever);
    EXPECT_NE(Answer("status\r").find("State: listening."), std::string::npos);
    EXPECT_NE(Answer("status\r").find("Source: chart.wav (ended)."), std::string::npos);
}

// Samples that are no number are heard as silence, and STATUS says how many there were.
TEST(DemodDevice, StatusCountsTheSamplesThatWereNoNumber) {
    std::vector<float> audio(2 * kRate);
    demod::AddNoise(&audio, kRate, 30, 1);
    audio[100] = audio[kRate] = std::numeric_limits<float>::quiet_NaN();
    audio[kRate + 1] = std::numeric_limits<float>::infinity();
    auto device = OnLine(audio);
    Nanos now = 0;
    Listen(*device, now, kNever);
    Type(*device, "status\r", now);
    const std::string status = Listen(*device, now, now + kSecond).text;
    EXPECT_NE(status.find("Samples that were no number, taken as silence: 3."), std::string::npos)
        << status;
}

}  // namespace
}  // namespace vpc
