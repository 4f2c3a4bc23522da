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

install:
    movw $0x3509, %ax
    int $0x21
    movw %bx, previous_handler
    movw %es, previous_handler + 2
    movw $0x2509, %ax
    movw $keyboard_handler, %dx
    int $0x21
    movw $install + 15, %dx          // keep the prefix and the handler
    shrw $4, %dx
    movw $0x3100, %ax
    int $0x21
