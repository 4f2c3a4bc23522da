// DOS build: the handler's entry saves every register and hands the body to the common entry in
// start.S, which loads the program's segment and stack and ends with IRET.
#pragma once

#define INTERRUPT_ENTRY_STUB(name, body)                                  \
    __attribute__((naked)) void name() {                                   \
        asm volatile("pushal\n\tmovl %0, %%eax\n\tjmp DosInterruptCommon" \
                     : : "i"(body));                                       \
    }
