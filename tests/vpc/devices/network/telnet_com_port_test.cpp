// The COM-PORT-OPTION client's bytes as a serial server sees them, and the server's bytes as the
// client takes them apart, cut at every point.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vpc/devices/network/telnet_com_port.h"
#include "tests/vpc/devices/line_settings.h"

namespace vpc {
namespace {

using Bytes = TelnetComPort::Bytes;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string kOpening("\xff\xfb\x2c\xff\xfb\x00\xff\xfb\x03\xff\xfd\x00\xff\xfd\x03", 15);
// What the server says on a new connection (as ser2net 4.3 does), then its consent.
const std::string kServerGreeting =
    std::string("\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x01\xff\xfd\x00\xff\xfb\x00", 18);
const std::string kServerAgrees = "\xff\xfd\x2c";
const std::string kMasks =
    std::string("\xff\xfa\x2c\x0a\x1c\xff\xf0", 7) + "\xff\xfa\x2c\x0b\xff\xff\xff\xf0";

std::string Sub(const std::string& body) { return "\xff\xfa\x2c" + body + "\xff\xf0"; }

struct Server {
    TelnetComPort port;
    ReceiveQueue data;
    Bytes out;
    void Says(const std::string& bytes) {
        port.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data, out);
    }
    std::string Answer() {
        std::string text = Text(out);
        out.clear();
        return text;
    }
};

TEST(TelnetComPort, SettingsWaitForTheServersConsentAndThenAllGo) {
    Server s;
    s.port.Open(s.out);
    EXPECT_EQ(s.Answer(), kOpening);
    s.port.LineChanged(Line(12, 8, 'N', 1), s.out);
    s.port.ModemOutputsChanged(true, true, s.out);
    EXPECT_EQ(s.Answer(), "");

    // Its own requests were already answered by the opening, except the echo, which is refused.
    s.Says(kServerGreeting);
    EXPECT_EQ(s.Answer(), "\xff\xfe\x01");
    EXPECT_FALSE(s.port.Agreed());
    s.Says(kServerAgrees);
    EXPECT_TRUE(s.port.Agreed());
    EXPECT_EQ(s.Answer(), kMasks + Sub(std::string("\x01\x00\x00\x25\x80", 5)) + Sub("\x02\x08") +
                              Sub("\x03\x01") + Sub("\x04\x01") + Sub("\x05\x06") +
                              Sub("\x05\x08") + Sub("\x05\x0b"));
    // Said once: the same consent again changes nothing.
    s.Says(kServerAgrees + kServerGreeting);
    EXPECT_EQ(s.Answer(), "\xff\xfe\x01");
    EXPECT_TRUE(s.data.Bytes().empty());
}

TEST(TelnetComPort, LineSettingsAndModemOutputsAsCommands) {
    struct Case {
        LineSettings line;
        std::string commands;
    } cases[] = {
        {Line(90, 7, 'E', 1),
         Sub(std::string("\x01\x00\x00\x05\x00", 5)) + Sub("\x02\x07") + Sub("\x03\x03") +
             Sub("\x04\x01") + Sub("\x05\x06")},
        {Line(3, 8, 'O', 2),
         Sub(std::string("\x01\x00\x00\x96\x00", 5)) + Sub("\x02\x08") + Sub("\x03\x02") +
             Sub("\x04\x02") + Sub("\x05\x06")},
        {Line(1, 5, 'M', 2),
         Sub(std::string("\x01\x00\x01\xc2\x00", 5)) + Sub("\x02\x05") + Sub("\x03\x04") +
             Sub("\x04\x03") + Sub("\x05\x06")},
        // Divisor 0 is 65536: 2 baud, never 0, which would only ask for the current rate.
        {Line(0, 6, 'S', 1),
         Sub(std::string("\x01\x00\x00\x00\x02", 5)) + Sub("\x02\x06") + Sub("\x03\x05") +
             Sub("\x04\x01") + Sub("\x05\x06")},
    };
    Server s;
    s.Says(kServerAgrees);
    s.Answer();
    for (const Case& c : cases) {
        s.port.LineChanged(c.line, s.out);
        EXPECT_EQ(s.Answer(), c.commands) << c.line.divisor;
    }
    LineSettings breaking = Line(12, 8, 'N', 1);
    breaking.breakOn = true;
    s.port.LineChanged(breaking, s.out);
    EXPECT_EQ(s.Answer().substr(31), Sub("\x05\x05"));
    s.port.ModemOutputsChanged(false, true, s.out);
    EXPECT_EQ(s.Answer(), Sub("\x05\x09") + Sub("\x05\x0b"));
}

TEST(TelnetComPort, AnFFByteIsDoubledInDataAndInsideCommands) {
    Server s;
    s.Says(kServerAgrees);
    s.Answer();
    s.port.LineChanged(Line(452, 8, 'N', 1), s.out);  // 115200 / 452 rounds to 255 baud
    EXPECT_EQ(s.Answer().substr(0, 11), Sub(std::string("\x01\x00\x00\x00\xff\xff", 6)));
    Bytes out;
    for (int byte : {0xFF, 0x61, 0xFF, 0xFF}) s.port.Data(static_cast<uint8_t>(byte), out);
    EXPECT_EQ(Text(out), "\xff\xff" "a" "\xff\xff\xff\xff");
}

TEST(TelnetComPort, DataIsUndoubledAndModemStateTakenWhereverTheBytesAreCut) {
    const std::string stream = std::string("a\xff\xff", 3) + Sub(std::string("\x6b\xb0", 2)) +
                               "b\xff\xf1" "c" + Sub(std::string("\x65\x00\x00\x25\x80", 5)) +
                               std::string("\xff\xff\x00", 3);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Server s;
        s.Says(stream.substr(0, cut));
        s.Says(stream.substr(cut));
        EXPECT_EQ(Text(s.data.Bytes()), std::string("a\xff" "bc\xff\x00", 6)) << cut;
        ModemInputs inputs = s.port.Inputs();
        EXPECT_TRUE(inputs.cts && inputs.dsr && inputs.dcd) << cut;
        EXPECT_FALSE(inputs.ri) << cut;
    }
    Server s;
    s.Says(Sub(std::string("\x6b\x40", 2)));
    EXPECT_FALSE(s.port.Inputs().cts || s.port.Inputs().dsr || s.port.Inputs().dcd);
    EXPECT_TRUE(s.port.Inputs().ri);
}

