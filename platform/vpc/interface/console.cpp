// The console's keyboard side: the type-ahead buffer, read at platform-call boundaries.
#include "platform/common/console_platform.h"
#include "platform/console.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/signals.h"

namespace {

bool CodeWaiting() {
    vpc::Keyboard* keyboard = vpc::CurrentKeyboard();
    return keyboard != nullptr && keyboard->HasCode();
}

}  // namespace

bool IsKeyWaiting() {
    PlatformCheckpoint();
    vpc::CurrentMachine().Boundary();
    return CodeWaiting();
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
