// Signals as the PC would see them: SIGINT and SIGQUIT are Ctrl-Break; SIGTERM and SIGHUP end
// the program through the exit sequence with exit code 128 + the signal (143, 129).
#pragma once
#include "platform/vpc/machine/machine.h"

namespace vpc {

// Before the terminal is opened, so that ncurses keeps its hands off these signals. A signal
// also wakes the machine from an idle sleep.
void InstallSignalHandling(Machine& machine);

bool TerminationPending();
bool SignalPending();  // a termination or a break
// Ends the program for a pending termination signal; returns otherwise.
void ActOnTermination();

}  // namespace vpc
