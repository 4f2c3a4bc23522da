// Signals as the PC would see them: SIGINT and SIGQUIT are Ctrl-Break; SIGTERM and SIGHUP end
// the program through the exit sequence with exit code 128 + the signal (143, 129).
#pragma once
#include <functional>

#include "platform/vpc/machine/machine.h"

namespace vpc {

// Before the terminal is opened, so that ncurses keeps its hands off these signals. A signal
// also wakes the machine from an idle sleep.
void InstallSignalHandling(Machine& machine);

// Once ncurses has its own handler for SIGWINCH: a resize also wakes the machine, which then
// calls `onResize`.
void WakeOnResize(std::function<void()> onResize);

bool TerminationPending();
bool SignalPending();  // a termination or a break
// Ends the program for a pending termination signal; returns otherwise.
void ActOnTermination();

}  // namespace vpc
