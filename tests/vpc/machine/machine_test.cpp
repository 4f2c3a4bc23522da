// The machine: I/O bus and trace, vectors and host handlers, interrupt delivery, clock and waits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hardware.h"
#include "platform/interrupt_handler.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/pic8259.h"
#include "platform/vpc/machine/uart8250.h"
#include "tests/support/scripted_cable.h"

namespace vpc {
namespace {


constexpr Nanos kCharacter9600 = 1041666;

// What the receive handler saw, for the delivery tests.
struct HandlerLog {
    std::vector<uint8_t> bytes;
    std::vector<bool> flagInside;
    bool sendEoi = true;
};
HandlerLog handlerLog;

INTERRUPT_HANDLER(ReceiveHandler) {
    handlerLog.flagInside.push_back(CurrentMachine().InterruptFlag());
    handlerLog.bytes.push_back(PortRead(0x3F8));
    if (handlerLog.sendEoi) PortWrite(0x20, 0x20);
}

INTERRUPT_HANDLER(OtherHandler) {}

// COM1 opened as the driver does: handler on vector 0Ch, IRQ4 unmasked, OUT2, receive interrupt.
class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        handlerLog = HandlerLog();
        SetInterruptVector(0x0C, InterruptHandlerAddress(ReceiveHandler));
        PortWrite(0x21, PortRead(0x21) & ~0x10);
        PortWrite(0x3FC, UartMcrOut2);
        PortWrite(0x3F9, UartIerReceived);
    }

    Machine machine;
    MachineScope scope{machine};
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
};

TEST(BusTest, UnmappedPortsReadFFAndTheTraceKeepsEveryAccessInOrder) {
    Machine machine;
    AddScriptedPort(machine, StandardComPort(1));
    machine.PortWrite(0x3FF, 0x99);  // before tracing: not recorded
    machine.StartTrace();
    machine.PortWrite(0x300, 0x12);
    EXPECT_EQ(machine.PortRead(0x300), 0xFF);
    EXPECT_EQ(machine.PortRead(0x3FF), 0x99);
    machine.PortWrite(0x21, 0xAA);
    machine.StopTrace();
    machine.PortRead(0x21);
    const std::vector<IoAccess> expected = {
        {true, 0x300, 0x12}, {false, 0x300, 0xFF}, {false, 0x3FF, 0x99}, {true, 0x21, 0xAA}};
    EXPECT_EQ(machine.Trace(), expected);
    machine.ClearTrace();
    EXPECT_TRUE(machine.Trace().empty());
}

TEST(VectorTest, VectorsLieAt0000InOffsetSegmentOrderAndHandlersHaveBiosAddresses) {
    Machine machine;
    MachineScope scope(machine);
    SetInterruptVector(0x0C, MakeFarPointer(0x1234, 0x5678));
    EXPECT_EQ(machine.At(0, 0x30), 0x78);
    EXPECT_EQ(machine.At(0, 0x31), 0x56);
    EXPECT_EQ(machine.At(0, 0x32), 0x34);
    EXPECT_EQ(machine.At(0, 0x33), 0x12);
    EXPECT_TRUE(SameFarPointer(GetInterruptVector(0x0C), MakeFarPointer(0x1234, 0x5678)));

    FarPointer receive = InterruptHandlerAddress(ReceiveHandler);
    FarPointer other = InterruptHandlerAddress(OtherHandler);
    EXPECT_EQ(receive.segment, 0xF000);
    EXPECT_FALSE(SameFarPointer(receive, other));
    EXPECT_TRUE(SameFarPointer(receive, InterruptHandlerAddress(ReceiveHandler)));
    Machine second;
    EXPECT_EQ(second.AddressOfHandler(ReceiveHandler),
              uint32_t{receive.segment} << 16 | receive.offset);
}

TEST_F(DeliveryTest, HandlerRunsWithTheFlagClearAndTheFlagComesBack) {
    port.cable.Send({0x41, 0x42});
    machine.AdvanceTime(2 * kCharacter9600);
    EXPECT_EQ(handlerLog.bytes, (std::vector<uint8_t>{0x41, 0x42}));
    EXPECT_EQ(handlerLog.flagInside, (std::vector<bool>{false, false}));
    EXPECT_TRUE(machine.InterruptFlag());
    EXPECT_EQ(machine.Pic().Isr(), 0);
}

TEST_F(DeliveryTest, NothingIsDeliveredWhileTheFlagIsClear) {
    DisableInterrupts();
    port.cable.Send({0x41});
    machine.AdvanceTime(kCharacter9600);
    PortRead(0x3FD);
    EXPECT_TRUE(handlerLog.bytes.empty());
    EnableInterrupts();
    EXPECT_EQ(handlerLog.bytes, std::vector<uint8_t>{0x41});
}

TEST_F(DeliveryTest, HandlerWithoutEoiBlocksItsLineLikeARealOne) {
    handlerLog.sendEoi = false;
    port.cable.Send({0x41, 0x42});
    machine.AdvanceTime(2 * kCharacter9600);
    EXPECT_EQ(handlerLog.bytes, std::vector<uint8_t>{0x41});
    EXPECT_EQ(machine.Pic().Isr(), 0x10);
}

TEST_F(DeliveryTest, VectorPointingElsewhereIsAnInterruptReturn) {
    SetInterruptVector(0x0C, MakeFarPointer(0x0070, 0x0100));
    port.cable.Send({0x41});
    machine.AdvanceTime(kCharacter9600);
    EXPECT_TRUE(handlerLog.bytes.empty());
    EXPECT_EQ(PortRead(0x3FD) & UartLsrDataReady, UartLsrDataReady);
    EXPECT_EQ(machine.Pic().Isr(), 0x10) << "no end of interrupt was sent";
}

