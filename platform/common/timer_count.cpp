#include "platform/common/timer_count.h"

#include "platform/hardware.h"
#include "platform/pc/timer.h"

uint16_t TimerCount() {
    PortWrite(PitControlPort, PitLatchChannel0);
    const uint8_t low = PortRead(PitChannel0Port);
    return static_cast<uint16_t>(low | PortRead(PitChannel0Port) << 8);
}
