#include "serial/polled/polled_uart.h"

#include "platform/common/timer_count.h"
#include "platform/hardware.h"
#include "platform/pc/com_ports.h"
#include "platform/pc/timer.h"
#include "platform/pc/uart.h"
#include "platform/runtime.h"

uint16_t PolledPortBase;

// How long a send may wait for the holding register: three character times at the programmed
// rate, in timer clocks, so that it lasts as long on a fast PC as on a slow one.
static uint32_t SendPatience;

static const uint8_t DtrAndRts = UartMcrDtr | UartMcrRts;

// Timer clocks that three 10-bit characters last per unit of the divisor, in hundredths (30 bit
// times of 1 / 115200 s: 310.72 clocks), so that divisor 65536 still fits 32 bits.
static const uint32_t ThreeCharactersClockHundredths =
    30UL * PitInputHz * 100UL / static_cast<uint32_t>(UartClockRate);

// The 8250 takes a divisor of 0 as 65536.
static uint32_t ThreeCharacterTimes(uint16_t divisor) {
    uint32_t latch = divisor == 0 ? 65536UL : divisor;
    return latch * ThreeCharactersClockHundredths / 100UL;
}

// Fixed addresses, not the BIOS table: ports 5 to 8 are on add-in boards the BIOS does not list.
static uint16_t PortBase(uint16_t port) {
    return port <= StandardComPortCount ? StandardComBases[port - 1]
                                        : AddInComBases[port - StandardComPortCount - 1];
}

// Bytes from before the opening are not the session's: a 16450 holds one, a 16550A whose FIFOs a
// program before left on up to a FIFO of them. The FIFOs stay as found.
static void DiscardWaitingBytes() {
    for (uint8_t n = 0; n <= UartFifoDepth; ++n) {
        if ((PortRead(PolledPortBase + UartLsr) & UartLsrDataReady) == 0) {
            return;
        }
        PortRead(PolledPortBase + UartData);
    }
}

bool PolledOpen(uint16_t port, int32_t baud) {
    if (port < 1 || port > 8 || baud == 0) {
        return false;
    }
    PolledPortBase = PortBase(port);
    uint16_t divisor = static_cast<uint16_t>(UartClockRate / baud);
    SendPatience = ThreeCharacterTimes(divisor);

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
    if (modemControl == 0xFF || (modemControl & DtrAndRts) != DtrAndRts) {
        return false;
    }
    DiscardWaitingBytes();
    return true;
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
// never empties costs a few character times, not the program. The timer is looked at on every
// pass, far more often than its half period.
bool PolledSend(uint8_t value) {
    uint32_t remaining = SendPatience;
    uint16_t last = 0;
    bool timing = false;
    while ((PortRead(PolledPortBase + UartLsr) & UartLsrTransmitEmpty) == 0) {
        uint16_t now = TimerCount();
        uint16_t passed = timing ? TimerClocksBetween(last, now) : 0;
        if (passed >= remaining) {
            return false;
        }
        remaining -= passed;
        last = now;
        timing = true;
    }
    PortWrite(PolledPortBase + UartData, value);
    return true;
}
