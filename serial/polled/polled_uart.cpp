#include "serial/polled/polled_uart.h"

#include "platform/hardware.h"
#include "platform/pc/com_ports.h"
#include "platform/pc/uart.h"
#include "platform/runtime.h"

uint16_t PolledPortBase;

// LSR reads a send may spend waiting for the holding register: about three character times at
// the programmed rate, one read taking an ISA bus cycle (about 1 us).
static uint32_t SendPatience;

static const uint8_t DtrAndRts = UartMcrDtr | UartMcrRts;

// Three 10-bit characters at UartClockRate / divisor baud, in microseconds: divisor * 30e6 /
// 115200. The 8250 takes a divisor of 0 as 65536.
static uint32_t CharacterTimesInReads(uint16_t divisor) {
    uint32_t latch = divisor == 0 ? 65536UL : divisor;
    return latch * 3125UL / 12UL;
}

// Fixed addresses, not the BIOS table: ports 5 to 8 are on add-in boards the BIOS does not list.
static uint16_t PortBase(uint16_t port) {
    return port <= StandardComPortCount ? StandardComBases[port - 1]
                                        : AddInComBases[port - StandardComPortCount - 1];
}

bool PolledOpen(uint16_t port, int32_t baud) {
    if (port < 1 || port > 8 || baud == 0) {
        return false;
    }
    PolledPortBase = PortBase(port);
    uint16_t divisor = static_cast<uint16_t>(UartClockRate / baud);
    SendPatience = CharacterTimesInReads(divisor);

    // Dropping DTR and RTS for a moment resets devices that watch them.
    PortWrite(PolledPortBase + UartMcr, 0x00);
    WaitMilliseconds(50);
    PortWrite(PolledPortBase + UartMcr, DtrAndRts);
    PortWrite(PolledPortBase + UartLcr, UartLcrDivisorLatch | UartLcrEightNoneOne);
    PortWrite(PolledPortBase + UartData, static_cast<uint8_t>(divisor & 0xFF));
    PortWrite(PolledPortBase + UartIer, static_cast<uint8_t>(divisor >> 8));
    PortWrite(PolledPortBase + UartLcr, UartLcrEightNoneOne);
    PortWrite(PolledPortBase + UartIer, 0x00);
    PortWrite(PolledPortBase + UartMcr, DtrAndRts);

    // An address where no UART answers reads FFh; a UART's MCR reads its top three bits as 0.
    uint8_t modemControl = PortRead(PolledPortBase + UartMcr);
    return modemControl != 0xFF && (modemControl & DtrAndRts) == DtrAndRts;
}

bool PolledReceive(uint8_t& value) {
    if (PortRead(PolledPortBase + UartLsr) & UartLsrDataReady) {
        value = PortRead(PolledPortBase + UartData);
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
    while ((PortRead(PolledPortBase + UartLsr) & UartLsrTransmitEmpty) == 0) {
        if (remaining == 0) {
            return false;
        }
        --remaining;
    }
    PortWrite(PolledPortBase + UartData, value);
    return true;
}
