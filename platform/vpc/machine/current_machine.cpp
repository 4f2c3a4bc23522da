/*
 * Keeps the pointer to the current machine; scopes save and restore it, so they nest and must end
 * in reverse order.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/vpc/machine/machine.h"

namespace vpc {

Machine* installedMachine = nullptr;

void NoMachineInstalled() {
    std::fprintf(stderr, "virtual PC: no machine installed\n");
    std::abort();
}

MachineScope::MachineScope(Machine& machine) : previous_(installedMachine) { installedMachine = &machine; }

MachineScope::~MachineScope() { installedMachine = previous_; }

}  // namespace vpc
