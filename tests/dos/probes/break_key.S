// BREAKKEY.COM: stays resident and makes Ctrl-Scroll Lock a Ctrl-Break, calling INT 1Bh as a
// PC BIOS does for that key, for an emulator whose keyboard BIOS does not.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    jmp install

previous_handler:
    .word 0, 0

keyboard_handler:
    pushw %ax
    inb $0x60, %al
    pushfw
    lcall *%cs:previous_handler
    cmpb $0x46, %al                  // Scroll Lock pressed...
    jne 1f
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    testb $0x04, 0x17                // ...with Ctrl held
    popw %ds
    jz 1f
    int $0x1b
1:  popw %ax
    iret

#include "resident_keyboard_hook.inc"
