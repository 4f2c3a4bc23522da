// The driver's start-up and its exit handler on every way the program ends.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/common/break_request.h"
#include "platform/vpc/interface/signals.h"
#include "tests/serial/driver/driver_fixture.h"

namespace driver_test {
namespace {

class ComStartTest : public DriverTest {
protected:
    vpc::ScriptedPort com1 = AddCom1();
    vpc::ScriptedPort com2 = AddPort(2, Uart(kCom2, 3));
};

void EarlierHandler() {}

TEST_F(ComStartTest, InitRecordsTheMaskClosesEveryEntryAndJoinsTheExitChain) {
    ComError = ComErrLoopbackIrq;
    for (ComPortRecord& port : ComPorts) port.IsOpen = true;
    ExitHandlerHook = EarlierHandler;
    machine.PortWrite(kPicMask, 0x9A);

    ComInit();
    EXPECT_EQ(ComError, ComOk);
    for (const ComPortRecord& port : ComPorts) EXPECT_FALSE(port.IsOpen);
    EXPECT_EQ(ExitHandlerHook, &ComExitHandler);
    EXPECT_EQ(ComSavedExitHandler, &EarlierHandler);
    EXPECT_EQ(ComSavedPicMask, 0x9A);
}

TEST_F(ComStartTest, ExitHandlerPutsBackPortsAndTheWholeMask) {
    ExitHandlerHook = EarlierHandler;
    const uint8_t startMask = PicMask();
    const uint32_t vector3 = machine.Cpu().Vector(0x0B);
    const uint32_t vector4 = machine.Cpu().Vector(0x0C);
    ComInit();
    ASSERT_TRUE(OpenInterruptDriven(0, kCom1, 4, 65534));
    ASSERT_TRUE(ComOpen(1, kCom2, ComNoIrq, 9600, 'N', 8, 1, 0, false));
    machine.PortWrite(kPicMask, 0x00);  // every line unmasked by someone else meanwhile

    Trace trace = Traced([] { ComExitHandler(); });
    for (const ComPortRecord& port : ComPorts) EXPECT_FALSE(port.IsOpen);
    EXPECT_EQ(ComError, ComErrNotOpen) << "the closed entries on the way";
    // After the entries' closings, the whole mask and the priority, with interrupts held off.
    const Trace ending = {Cli(), Out(kPicMask, startMask), Out(kPicCommand, 0xC7), Sti()};
    ASSERT_GE(trace.size(), ending.size());
    EXPECT_EQ(Trace(trace.end() - ending.size(), trace.end()), ending);
    EXPECT_EQ(PicMask(), startMask);
    EXPECT_EQ(machine.Cpu().Vector(0x0C), vector4);
    EXPECT_EQ(machine.Cpu().Vector(0x0B), vector3);
    EXPECT_EQ(ExitHandlerHook, &EarlierHandler);
    EXPECT_TRUE(machine.Cpu().InterruptFlag());
}

// Every end of the program: the handler installed before the driver runs after it and says
// whether it found the hardware put back.
uint8_t StartMask;
vpc::Machine* EndingMachine;

void ReportWhatTheDriverLeft() {
    bool closed = true;
    for (const ComPortRecord& port : ComPorts) closed = closed && !port.IsOpen;
    const std::vector<IoAccess>& trace = EndingMachine->Trace().Accesses();
    const Trace ending = {Out(kPicCommand, 0xC7), Sti()};
    const bool priority =
        trace.size() >= ending.size() && Trace(trace.end() - ending.size(), trace.end()) == ending;
    const bool mask = EndingMachine->Pic().Imr() == StartMask;
    const bool vector = EndingMachine->Cpu().Vector(0x0C) != vpc::AddressOfHandler(ComIsr0);
    fprintf(stderr, "%s\n", closed && priority && mask && vector ? "put back" : "left changed");
}

class ComExitTest : public ComStartTest {
protected:
    void StartAndOpen() {
        EndingMachine = &machine;
        StartMask = PicMask();
        ExitHandlerHook = ReportWhatTheDriverLeft;
        ComInit();
        if (!OpenInterruptDriven(0, kCom1, 4, 65534)) _exit(99);
        machine.PortWrite(kPicMask, 0x00);
        machine.Trace().Start();
    }
};

TEST_F(ComExitTest, EveryEndingRunsTheExitHandler) {
    EXPECT_EXIT({ StartAndOpen(); TerminateProgram(0); }, ::testing::ExitedWithCode(0), "put back");
    EXPECT_EXIT({ StartAndOpen(); RaiseRunTimeError(2); }, ::testing::ExitedWithCode(2),
                "put back");
    EXPECT_EXIT(
        {
            StartAndOpen();
            BreakRequested = 1;
            HandleBreakRequest();
        },
        ::testing::ExitedWithCode(255), "put back");
    EXPECT_EXIT(
        {
            StartAndOpen();
            vpc::InstallSignalHandling(machine);
            raise(SIGTERM);
            vpc::ActOnTermination();
        },
        ::testing::ExitedWithCode(143), "put back");
}

}  // namespace
}  // namespace driver_test
