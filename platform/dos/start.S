// Start-up of a .COM program and the few entries that must be plain assembly.
    .code16gcc

    .section .startup, "ax"
    .globl _start
_start:
    cld
    // The program keeps one 64 KiB segment: refuse to run in less.
    movw 2, %ax                      // PSP:0002, first segment past the program's memory
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jb no_memory
    movzwl %sp, %esp                 // the code uses ESP; its upper half must be zero
    // Give the rest back to DOS, so that far memory can come from its allocator.
    movw $0x4a00, %ax
    movw $0x1000, %bx
    int $0x21
    // All globals start at zero.
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorb %al, %al
    rep stosb
    movl $__init_array_start, %esi
run_constructors:
    cmpl $__init_array_end, %esi
    jae start_program
    pushl %esi
    calll *(%esi)
    popl %esi
    addl $4, %esi
    jmp run_constructors
start_program:
    calll DosStartProgram            // does not return
no_memory:
    movw $no_memory_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4cff, %ax
    int $0x21
no_memory_text:
    .ascii "Not enough memory.\r\n$"

    .text

// Ctrl-Break (INT 1Bh) and DOS's Ctrl-C (INT 23h): only note it; the console acts on it at the
// next key read or console write, where the program can end cleanly.
    .globl DosBreakEntry
DosBreakEntry:
    movb $1, %cs:BreakRequested
    iretw

// Critical error (INT 24h): no prompt; the failing call returns "fail" and the code is kept.
    .globl DosCriticalErrorEntry
DosCriticalErrorEntry:
    movw %di, %cs:DosCriticalErrorCode
    movb $1, %cs:DosCriticalErrorPending
    movb $3, %al
    iretw

// DOS ending the program itself (a critical error it turned into "abort", a Ctrl-C it acted on,
// any end the program did not ask for) comes here, the terminate address in the program's
// prefix, on the parent's stack and with the parent's prefix current: the exit chain still puts
// back what the program changed, then DOS goes on to the parent.
    .globl DosTerminateEntry
DosTerminateEntry:
    movw %ss, %cs:DosParentSs
    movw %sp, %cs:DosParentSp
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $DosTerminateStackTop, %esp
    cld
    calll DosEndAfterDosTerminated
    movw %cs:DosParentSs, %ss
    movw %cs:DosParentSp, %sp
    ljmpw *%cs:DosParentTerminate

// Common part of every hardware interrupt stub: the stub has done PUSHAD and put the body's
// address in EAX. Every register is kept; the body runs on the program's segment and, unless the
// interrupt came while the program's interrupt stack was already in use, on that stack.
    .globl DosInterruptCommon
DosInterruptCommon:
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %cs, %bx
    movw %bx, %ds
    movw %bx, %es
    cld
    incw DosInterruptDepth
    cmpw $1, DosInterruptDepth
    jne 1f
    movw %ss, DosInterruptedSs
    movl %esp, DosInterruptedEsp
    movw %bx, %ss
    movl $DosInterruptStackTop, %esp
    calll *%eax
    movw DosInterruptedSs, %ss
    movl DosInterruptedEsp, %esp
    jmp 2f
1:  calll *%eax
2:  decw DosInterruptDepth
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    iretw

// DosCall(vector, registers): a software interrupt with the registers of DosRegisters loaded
// and read back (flags too). Every other register is kept.
    .globl DosCall
DosCall:
    pushal
    pushw %ds
    pushw %es
    movb 40(%esp), %al               // vector: above 36 bytes pushed and the return address
    movb %al, 1f+1
    jmp 0f                           // the patched instruction is not in the prefetch queue
0:  movl 44(%esp), %esi
    pushl %esi
    movw 0(%esi), %ax
    movw 2(%esi), %bx
    movw 4(%esi), %cx
    movw 6(%esi), %dx
    movw 10(%esi), %di
    movw 12(%esi), %bp
    movw 16(%esi), %es
    pushw 14(%esi)
    movw 8(%esi), %si
    popw %ds
1:  int $0x00
    movzwl %sp, %esp                 // a BIOS may leave the upper half of ESP changed
    pushfw
    pushw %ds
    pushw %si
    movw %cs, %si
    movw %si, %ds
    movl 6(%esp), %esi
    movw %ax, 0(%esi)
    movw %bx, 2(%esi)
    movw %cx, 4(%esi)
    movw %dx, 6(%esi)
    popw 8(%esi)
    movw %di, 10(%esi)
    movw %bp, 12(%esi)
    popw 14(%esi)
    movw %es, 16(%esi)
    popw 18(%esi)
    addl $4, %esp
    popw %es
    popw %ds
    popal
    retl

    .bss
    .balign 4
DosInterruptedEsp:  .skip 4
DosInterruptedSs:   .skip 2
DosInterruptDepth:  .skip 2
DosParentSs:        .skip 2
DosParentSp:        .skip 2
    .globl DosCriticalErrorPending, DosCriticalErrorCode
DosCriticalErrorPending:  .skip 1
DosCriticalErrorCode:     .skip 2
    .balign 16
DosInterruptStack:  .skip 1024
DosInterruptStackTop:
    .balign 16
DosTerminateStack:  .skip 1024
DosTerminateStackTop:
