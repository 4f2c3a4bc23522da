#include "serial/driver/com_ports.h"

#include "platform/far_memory.h"
#include "platform/hardware.h"

ComPortRecord ComPorts[ComPortCount];
int16_t ComError;
bool ComTestOnOpen = true;
ExitHandler ComSavedExitHandler;
uint8_t ComSavedPicMask;

uint16_t ComBiosBase(uint8_t portNumber) {
    if (portNumber < 1 || portNumber > 8) {
        ComError = ComErrBadPort;
        return 0;
    }
    return FarPeekWord(BiosComTable(), static_cast<uint16_t>(2 * (portNumber - 1)));
}

ComPortRecord* ComOpenEntry(uint8_t index) {
    if (!ComIndexInTable(index)) {
        ComError = ComErrBadPort;
        return nullptr;
    }
    if (!ComPorts[index].IsOpen) {
        ComError = ComErrNotOpen;
        return nullptr;
    }
    return &ComPorts[index];
}

bool ComIrqInUse(uint8_t line) {
    for (uint8_t i = 0; i < ComPortCount; ++i) {
        if (ComPorts[i].IsOpen && ComPorts[i].IrqLine == line) {
            return true;
        }
    }
    return false;
}

uint32_t ComLineDivisor(const ComPortRecord& port) {
    // A zero rate has no divisor; 0 (the slowest the 8250 knows) stands for it.
    const int32_t quotient = port.Baud == 0 ? 0 : UartClockRate / port.Baud;
    const uint32_t divisor = static_cast<uint32_t>(quotient) & 0xFFFF;
    return divisor == 0 ? 65536 : divisor;
}

// Reads between two looks at the timer: about a millisecond on a PC, far less than its half period.
static const uint16_t PassesPerTimerLook = 1024;

static uint16_t TimerCount() {
    PortWrite(PitControlPort, PitLatchChannel0);
    const uint8_t low = PortRead(PitChannel0Port);
    return static_cast<uint16_t>(low | PortRead(PitChannel0Port) << 8);
}

// Half periods of the timer that surely hold two characters: one more than they last, since the
// first may end at once.
static uint16_t HalfPeriodsForTwoCharacters(const ComPortRecord& port) {
    const uint32_t bits = 1u + port.DataBits + (port.Parity != 'N' ? 1u : 0u) + port.StopBits;
    const uint32_t bitTimes = 2 * bits * ComLineDivisor(port);
    return static_cast<uint16_t>((bitTimes + PitHalfPeriodBitTimes - 1) / PitHalfPeriodBitTimes + 1);
}

bool ComAwaitBit(const ComPortRecord& port, uint16_t offset, uint8_t mask) {
    const uint16_t reg = static_cast<uint16_t>(port.BaseAddress + offset);
    const uint16_t needed = HalfPeriodsForTwoCharacters(port);
    uint16_t remaining = ComCountdown;
    uint16_t halfPeriods = 0;
    bool timing = false;
    uint16_t sinceLook = 0;
    uint16_t lastCount = 0;
    for (;;) {
        const bool seen = (PortRead(reg) & mask) != 0;
        if (remaining == 0 && halfPeriods >= needed) {
            return false;
        }
        if (seen) {
            return true;
        }
        if (remaining != 0) {
            --remaining;
        }
        // Timed from the first read that missed the bit; a half period has passed where the
        // timer's count starts again.
        if (!timing) {
            timing = true;
            lastCount = TimerCount();
        } else if (++sinceLook == PassesPerTimerLook) {
            sinceLook = 0;
            const uint16_t count = TimerCount();
            if (count > lastCount && halfPeriods < needed) {
                ++halfPeriods;
            }
            lastCount = count;
        }
    }
}