TEST(TelnetComPort, UnknownOptionsAreRefusedOnceAndLongSubnegotiationsCutNotOverrun) {
    Server s;
    s.Says("\xff\xfd\x18\xff\xfb\x1f");  // DO terminal type, WILL window size
    EXPECT_EQ(s.Answer(), "\xff\xfc\x18\xff\xfe\x1f");
    s.Says("\xff\xfe\x18\xff\xfc\x1f");  // their acknowledgements need no answer
    EXPECT_EQ(s.Answer(), "");
    std::string huge = "\xff\xfa\x2c\x6b" + std::string(1000, 'x') + "\xff\xf0" "z";
    s.Says(huge);
    EXPECT_EQ(Text(s.data.Bytes()), "z");
}

// Asked for with the line-state mask (break, framing, parity): a break is a 00h of its own where
// the notice stands, an error goes with the data byte after its notice.
TEST(TelnetComPort, LineStateNoticesBecomeTheConditionsOfCharacters) {
    struct Case {
        std::string notice;
        std::vector<std::pair<uint8_t, LineCondition>> characters;  // of "a" notice "bc"
    } cases[] = {
        {Sub("\x6a\x10"), {{'a', {}}, {0x00, LineCondition::Break}, {'b', {}}, {'c', {}}}},
        {Sub("\x6a\x18"), {{'a', {}}, {0x00, LineCondition::Break}, {'b', {}}, {'c', {}}}},
        {Sub("\x6a\x08"), {{'a', {}}, {'b', LineCondition::Framing}, {'c', {}}}},
        {Sub("\x6a\x04"), {{'a', {}}, {'b', LineCondition::Parity}, {'c', {}}}},
        {Sub("\x6a\x61"), {{'a', {}}, {'b', {}}, {'c', {}}}},  // data ready, THR empty: no condition
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(uint8_t(c.notice[4])));
        Server s;
        s.Says("a" + c.notice + "bc");
        std::vector<std::pair<uint8_t, LineCondition>> taken;
        uint8_t byte;
        while (s.data.Take(byte)) taken.push_back({byte, s.data.TakenCondition()});
        EXPECT_EQ(taken, c.characters);
    }
}

}  // namespace
}  // namespace vpc
