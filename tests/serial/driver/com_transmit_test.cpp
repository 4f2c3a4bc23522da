// Sending: the plain path, the CTS handshake and its time-out, a closed port.
#include <algorithm>

#include "tests/serial/driver/driver_fixture.h"

namespace driver_test {
namespace {

class ComTransmitTest : public DriverTest {
protected:
    void Open(bool handshake) {
        ComTestOnOpen = false;
        ASSERT_TRUE(ComOpen(0, kCom1, 4, 115200, 'N', 8, 1, 16, handshake));
    }

    vpc::ScriptedPort com1 = AddCom1();
    vpc::ScriptedPort com2 = AddPort(2, Uart(kCom2, 3));  // CTS off
};

TEST_F(ComTransmitTest, WithoutHandshakeOnlyWaitsForAnEmptyTransmitter) {
    Open(false);
    bool sent = false;
    Trace trace = Traced([&] { sent = ComWrite(0, 0x61); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(trace, (Trace{In(kCom1 + 5, 0x60), Out(kCom1 + 0, 0x61)}));

    // A second byte waits for the first to leave the holding register.
    ASSERT_TRUE(ComWrite(0, 0x62));
    ASSERT_TRUE(ComWrite(0, 0x63));
    machine.AdvanceTime(3 * kCharacterRoom);
    EXPECT_EQ(com1.cable.TransmittedText(), "abc");
}

TEST_F(ComTransmitTest, HandshakeWithCtsOnSendsAfterTheFirstMsrRead) {
    com1.cable.SetCts(true);
    Open(true);
    machine.Boundary();
    Trace trace = Traced([&] { EXPECT_TRUE(ComWrite(0, 0x61)); });
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0], In(kCom1 + 5, 0x60));
    EXPECT_EQ(trace[1], Out(kCom1 + 4, 0x0B));
    EXPECT_EQ(trace[2].port, kCom1 + 6);
    EXPECT_EQ(trace[3], Out(kCom1 + 0, 0x61));
    EXPECT_TRUE(com1.cable.Dtr());
    EXPECT_TRUE(com1.cable.Rts());
}

TEST_F(ComTransmitTest, HandshakeWithoutCtsGivesUpAfterTheCountdownNeverSendingAByte) {
    Open(true);
    Trace trace;
    bool sent = true;
    trace = Traced([&] { sent = ComWrite(0, 0x61); });
    EXPECT_FALSE(sent);
    EXPECT_EQ(ComError, ComErrTimeout);
    size_t msrReads = 0;
    for (const IoAccess& access : trace) {
        EXPECT_FALSE(access.write && access.port == kCom1 + 0) << "nothing written to THR";
        if (!access.write && access.port == kCom1 + 6) ++msrReads;
    }
    EXPECT_GE(msrReads, 32768u);
    EXPECT_EQ(trace.back().port, kCom1 + 6) << "LSR is not read again";
    EXPECT_EQ(Mcr(kCom1), 0x0B) << "DTR and RTS stay on";
}

// How long the CTS wait lasts, in the PC's time, at rates from fast to slow: never shorter than
// the countdown's reads nor than two characters, and not much longer than the longer of the two.
TEST_F(ComTransmitTest, CtsWaitLastsAtLeastTwoCharacterTimesAtAnyRate) {
    const vpc::Nanos halfPeriod = 32768 * vpc::kSecond / 1193182;
    for (int32_t baud : {115200, 9600, 1200, 300, 110}) {
        ComTestOnOpen = false;
        ASSERT_TRUE(ComOpen(1, kCom2, ComNoIrq, baud, 'N', 8, 1, 0, true)) << baud;
        const vpc::Nanos divisor = 115200 / baud;
        const vpc::Nanos twoCharacters = 2 * 10 * divisor * vpc::kSecond / 115200;  // 8N1
        const vpc::Nanos start = machine.Now();
        EXPECT_FALSE(ComWrite(1, 0x61)) << baud;
        const vpc::Nanos lasted = machine.Now() - start;
        EXPECT_GE(lasted, 32768 * vpc::kBusCycle) << baud;
        EXPECT_GE(lasted, twoCharacters) << baud;
        EXPECT_LE(lasted, std::max(32768 * vpc::kBusCycle, twoCharacters) + 2 * halfPeriod + vpc::kMillisecond)
            << baud;
        ComClose(1);
    }
}

TEST_F(ComTransmitTest, ClosedOrMissingEntrySendsNothing) {
    for (uint8_t index : {0, 8}) {
        Trace trace = Traced([&] { EXPECT_FALSE(ComWrite(index, 0x61)); });
        EXPECT_TRUE(trace.empty());
        EXPECT_EQ(ComError, index == 0 ? ComErrNotOpen : ComErrBadPort);
    }
}

}  // namespace
}  // namespace driver_test
