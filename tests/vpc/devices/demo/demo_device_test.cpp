// The demo device as the UART sees it: every time its NextEvent names brings a byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vpc/devices/demo/demo_device.h"
#include "tests/vpc/devices/device_talk.h"
#include "tests/support/heap_in_use.h"
#include "tests/vpc/devices/line_settings.h"

namespace vpc {
namespace {

Heard Listen(DemoDevice& device, Nanos& now, Nanos until, size_t limit = 100000) {
    return ListenTo(device, now, until, limit, Events::Bytes);
}

class DemoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.LineChanged(Line(12, 8, 'N', 1));
        device.ModemOutputsChanged(true, false);
        Listen(device, now, now + 10 * kSecond);  // the greeting
    }
    std::string Answer(const std::string& typed) {
        Type(device, typed, now);
        return Listen(device, now, now + 10 * kSecond).text;
    }
    DemoDevice device;
    Nanos now = 0;
};

TEST(DemoDevice, GreetsWhenDtrRises) {
    DemoDevice device;
    Nanos now = 0;
    EXPECT_EQ(device.NextEvent(now), kNever);
    device.ModemOutputsChanged(false, true);
    EXPECT_EQ(Listen(device, now, 10 * kSecond).text, "");

    device.ModemOutputsChanged(true, true);
    std::string greeting = Listen(device, now, now + 10 * kSecond).text;
    EXPECT_NE(greeting.find("NIMBO demo"), std::string::npos) << greeting;
    EXPECT_NE(greeting.find("HELP"), std::string::npos) << greeting;

    device.ModemOutputsChanged(true, false);  // RTS only: no new session
    EXPECT_EQ(device.NextEvent(now), kNever);
    device.ModemOutputsChanged(false, false);
    device.ModemOutputsChanged(true, false);
    EXPECT_EQ(Listen(device, now, now + 10 * kSecond).text, greeting);
}

TEST(DemoDevice, IsAlwaysReady) {
    DemoDevice device;
    ModemInputs inputs = device.Inputs(0);
    EXPECT_TRUE(inputs.cts && inputs.dsr && inputs.dcd);
    EXPECT_FALSE(inputs.ri);
}

TEST_F(DemoDeviceTest, EchoesAndAnswersCommandsInAnyCase) {
    std::string help = Answer("hElP\r");
    EXPECT_EQ(help.rfind("hElP\r\nCommands", 0), 0u) << help;
    EXPECT_NE(help.find("CHART"), std::string::npos);
    EXPECT_NE(help.find("F1"), std::string::npos);
    EXPECT_EQ(help.substr(help.size() - 2), "> ");

    EXPECT_EQ(Answer("xyzzy\r"), "xyzzy\r\nUnknown command. Type HELP for the list.\r\n> ");
    EXPECT_EQ(Answer("\r"), "\r\n> ");
    // Backspace takes back a character on the line as well as on the screen.
    EXPECT_EQ(Answer("HELPX\b\r").rfind("HELPX\b \b\r\nCommands", 0), 0u);
    EXPECT_EQ(Answer("\b\x01\n"), "");
    EXPECT_NE(Answer("status\r").find("Line: 9600 baud, 8N1"), std::string::npos);
}

// A peer that sends commands far faster than their answers leave: what comes beyond one command
// line while the device speaks is lost, so that its memory stays as it is.
TEST_F(DemoDeviceTest, CommandsFasterThanItsAnswersAreLostBeyondALine) {
    const size_t helpAnswer = Answer("HELP\r").size();
    const size_t before = HeapInUse();
    for (int i = 0; i < 200000; ++i) Type(device, "HELP\r", now);
    EXPECT_LT(HeapInUse() - before, kFlatGrowth);
    std::string heard = Listen(device, now, kNever, 1 << 20).text;
    // The first command's answer, then the line typed ahead of it: at most a dozen more.
    EXPECT_GT(heard.size(), helpAnswer);
    EXPECT_LT(heard.size(), 14 * helpAnswer);
    EXPECT_EQ(Answer("xyzzy\r"), "xyzzy\r\nUnknown command. Type HELP for the list.\r\n> ");
}

