// ABORTKEY.COM: stays resident and makes F12 end the running program through DOS (exit code
// 7), as DOS ends a program itself when a critical error is answered "abort" or a Ctrl-C is
// acted on: the program's own exit sequence never runs, only its terminate address.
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
    lcall *%cs:previous_handler      // the BIOS takes the key and ends the interrupt
    cmpb $0x58, %al                  // F12 pressed
    jne 1f
    sti
    movw $0x4c07, %ax
    int $0x21
1:  popw %ax
    iret

#include "resident_keyboard_hook.inc"
