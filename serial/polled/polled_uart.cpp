#include "serial/polled/polled_uart.h"

#include "platform/console.h"
#include "platform/hardware.h"
#include "platform/runtime.h"

uint16_t PolledPortBase;

// LSR reads a send may spend waiting for the holding register: about three character times at
// the programmed rate, one read taking an ISA bus cycle (about 1 us).
static uint32_t SendPatience;

// Fixed addresses, not the BIOS table: ports 5 to 8 are on add-in boards the BIOS does not list.
static const uint16_t PortBases[8] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x4220, 0x4228, 0x5220, 0x5228};

static const uint16_t DataRegister = 0;    // RBR / THR, DLL with the latch open
static const uint16_t InterruptEnable = 1; // IER, DLM with the latch open
static const uint16_t LineControl = 3;
static const uint16_t ModemControl = 4;
static const uint16_t LineStatus = 5;

static const uint8_t LineEightNoneOne = 0x03;
static const uint8_t DivisorLatchAccess = 0x80;
static const uint8_t DtrAndRts = 0x03;
static const uint8_t DataReady = 0x01;
static const uint8_t HoldingRegisterEmpty = 0x20;

// Three 10-bit characters at 115200 / divisor baud, in microseconds: divisor * 30e6 / 115200.
// The 8250 takes a divisor of 0 as 65536.
static uint32_t CharacterTimesInReads(uint16_t divisor) {
    uint32_t latch = divisor == 0 ? 65536UL : divisor;
    return latch * 3125UL / 12UL;
}

static bool FailOpen() {
    WriteConsoleText("Some error....");
    EndConsoleLine();
    CheckIoError();
    return false;
}

bool PolledOpen(uint16_t port, int32_t baud) {
    if (port < 1 || port > 8 || baud == 0) {
        return FailOpen();
    }
    PolledPortBase = PortBases[port - 1];
    uint16_t divisor = static_cast<uint16_t>(115200 / baud);
    SendPatience = CharacterTimesInReads(divisor);

    // Dropping DTR and RTS for a moment resets devices that watch them.
    PortWrite(PolledPortBase + ModemControl, 0x00);
    WaitMilliseconds(50);
    PortWrite(PolledPortBase + ModemControl, DtrAndRts);
    PortWrite(PolledPortBase + LineControl, DivisorLatchAccess | LineEightNoneOne);
    PortWrite(PolledPortBase + DataRegister, static_cast<uint8_t>(divisor & 0xFF));
    PortWrite(PolledPortBase + InterruptEnable, static_cast<uint8_t>(divisor >> 8));
    PortWrite(PolledPortBase + LineControl, LineEightNoneOne);
    PortWrite(PolledPortBase + InterruptEnable, 0x00);
    PortWrite(PolledPortBase + ModemControl, DtrAndRts);

    // An absent UART reads back FFh and passes: only DTR and RTS are looked at.
    if ((PortRead(PolledPortBase + ModemControl) & DtrAndRts) != DtrAndRts) {
        return FailOpen();
    }
    return true;
}

bool PolledReceive(uint8_t& value) {
    if (PortRead(PolledPortBase + LineStatus) & DataReady) {
        value = PortRead(PolledPortBase + DataRegister);
        return true;
    }
    value = 0;
    return false;
}

// A byte finding the holding register full waits for the byte before it to move on: a paste or
// the 0x03 that ends a reception would otherwise lose all but the first. A transmitter that
// never empties costs a few character times, not the program.
bool PolledSend(uint8_t value) {
    uint32_t remaining = SendPatience;
    while ((PortRead(PolledPortBase + LineStatus) & HoldingRegisterEmpty) == 0) {
        if (remaining == 0) {
            return false;
        }
        --remaining;
    }
    PortWrite(PolledPortBase + DataRegister, value);
    return true;
}
