// PC hardware and BIOS services on the real machine.
#include "platform/hardware.h"
#include "platform/interrupt_handler.h"
#include "platform/dos/dos_call.h"

uint8_t PortRead(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void PortWrite(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

FarPointer GetInterruptVector(uint8_t vector) {
    DosRegisters registers = DosRegistersFor(0x3500 | vector);
    DosCall(0x21, &registers);
    return MakeFarPointer(registers.es, registers.bx);
}

void SetInterruptVector(uint8_t vector, FarPointer handler) {
    DosRegisters registers = DosRegistersFor(0x2500 | vector);
    registers.ds = handler.segment;
    registers.dx = handler.offset;
    DosCall(0x21, &registers);
}

FarPointer InterruptHandlerAddress(InterruptEntry entry) {
    return MakeFarPointer(ProgramSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry)));
}

void SetVideoMode(uint8_t mode) {
    DosRegisters registers = DosRegistersFor(mode);
    DosCall(0x10, &registers);
}

void BiosPrintScreen() {
    DosRegisters registers = DosRegistersFor(0);
    DosCall(0x05, &registers);
}

FarPointer BiosComTable() { return MakeFarPointer(0x0040, 0x0000); }
