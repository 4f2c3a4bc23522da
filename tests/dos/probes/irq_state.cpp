// Reports what a program must put back: the 8259 mask and the vectors of IRQ 3 and IRQ 4.
#include "platform/hardware.h"
#include "platform/program.h"
#include "probe_text.h"

static void WriteVector(uint8_t vector) {
    FarPointer handler = GetInterruptVector(vector);
    WriteConsoleText(" VECTOR");
    WriteHexByte(vector);
    WriteConsoleChar(' ');
    WriteHexWord(handler.segment);
    WriteConsoleChar(':');
    WriteHexWord(handler.offset);
}

void Main() {
    WriteConsoleText("MASK ");
    WriteHexByte(PortRead(0x21));
    WriteVector(0x0B);
    WriteVector(0x0C);
    EndConsoleLine();
}
