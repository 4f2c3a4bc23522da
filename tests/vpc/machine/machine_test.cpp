// The machine: I/O bus and trace, vectors and host handlers, interrupt delivery, clock and waits.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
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
    handlerLog.flagInside.push_back(CurrentMachine().Cpu().InterruptFlag());
    handlerLog.bytes.push_back(PortRead(0x3F8));
    if (handlerLog.sendEoi) PortWrite(0x20, 0x20);
}

INTERRUPT_HANDLER(OtherHandler) {}

int spuriousInterrupts;
INTERRUPT_HANDLER(SpuriousHandler) { ++spuriousInterrupts; }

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
    machine.Trace().Start();
    machine.PortWrite(0x300, 0x12);
    EXPECT_EQ(machine.PortRead(0x300), 0xFF);
    EXPECT_EQ(machine.PortRead(0x3FF), 0x99);
    machine.PortWrite(0x21, 0xAA);
    machine.Trace().Stop();
    machine.PortRead(0x21);
    const std::vector<IoAccess> expected = {
        {true, 0x300, 0x12}, {false, 0x300, 0xFF}, {false, 0x3FF, 0x99}, {true, 0x21, 0xAA}};
    EXPECT_EQ(machine.Trace().Accesses(), expected);
    machine.Trace().Clear();
    EXPECT_TRUE(machine.Trace().Accesses().empty());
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
    EXPECT_EQ(vpc::AddressOfHandler(ReceiveHandler),
              uint32_t{receive.segment} << 16 | receive.offset);
}

TEST_F(DeliveryTest, HandlerRunsWithTheFlagClearAndTheFlagComesBack) {
    port.cable.Send({0x41, 0x42});
    machine.AdvanceTime(2 * kCharacter9600);
    EXPECT_EQ(handlerLog.bytes, (std::vector<uint8_t>{0x41, 0x42}));
    EXPECT_EQ(handlerLog.flagInside, (std::vector<bool>{false, false}));
    EXPECT_TRUE(machine.Cpu().InterruptFlag());
    EXPECT_EQ(machine.Pic().Isr(), 0);
}

