#include <cstdio>
#include <cstdlib>

#include "platform/vpc/machine/machine.h"

namespace vpc {

namespace {
Machine* current = nullptr;
}

Machine& CurrentMachine() {
    if (!current) {
        std::fprintf(stderr, "virtual PC: no machine installed\n");
        std::abort();
    }
    return *current;
}

bool HasCurrentMachine() { return current != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(current) { current = &machine; }

MachineScope::~MachineScope() { current = previous_; }

}  // namespace vpc
