// The console on the virtual PC: keys from the type-ahead buffer, read at platform-call
// boundaries; and where console bytes go besides text memory: the bell, and plain lines when
// the screen is not seen.
#include "platform/common/console_platform.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/vpc/interface/signals.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/plain_console.h"
#include "platform/vpc/terminal/terminal_session.h"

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

namespace {

bool CodeIn(const vpc::Keyboard* keyboard) { return keyboard != nullptr && keyboard->HasCode(); }

bool CodeWaiting() { return CodeIn(vpc::CurrentKeyboard()); }

}  // namespace

// The program's loops ask this while they wait for a key or a byte: with no key there, the
// machine may find that the program waits, and wait for its next event.
bool IsKeyWaiting() {
    PlatformCheckpoint();
    vpc::Machine& machine = vpc::CurrentMachine();
    const vpc::Keyboard* keyboard = vpc::CurrentKeyboard();
    if (CodeIn(keyboard)) {
        machine.Boundary();
    } else {
        machine.InputCheck();
    }
    return CodeIn(keyboard);
}

uint8_t ReadKeyCode() {
    PlatformCheckpoint();
    vpc::Machine& machine = vpc::CurrentMachine();
    while (!CodeWaiting()) {
        machine.Wait(vpc::kNever, [] { return CodeWaiting() || vpc::SignalPending(); });
        PlatformCheckpoint();
    }
    uint8_t code = vpc::CurrentKeyboard()->TakeCode();
    machine.Boundary(true);
    return code;
}
