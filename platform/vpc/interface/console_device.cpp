// Where console bytes go besides text memory: the bell, and plain lines when the screen is not
// seen.
#include "platform/common/console_platform.h"
#include "platform/vpc/terminal/plain_console.h"
#include "platform/vpc/terminal/terminal_session.h"
#include "platform/runtime.h"

static const uint8_t Bell = 7;
static const uint16_t WriteFault = 101;

void ShowConsoleByte(uint8_t code) {
    if (code == Bell) {
        vpc::RingTerminalBell();
    }
    if (vpc::PlainConsoleOutput() && !vpc::WritePlainConsoleByte(code)) {
        PendingIoError = WriteFault;
    }
}
