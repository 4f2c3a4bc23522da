// Waiting in the virtual PC's time, delivering interrupts all the while.
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/signals.h"
#include "platform/runtime.h"

void WaitMilliseconds(uint16_t milliseconds) {
    vpc::Machine& machine = vpc::CurrentMachine();
    vpc::Nanos deadline = machine.Now() + milliseconds * vpc::kMillisecond;
    while (machine.Now() < deadline) {
        machine.Wait(deadline, vpc::TerminationPending);
        vpc::ActOnTermination();
    }
}