TEST_F(DemoDeviceTest, TextLeavesOneCharacterPerCharacterTime) {
    for (LineSettings line : {Line(12, 8, 'N', 1), Line(90, 7, 'E', 2)}) {
        device.LineChanged(line);
        Nanos typed = now + kSecond;  // the line is idle by then
        Type(device, "help\r", typed);
        Heard heard = Listen(device, now, now + 60 * kSecond);
        ASSERT_GT(heard.times.size(), 100u);
        EXPECT_EQ(heard.times[0], typed);
        for (size_t i = 1; i < heard.times.size(); ++i)
            ASSERT_EQ(heard.times[i] - heard.times[i - 1], line.CharacterTime()) << i;
    }
}

// As nimbo-device's loop on a real clock takes them: each byte some time after it was due.
TEST_F(DemoDeviceTest, BytesTakenLateKeepTheLinesPaceUnlessTheLineWasLeftIdle) {
    const Nanos character = Line(12, 8, 'N', 1).CharacterTime();
    struct Case {
        Nanos late;
        bool paced;
    } cases[] = {{0, true}, {character / 3, true}, {character - 1, true}, {character, false},
                 {3 * character, false}};
    for (const Case& c : cases) {
        Type(device, "help\r", now);
        Heard heard;
        uint8_t byte;
        for (Nanos due = device.NextEvent(now); heard.times.size() < 100; due = device.NextEvent(now)) {
            now = due + c.late;
            ASSERT_TRUE(device.Receive(now, byte)) << c.late;
            heard.times.push_back(now);
        }
        Nanos pace = c.paced ? character : character + c.late;
        EXPECT_EQ(heard.times.back() - heard.times.front(), 99 * pace) << c.late;
        Listen(device, now, now + 60 * kSecond);  // the rest of the answer
    }
}

TEST_F(DemoDeviceTest, ChartIsAnnouncedThenBroadcastFromTheTopAtItsPaceUntil0x03) {
    const ChartImage chart = DrawWeatherChart();
    Type(device, "Chart\r", now);
    Heard announced = Listen(device, now, kNever, 7 + 49);
    ASSERT_EQ(announced.text, "Chart\r\nChart in 5 seconds, from the top: press F1 now.\r\n");
    // Nothing during the lead time: a receiver switched to the picture then sees no text.
    const Nanos start = announced.times.back() + Line(12, 8, 'N', 1).CharacterTime() +
                        DemoDevice::kChartLeadTime;
    EXPECT_EQ(device.NextEvent(now), start);
    uint8_t byte;
    EXPECT_FALSE(device.Receive(start - 1, byte));

    // One full picture and the start of the next: the broadcast repeats from the top.
    Heard stream = Listen(device, now, kNever, chart.bits.size() + 100);
    ASSERT_EQ(stream.text.size(), chart.bits.size() + 100);
    for (size_t i = 0; i < stream.text.size(); ++i) {
        ASSERT_EQ(static_cast<uint8_t>(stream.text[i]), chart.bits[i % chart.bits.size()]) << i;
        ASSERT_EQ(stream.times[i], start + i * DemoDevice::kChartByteTime) << i;
    }
    EXPECT_EQ(stream.times[chart.bits.size()] - start, 240 * kSecond);

    // Typing during the broadcast does not mix text into the picture; 0x03 ends it at once.
    Type(device, "x\r", now);
    EXPECT_EQ(static_cast<uint8_t>(Listen(device, now, kNever, 1).text[0]), chart.bits[100]);
    Type(device, "\x03", now);
    EXPECT_EQ(device.NextEvent(now), kNever);
    EXPECT_FALSE(device.Receive(now + kSecond, byte));
    // Afterwards it is a terminal device again.
    EXPECT_EQ(Answer("x\r"), "x\r\nUnknown command. Type HELP for the list.\r\n> ");
}

TEST_F(DemoDeviceTest, ByteThreeDuringTheLeadTimeCancelsTheChart) {
    Type(device, "CHART\r", now);
    Listen(device, now, kNever, 7 + 49);
    Type(device, "\x03", now);
    EXPECT_EQ(device.NextEvent(now), kNever);
    uint8_t byte;
    EXPECT_FALSE(device.Receive(now + DemoDevice::kChartLeadTime + kSecond, byte));
    EXPECT_EQ(Answer("x\r"), "x\r\nUnknown command. Type HELP for the list.\r\n> ");
}

}  // namespace
}  // namespace vpc
