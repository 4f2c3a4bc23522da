// The program's start after start.S: the vectors the platform takes for itself, the console, then
// the program body.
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

static void TakeVectors() {
    for (TakenVector& taken : TakenVectors) {
        taken.saved = GetInterruptVector(taken.vector);
        SetInterruptVector(taken.vector, InterruptHandlerAddress(taken.entry));
    }
    VectorsTaken = true;
}

void DosRestoreVectors() {
    if (!VectorsTaken) return;
    for (TakenVector& taken : TakenVectors) SetInterruptVector(taken.vector, taken.saved);
    VectorsTaken = false;
}

extern "C" [[noreturn]] void DosStartProgram() {
    TakeVectors();
    DosOpenConsole();
    Main();
    TerminateProgram(0);
}