TEST_F(DeliveryTest, WriteThatRaisesAnInterruptIsFollowedByTheHandler) {
    // The loopback self-test's interrupt test: an MSR write and then a loop with no I/O at all.
    PortWrite(0x3F9, UartIerModemStatus);
    EXPECT_TRUE(handlerLog.bytes.empty());
    PortWrite(0x3FE, PortRead(0x3FE) | UartMsrDeltaCts);
    EXPECT_EQ(handlerLog.bytes.size(), 1u);
}

TEST_F(DeliveryTest, PollingLoopSeesTheByteWhenItIsDueWithoutAnyoneMovingTheClock) {
    PortWrite(0x3F9, 0x00);
    port.cable.Send({0x61}, 5 * kMillisecond);
    while (!(PortRead(0x3FD) & UartLsrDataReady)) {
    }
    EXPECT_EQ(machine.Now(), 5 * kMillisecond + kCharacter9600);
    EXPECT_EQ(PortRead(0x3F8), 0x61);
}

TEST_F(DeliveryTest, WaitKeepsDeliveringWhileItWaits) {
    port.cable.Send({0x41, 0x42, 0x43});
    EXPECT_FALSE(machine.Wait(10 * kMillisecond, nullptr));
    EXPECT_EQ(handlerLog.bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
}

TEST_F(DeliveryTest, ReadThatFindsTheCharacterCompletesBeforeTheHandlerRuns) {
    port.cable.Send({0x61}, 5 * kMillisecond);
    bool sawDataReady = false;
    for (int n = 0; n < 100000 && !sawDataReady; ++n) sawDataReady = PortRead(0x3FD) & UartLsrDataReady;
    EXPECT_TRUE(sawDataReady);
    EXPECT_EQ(handlerLog.bytes, std::vector<uint8_t>{0x61}) << "and then the interrupt is taken";
}

TEST(WaitTest, ManualClockWaitsJumpToTheDeadlineOrTheEventAndNeverHang) {
    Machine machine;
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
    EXPECT_FALSE(machine.Wait(kNever, [] { return false; }));
    EXPECT_EQ(machine.Now(), 0u);
    EXPECT_FALSE(machine.Wait(50 * kMillisecond, nullptr));
    EXPECT_EQ(machine.Now(), 50 * kMillisecond);
    port.cable.Send({0x01}, 60 * kMillisecond);
    EXPECT_TRUE(machine.Wait(kNever, [&] { return machine.PortRead(0x3FD) & UartLsrDataReady; }));
    EXPECT_EQ(machine.Now(), 60 * kMillisecond + kCharacter9600);
}

TEST(ProgramClockTest, BusCyclesTimeCountdownsAndHostPausesDoNotCount) {
    MachineOptions options;
    options.manualClock = false;
    Machine machine(options);
    machine.AddUart(StandardComPort(1), nullptr);
    Nanos start = machine.Now();
    for (int n = 0; n < 1000; ++n) machine.PortRead(0x3FD);
    EXPECT_GE(machine.Now() - start, 1000 * kMicrosecond) << "one bus cycle an access";

    ScriptedPort port = AddScriptedPort(machine, StandardComPort(2));
    port.cable.Send({0x01, 0x02});
    machine.PortWrite(0x2FF, 0);  // activity: no idle sleep in what follows
    Nanos before = machine.Now();
    timespec pause{0, static_cast<long>(30 * kMillisecond)};
    nanosleep(&pause, nullptr);
    // A pause is forgiven at once, not paid back a little at every later boundary.
    for (int n = 0; n < 640; ++n) machine.PortRead(0x2FD);
    EXPECT_LE(machine.Now() - before, 1500 * kMicrosecond) << "the host paused, not the machine";
    EXPECT_EQ(machine.PortRead(0x2FD) & UartLsrDataReady, 0) << "the first character is not due yet";
}

// Stands for a display that takes long to draw before every sleep.
class SlowDisplay : public HostPeripheral {
public:
    void Service() override { ++services; }
    void BeforeSleep() override {
        ++sleeps;
        timespec pause{0, static_cast<long>(20 * kMillisecond)};
        nanosleep(&pause, nullptr);
    }
    int services = 0;
    int sleeps = 0;
};

TEST(ProgramClockTest, AnOversleptWakeCompletesOneCharacterNotTwo) {
    MachineOptions options;
    options.manualClock = false;
    Machine machine(options);
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
    machine.PortWrite(0x3FB, 0x80);
    machine.PortWrite(0x3F8, 96);  // 1200 baud: 8.3 ms a character, less than a draw
    machine.PortWrite(0x3FB, 0x03);
    SlowDisplay display;
    machine.Attach(&display);
    port.cable.Send({1, 2, 3, 4, 5});
    std::vector<uint8_t> received;
    while (received.size() < 5) {
        uint8_t lsr = machine.PortRead(0x3FD);
        ASSERT_EQ(lsr & UartLsrOverrun, 0) << "after " << received.size() << " bytes";
        if (lsr & UartLsrDataReady) received.push_back(machine.PortRead(0x3F8));
    }
    EXPECT_EQ(received, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_GT(display.sleeps, 0);
    EXPECT_GT(display.services, display.sleeps);
    machine.Detach(&display);
}

}  // namespace
}  // namespace vpc