// Each character completes at the end of its advance, where the handler's RBR read and end of
// interrupt take their bus cycles: the next one, sent then, is received at once.
TEST_F(DeliveryTest, HandlersAtTheEndOfAnAdvanceKeepTheirBusCycles) {
    for (uint8_t byte : {0x41, 0x42, 0x43}) {
        const Nanos start = machine.Now();
        port.cable.SendAt(start, byte);
        machine.AdvanceTime(kCharacter9600);
        EXPECT_EQ(machine.Now(), start + kCharacter9600 + 2 * kBusCycle) << int(byte);
    }
    EXPECT_EQ(handlerLog.bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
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

TEST_F(DeliveryTest, AByteTakenWithInterruptsOffLeavesASpuriousIrq7ForTheSti) {
    spuriousInterrupts = 0;
    SetInterruptVector(0x0F, InterruptHandlerAddress(SpuriousHandler));
    DisableInterrupts();
    port.cable.Send({0x41});
    machine.AdvanceTime(kCharacter9600);
    EXPECT_EQ(PortRead(0x3F8), 0x41) << "the request withdrawn";
    EnableInterrupts();
    EXPECT_TRUE(handlerLog.bytes.empty());
    EXPECT_EQ(spuriousInterrupts, 1);
    EXPECT_EQ(machine.Pic().Isr(), 0) << "nothing in service, no end of interrupt owed";
    port.cable.Send({0x42}, machine.Now());
    machine.AdvanceTime(kCharacter9600);
    EXPECT_EQ(handlerLog.bytes, std::vector<uint8_t>{0x42}) << "the line works as before";
    EXPECT_EQ(spuriousInterrupts, 1);
}

// Two boards on one ISA line, COM1 and COM3 on IRQ4: the one whose driver (OUT2) was enabled
// last holds the line, low while it has nothing to say, so the other's requests never arrive.
TEST(SharedIrqLineTest, TheBoardEnabledLastHoldsTheLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> mcrWrites;  // in order: base, MCR
        bool com1Heard;
    };
    const uint16_t com1 = Com1Base, com3 = StandardComPort(3).base;
    const Case cases[] = {
        {"COM1 alone", {{com1, UartMcrOut2}}, true},
        {"COM3 enabled after COM1 holds it low", {{com1, UartMcrOut2}, {com3, UartMcrOut2}}, false},
        {"COM1 enabled after COM3", {{com3, UartMcrOut2}, {com1, UartMcrOut2}}, true},
        {"COM3 enabled and disabled again",
         {{com1, UartMcrOut2}, {com3, UartMcrOut2}, {com3, 0}}, true},
        {"COM3 in loopback has its driver cut",
         {{com1, UartMcrOut2}, {com3, UartMcrOut2 | UartMcrLoopback}}, true},
    };
    for (const Case& c : cases) {
        Machine machine;
        ScriptedPort first = AddScriptedPort(machine, StandardComPort(1));
        AddScriptedPort(machine, StandardComPort(3));
        machine.PortWrite(0x21, 0xFF);  // requests stay in IRR, none is delivered
        machine.PortWrite(com1 + UartIer, UartIerReceived);
        for (const auto& [base, mcr] : c.mcrWrites) machine.PortWrite(base + UartMcr, mcr);
        first.cable.Send({0x41}, machine.Now());
        machine.AdvanceTime(kCharacter9600);
        EXPECT_EQ(machine.Pic().Irr() == 0x10, c.com1Heard) << c.what;
    }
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
    // The loopback self-test's interrupt test: the write that enables the transmitter-empty
    // interrupt, with THR empty, and then a loop with no I/O at all.
    PortWrite(0x3F9, UartIerReceived);
    EXPECT_TRUE(handlerLog.bytes.empty());
    PortWrite(0x3F9, UartIerReceived | UartIerTransmitEmpty);
    EXPECT_EQ(handlerLog.bytes.size(), 1u);
}

TEST_F(DeliveryTest, PollingLoopSeesTheByteAfterAsManyBusCyclesAsOnAPc) {
    PortWrite(0x3F9, 0x00);
    Nanos start = machine.Now();
    port.cable.Send({0x61}, 5 * kMillisecond);
    Nanos reads = 1;
    while (!(PortRead(0x3FD) & UartLsrDataReady)) ++reads;
    // The first read at or after the character's end sees it.
    Nanos due = 5 * kMillisecond + kCharacter9600;
    EXPECT_EQ(reads, (due - start + kBusCycle - 1) / kBusCycle);
    EXPECT_EQ(machine.Now(), start + reads * kBusCycle);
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
    EXPECT_EQ(machine.Now(), 60 * kMillisecond + kCharacter9600 + kBusCycle);
}

uint32_t BiosTicks(Machine& machine) {
    uint32_t ticks = 0;
    for (uint16_t i = 0; i < 4; ++i) ticks |= uint32_t{machine.At(0x40, 0x6C + i)} << (8 * i);
    return ticks;
}

TEST(BiosClockTest, TheTickCountFollowsMachineTimeAt18Point2HzAndWrapsAtMidnight) {
    Machine machine;
    EXPECT_EQ(BiosTicks(machine), 0u);
    machine.AdvanceTime(54 * kMillisecond);
    EXPECT_EQ(BiosTicks(machine), 0u) << "a tick is 54.9 ms";
    machine.AdvanceTime(1 * kMillisecond);
    EXPECT_EQ(BiosTicks(machine), 1u);
    // Port accesses move it too: 55 ms of reads is one tick more.
    for (int n = 0; n < 55000; ++n) machine.PortRead(0x3FD);
    EXPECT_EQ(BiosTicks(machine), 2u);
    machine.AdvanceTime(3600 * kSecond);
    EXPECT_EQ(BiosTicks(machine), 65545u) << "an hour is 65543 ticks";
    EXPECT_EQ(machine.At(0x40, 0x70), 0);
    machine.AdvanceTime(23 * 3600 * kSecond);
    EXPECT_LT(BiosTicks(machine), 0x1800B0u / 24) << "past midnight it starts again";
    EXPECT_EQ(machine.At(0x40, 0x70), 1) << "and says so";
}

uint16_t LatchedTimerCount(Machine& machine) {
    machine.PortWrite(0x43, 0x00);
    uint8_t low = machine.PortRead(0x40);
    return static_cast<uint16_t>(low | machine.PortRead(0x40) << 8);
}

TEST(TimerTest, ChannelZeroCountsDownByTwoEachClockInHalfPeriodsAndHoldsItsLatch) {
    Machine machine;
    const Nanos halfPeriod = 32768 * kSecond / 1193182;  // 27.46 ms
    // Latched after the write's bus cycle: 1.19 clocks into the first half period.
    EXPECT_EQ(LatchedTimerCount(machine), static_cast<uint16_t>(65536 - 2 * 1));
    machine.AdvanceTime(halfPeriod / 2);
    uint16_t middle = LatchedTimerCount(machine);
    EXPECT_NEAR(middle, 32768, 8);
    machine.AdvanceTime(halfPeriod / 2);
    EXPECT_GT(LatchedTimerCount(machine), middle) << "a new half period starts from the top";
    // The latch keeps the count it took until both bytes are read.
    machine.PortWrite(0x43, 0x00);
    uint8_t low = machine.PortRead(0x40);
    machine.AdvanceTime(5 * kMillisecond);
    uint16_t latched = static_cast<uint16_t>(low | machine.PortRead(0x40) << 8);
    EXPECT_GT(latched, LatchedTimerCount(machine));
}

// A program loop as the application's: look at the line, ask for a key.
struct LoopResult {
    std::vector<uint8_t> bytes;
    unsigned passes = 0;
    Nanos lastByteAt = 0;
    bool overrun = false;
};

LoopResult ReceiveThree(Machine& machine, bool asksForKeys) {
    LoopResult result;
    while (result.bytes.size() < 3) {
        ++result.passes;
        uint8_t lsr = machine.PortRead(0x3FD);
        result.overrun = result.overrun || (lsr & UartLsrOverrun);
        if (lsr & UartLsrDataReady) {
            result.bytes.push_back(machine.PortRead(0x3F8));
            result.lastByteAt = machine.Now();
        }
        if (asksForKeys) machine.InputCheck();
    }
    return result;
}

TEST(InputCheckTest, ALoopThatWaitsSkipsToTheNextEventAndReadsWhatAPcWouldRead) {
    LoopResult results[2];
    for (bool asks : {false, true}) {
        Machine machine;
        ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
        port.cable.Send("abc", 10 * kMillisecond);
        results[asks] = ReceiveThree(machine, asks);
    }
    const LoopResult& pc = results[0];
    const LoopResult& waiting = results[1];
    EXPECT_EQ(pc.bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(waiting.bytes, pc.bytes);
    EXPECT_FALSE(waiting.overrun);
    // Each byte is read within a pass of its arrival, as the busy loop reads it.
    EXPECT_GE(waiting.lastByteAt, 10 * kMillisecond + 3 * kCharacter9600);
    EXPECT_LE(waiting.lastByteAt, pc.lastByteAt + 3 * kBusCycle);
    EXPECT_GT(pc.passes, 6000u);
    EXPECT_LE(waiting.passes, 3u * 5u) << "a few passes a byte";
}

TEST(InputCheckTest, AnythingChangedBetweenTwoChecksKeepsTheMachineRunning) {
    Machine machine;
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
    port.cable.Send({0x41}, 10 * kMillisecond);
    port.cable.Send({0x42}, 20 * kMillisecond);
    // Writes (to the scratch register, to video memory) are the program at work, not waiting;
    // so is a use of memory, a byte taken from a ring, which touches no port, and a character
    // taken from the UART.
    for (int n = 0; n < 100; ++n) {
        machine.PortWrite(0x3FF, static_cast<uint8_t>(n));
        machine.InputCheck();
    }
    EXPECT_EQ(machine.Now(), 100 * kBusCycle);
    for (int n = 0; n < 100; ++n) {
        machine.Clock().NoteVideoWrite();
        machine.InputCheck();
    }
    EXPECT_EQ(machine.Now(), 100 * kBusCycle);
    for (int n = 0; n < 100; ++n) {
        machine.Clock().NoteMemoryUse();
        machine.InputCheck();
    }
    EXPECT_EQ(machine.Now(), 100 * kBusCycle);
    machine.InputCheck();
    EXPECT_EQ(machine.Now(), 100 * kBusCycle) << "one quiet check is not yet waiting";
    machine.InputCheck();
    EXPECT_EQ(machine.Now(), 10 * kMillisecond) << "the second is: the byte starts";
    machine.InputCheck();
    EXPECT_EQ(machine.Now(), 10 * kMillisecond + kCharacter9600) << "and ends";
    machine.InputCheck();
    EXPECT_EQ(machine.PortRead(0x3F8), 0x41);
    const Nanos taken = machine.Now();
    machine.InputCheck();
    machine.InputCheck();
    EXPECT_EQ(machine.Now(), taken) << "the character taken, then one quiet check";
    machine.InputCheck();
    EXPECT_EQ(machine.Now(), 20 * kMillisecond) << "the next byte starts";
}

// How often the machine served it, and a descriptor or a deadline to wake the machine.
class CountingPeripheral : public HostPeripheral {
public:
    CountingPeripheral() { WantService(true); }
    void Want(bool wanted) { WantService(wanted); }
    void Service() override { ++services; }
    int WakeDescriptor() const override { return fd; }
    void Woken() override { woken = true; }
    Nanos Deadline() const override { return deadline; }
    void Due() override {
        ++dues;
        deadline = kNever;
    }
    int services = 0;
    int dues = 0;
    int fd = -1;
    bool woken = false;
    Nanos deadline = kNever;
};

TEST(PeripheralTest, APeripheralIsServedAtTheBoundariesWhileItWantsToBe) {
    Machine machine;
    CountingPeripheral asking, quiet;
    quiet.Want(false);
    machine.Clock().Attach(&asking);
    machine.Clock().Attach(&quiet);
    machine.Boundary();
    machine.PortRead(0x3FD);
    EXPECT_EQ(asking.services, 2);
    EXPECT_EQ(quiet.services, 0);
    asking.Want(false);
    quiet.Want(true);
    machine.Boundary();
    EXPECT_EQ(asking.services, 2);
    EXPECT_EQ(quiet.services, 1);
    machine.Clock().Detach(&quiet);
    asking.Want(true);
    quiet.Want(false);
    machine.Boundary();
    EXPECT_EQ(asking.services, 3) << "a detached peripheral's wishes count no more";
    EXPECT_EQ(quiet.services, 1);
    machine.Clock().Detach(&asking);
}

MachineOptions ProgramClock() {
    MachineOptions options;
    options.manualClock = false;
    return options;
}

TEST(ProgramClockTest, APollingLoopTakesItsBusCyclesAndNeverRunsAheadOfRealTime) {
    Machine machine(ProgramClock());
    machine.AddUart(StandardComPort(1), nullptr);
    Nanos start = machine.Now();
    Nanos realStart = machine.Clock().HostNow();
    for (int n = 0; n < 30000; ++n) machine.PortRead(0x3FD);
    EXPECT_EQ(machine.Now() - start, 30000 * kBusCycle);
    // At most a few milliseconds ahead, never the tens a host polls through in 30000 reads.
    EXPECT_GE(machine.Clock().HostNow() - realStart, 30000 * kBusCycle - 5 * kMillisecond);
}

TEST(ProgramClockTest, TimeSpentWaitingIsTheMachinesTooAndNotALagToForgive) {
    Machine machine(ProgramClock());
    machine.Wait(machine.Now() + 1 * kSecond, nullptr);
    // Were the second forgiven as host time, every later deadline would come that much late.
    Nanos before = machine.Clock().HostNow();
    machine.Wait(machine.Now() + 50 * kMillisecond, nullptr);
    EXPECT_GE(machine.Clock().HostNow() - before, 45 * kMillisecond);
    EXPECT_LT(machine.Clock().HostNow() - before, 500 * kMillisecond);
}

TEST(ProgramClockTest, WaitingWithNothingDueBlocksUntilADescriptorWakesIt) {
    Machine machine(ProgramClock());
    CountingPeripheral peripheral;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    peripheral.fd = fds[0];
    machine.Clock().Attach(&peripheral);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        ASSERT_EQ(write(fds[1], "k", 1), 1);
    });
    Nanos start = machine.Now();
    EXPECT_TRUE(machine.Wait(kNever, [&] { return peripheral.woken; }));
    writer.join();
    EXPECT_GE(machine.Now() - start, 40 * kMillisecond) << "the time waited passed on the machine";
    EXPECT_LE(peripheral.services, 3) << "one poll, no spinning";
    machine.Clock().Detach(&peripheral);
    close(fds[0]);
    close(fds[1]);
}

