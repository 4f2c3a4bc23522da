// Reports COM1's IIR and LSR ("IIR xx LSR yy": FIFOs on, a byte waiting), reading nothing away;
// with an argument it first writes FCR C7h (FIFOs on, emptied, trigger at 14), as a program
// before NIMBO may leave a 16550A.
#include "platform/hardware.h"
#include "platform/pc/com_ports.h"
#include "platform/pc/uart.h"
#include "platform/program.h"
#include "platform/runtime.h"
#include "probe_text.h"

void Main() {
    if (ArgumentCount() > 0) PortWrite(Com1Base + UartFcr, UartFcrCommonSetting);
    WriteConsoleText("IIR ");
    WriteHexByte(PortRead(Com1Base + UartIir));
    WriteConsoleText(" LSR ");
    WriteHexByte(PortRead(Com1Base + UartLsr));
    EndConsoleLine();
}
