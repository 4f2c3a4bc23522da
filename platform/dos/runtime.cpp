// Run-time services of the DOS program: command tail, waiting, the exit sequence.
#include "platform/runtime.h"
#include "platform/pc/screens.h"
#include "platform/pc/timer.h"
#include "platform/far_memory.h"
#include "platform/common/command_tail.h"
#include "platform/common/exit_chain.h"
#include "platform/common/run_time_error_text.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

// The command tail in the program segment prefix: a length byte at 80h, then the text. In a .COM
// program the data segment is the prefix's own.
static const char* TailText() { return reinterpret_cast<const char*>(static_cast<uintptr_t>(0x81)); }
static uint16_t TailLength() {
    uint8_t length = FarPeekByte(MakeFarPointer(ProgramSegment(), 0x80), 0);
    return length > 127 ? 127 : length;
}

uint8_t ArgumentCount() { return CountTailArguments(TailText(), TailLength()); }
ShortString ArgumentText(uint8_t n) { return TailArgument(TailText(), TailLength(), n); }

static const FarPointer TimerTicks = {BiosTickCountOffset, BiosDataSegment};

// The BIOS wait (INT 15h, 86h) where it exists, else the timer tick, rounded up.
void WaitMilliseconds(uint16_t milliseconds) {
    uint32_t microseconds = static_cast<uint32_t>(milliseconds) * 1000;
    DosRegisters registers = DosRegistersFor(0x8600);
    registers.cx = static_cast<uint16_t>(microseconds >> 16);
    registers.dx = static_cast<uint16_t>(microseconds);
    DosCall(0x15, &registers);
    if (!(registers.flags & DosCarryFlag)) return;
    uint16_t ticks = static_cast<uint16_t>(milliseconds / 55 + 2);
    uint16_t previous = FarPeekWord(TimerTicks, 0);
    while (ticks > 0) {
        uint16_t now = FarPeekWord(TimerTicks, 0);
        if (now != previous) {
            previous = now;
            --ticks;
        }
    }
}

[[noreturn]] static void ExitToDos(uint8_t code) {
    DosRegisters registers = DosRegistersFor(static_cast<uint16_t>(0x4C00 | code));
    DosCall(0x21, &registers);
    for (;;) {}
}

static bool Ending;

// What every ending shares: the exit chain, then the console and the vectors put back. An end
// called from inside a handler leaves the rest of the chain alone.
static void EndProgram() {
    if (!Ending) {
        Ending = true;
        RunExitChain();
    }
    DosCloseConsole();
    DosRestoreVectors();
}

extern "C" void DosEndAfterDosTerminated() { EndProgram(); }

void TerminateProgram(uint8_t code) {
    EndProgram();
    ExitToDos(code);
}

[[noreturn]] static void RunTimeErrorAt(uint8_t code, uint16_t offset) {
    EndProgram();
    ShortString message = RunTimeErrorText(code, ProgramSegment(), offset);
    DosWriteStandardOutput(message.text, message.length);
    ExitToDos(code);
}

static uint16_t CallerOffset(void* returnAddress) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(returnAddress));
}

// The location is the return address of the call that raised the error.
void RaiseRunTimeError(uint8_t code) { RunTimeErrorAt(code, CallerOffset(__builtin_return_address(0))); }

void CheckIoError() {
    if (PendingIoError == 0) return;
    RunTimeErrorAt(static_cast<uint8_t>(TakeIoError()), CallerOffset(__builtin_return_address(0)));
}