TEST(ProgramClockTest, APeripheralsDeadlineWakesAWaitingMachine) {
    Machine machine(ProgramClock());
    CountingPeripheral peripheral;
    peripheral.deadline = machine.Clock().HostNow() + 30 * kMillisecond;
    machine.Clock().Attach(&peripheral);
    Nanos start = machine.Clock().HostNow();
    EXPECT_TRUE(machine.Wait(kNever, [&] { return peripheral.dues > 0; }));
    EXPECT_GE(machine.Clock().HostNow() - start, 29 * kMillisecond);
    EXPECT_EQ(peripheral.dues, 1);
    EXPECT_LE(peripheral.services, 3);
    machine.Clock().Detach(&peripheral);
}

long VoluntarySwitches() {
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(ProgramClockTest, AStreamOfCharactersWakesTheHostAFewTimesNotOnceForEveryFew) {
    Machine machine(ProgramClock());
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
    machine.PortWrite(0x3FB, 0x80);
    machine.PortWrite(0x3F8, 3);  // 38400 baud: 260 us a character
    machine.PortWrite(0x3FB, 0x03);
    std::string text(960, 'x');  // a quarter of a second
    port.cable.Send(text, machine.Now());
    long before = VoluntarySwitches();
    size_t received = 0;
    while (received < text.size()) {
        if (machine.PortRead(0x3FD) & UartLsrDataReady) {
            machine.PortRead(0x3F8);
            ++received;
        }
        machine.InputCheck();
    }
    EXPECT_LE(VoluntarySwitches() - before, 25) << "about one wake-up in 20 ms";
}

// Stands for a display that takes long to draw, every few milliseconds.
class SlowDisplay : public HostPeripheral {
public:
    explicit SlowDisplay(Machine& machine) : machine_(machine) {}
    Nanos Deadline() const override { return next_; }
    void Due() override {
        ++draws;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        next_ = machine_.Clock().HostNow() + 5 * kMillisecond;
    }
    int draws = 0;

private:
    Machine& machine_;
    Nanos next_ = 0;
};

TEST(ProgramClockTest, AMachineHeldUpByItsHostCatchesUpWithoutLosingACharacter) {
    Machine machine(ProgramClock());
    ScriptedPort port = AddScriptedPort(machine, StandardComPort(1));
    machine.PortWrite(0x3FB, 0x80);
    machine.PortWrite(0x3F8, 96);  // 1200 baud: 8.3 ms a character, less than a draw
    machine.PortWrite(0x3FB, 0x03);
    SlowDisplay display(machine);
    machine.Clock().Attach(&display);
    const std::vector<uint8_t> sent = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (uint8_t byte : sent) port.cable.SendAt(machine.Now(), byte);
    std::vector<uint8_t> received;
    while (received.size() < sent.size()) {
        uint8_t lsr = machine.PortRead(0x3FD);
        ASSERT_EQ(lsr & UartLsrOverrun, 0) << "after " << received.size() << " bytes";
        if (lsr & UartLsrDataReady) received.push_back(machine.PortRead(0x3F8));
        machine.InputCheck();
    }
    EXPECT_EQ(received, sent);
    EXPECT_GT(display.draws, 2);
    machine.Clock().Detach(&display);
}

}  // namespace
}  // namespace vpc
