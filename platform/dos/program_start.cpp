// The program's start after start.S: the vectors the platform takes for itself, the console, then
// the program body.
#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/interrupt_handler.h"
#include "platform/program.h"
#include "platform/runtime.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

// Ctrl-Break, Ctrl-C and critical errors come to the platform, and go back at the end.
struct TakenVector {
    uint8_t vector;
    InterruptEntry entry;
    FarPointer saved;
};
static TakenVector TakenVectors[] = {
    {0x1B, DosBreakEntry, {0, 0}},
    {0x23, DosBreakEntry, {0, 0}},
    {0x24, DosCriticalErrorEntry, {0, 0}},
};
static bool VectorsTaken;

// The terminate address in the program segment prefix: where DOS goes when the program ends.
static const uint16_t TerminateAddress = 0x0A;
FarPointer DosParentTerminate;

static FarPointer TerminateAddressField() { return MakeFarPointer(ProgramSegment(), TerminateAddress); }

static void TakeVectors() {
    for (TakenVector& taken : TakenVectors) {
        taken.saved = GetInterruptVector(taken.vector);
        SetInterruptVector(taken.vector, InterruptHandlerAddress(taken.entry));
    }
    DosParentTerminate.offset = FarPeekWord(TerminateAddressField(), 0);
    DosParentTerminate.segment = FarPeekWord(TerminateAddressField(), 2);
    FarPointer ours = InterruptHandlerAddress(DosTerminateEntry);
    FarPokeWord(TerminateAddressField(), 0, ours.offset);
    FarPokeWord(TerminateAddressField(), 2, ours.segment);
    VectorsTaken = true;
}

void DosRestoreVectors() {
    if (!VectorsTaken) return;
    for (TakenVector& taken : TakenVectors) SetInterruptVector(taken.vector, taken.saved);
    FarPokeWord(TerminateAddressField(), 0, DosParentTerminate.offset);
    FarPokeWord(TerminateAddressField(), 2, DosParentTerminate.segment);
    VectorsTaken = false;
}

extern "C" [[noreturn]] void DosStartProgram() {
    TakeVectors();
    DosOpenConsole();
    Main();
    TerminateProgram(0);
}
