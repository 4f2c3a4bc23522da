// The run time on the virtual PC: the command line, waiting in the machine's time (delivering
// interrupts all the while), and the ways out through the exit sequence.
#include "platform/runtime.h"

#include <string>

#include "platform/common/command_tail.h"
#include "platform/vpc/interface/command_line.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/interface/exit_sequence.h"
#include "platform/vpc/interface/signals.h"

namespace vpc {
namespace {

std::string tail;

uint16_t TailLength() { return static_cast<uint16_t>(tail.size() > 0xFFFF ? 0xFFFF : tail.size()); }

}  // namespace

void SetCommandLine(int argc, char** argv) {
    tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
}

}  // namespace vpc

uint8_t ArgumentCount() { return CountTailArguments(vpc::tail.data(), vpc::TailLength()); }

ShortString ArgumentText(uint8_t n) {
    return TailArgument(vpc::tail.data(), vpc::TailLength(), n);
}

void WaitMilliseconds(uint16_t milliseconds) {
    vpc::Machine& machine = vpc::CurrentMachine();
    vpc::Nanos deadline = machine.Now() + milliseconds * vpc::kMillisecond;
    while (machine.Now() < deadline) {
        machine.Wait(deadline, vpc::TerminationPending);
        vpc::ActOnTermination();
    }
}

void TerminateProgram(uint8_t code) { vpc::EndProgram(code, nullptr); }

__attribute__((noinline)) void RaiseRunTimeError(uint8_t code) {
    vpc::EndProgram(code, __builtin_return_address(0));
}

__attribute__((noinline)) void CheckIoError() {
    if (PendingIoError != 0) {
        vpc::EndProgram(static_cast<uint8_t>(PendingIoError), __builtin_return_address(0));
    }
}
