// The driver's start-up and its exit handler, which puts the hardware back at every end.
#pragma once
#include "serial/driver/com_ports.h"

// Once, before any other driver operation: status 0, every entry closed, the 8259 mask
// recorded, ComExitHandler installed in the exit chain.
void ComInit();
// Closes every entry, writes back the 8259 mask of start-up and the priority command C7h,
// then hands the exit chain back to the handler ComInit found.
void ComExitHandler();
