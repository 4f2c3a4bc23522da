// Software interrupts into the BIOS and DOS with a full register set.
#pragma once
#include <stdint.h>

struct DosRegisters {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};

const uint16_t DosCarryFlag = 0x0001;
const uint16_t DosZeroFlag = 0x0040;

// DS and ES start as the program's own segment unless the caller sets them.
extern "C" void DosCall(uint8_t vector, DosRegisters* registers);

inline uint16_t ProgramSegment() {
    uint16_t segment;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

inline DosRegisters DosRegistersFor(uint16_t ax) {
    DosRegisters registers = {};
    registers.ax = ax;
    registers.ds = ProgramSegment();
    registers.es = registers.ds;
    return registers;
}

// Set by the assembly entries in start.S.
extern "C" volatile uint8_t DosCriticalErrorPending;
extern "C" volatile uint16_t DosCriticalErrorCode;
extern "C" void DosBreakEntry();
extern "C" void DosCriticalErrorEntry();
