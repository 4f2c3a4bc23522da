// Sending: the plain path, the CTS handshake and its time-out, a closed port.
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

TEST_F(ComTransmitTest, HandshakeWithoutCtsGivesUpAfter32768Reads) {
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
    EXPECT_EQ(msrReads, 32768u);
    EXPECT_EQ(trace.back().port, kCom1 + 6) << "LSR is not read again";
    EXPECT_EQ(Mcr(kCom1), 0x0B) << "DTR and RTS stay on";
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
