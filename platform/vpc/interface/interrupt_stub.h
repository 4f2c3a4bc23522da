// Host build: an interrupt handler is a plain function that the virtual PC calls with the
// interrupt flag clear; the flag is restored when it returns, as an interrupt return would.
#pragma once

#define INTERRUPT_ENTRY_STUB(name, body) \
    void name() { body(); }
