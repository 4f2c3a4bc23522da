// Run-time services: command line, numbers, waiting, heap, the exit sequence and I/O errors.
#pragma once
#include "platform/types.h"

// The command tail split at bytes of 32 or less, no quoting; beyond the count: empty.
uint8_t ArgumentCount();
ShortString ArgumentText(uint8_t n);

// Leading blanks, optional "+" or "-", decimal digits or "$" and hex digits, signed 32-bit.
// A bad or missing character or an overflow: value 0 and errorPosition its 1-based position;
// else errorPosition 0.
int32_t ParseLongText(const ShortString& text, uint8_t& errorPosition);

// Busy wait.
void WaitMilliseconds(uint16_t milliseconds);

// Heap of at most 65536 bytes; each request uses the next multiple of 8 bytes.
// An allocation that does not fit ends the program with run-time error 203.
uint32_t LargestFreeBlock();
FarPointer AllocateBlock(uint16_t size);
void ReleaseBlock(FarPointer block, uint16_t size);

// The exit chain: a layer saves the hook, installs its own handler, and its handler puts the
// saved value back as its last step, so the latest installed runs first.
typedef void (*ExitHandler)();
extern ExitHandler ExitHandlerHook;

// Ends the program through the exit sequence: handlers, console closed, vectors put back, exit.
[[noreturn]] void TerminateProgram(uint8_t code);

// The run-time error exit: the exit handlers, then "Runtime error NNN at hhhh:hhhh." and the
// code as exit code. Used for heap exhaustion (203) and by CheckIoError.
[[noreturn]] void RaiseRunTimeError(uint8_t code);

// DOS error number of the first failed console or file operation since the last check, else 0.
// While it is set, further console and file operations do nothing.
extern uint16_t PendingIoError;
// After each I/O statement: a pending error becomes the run-time error exit
// ("Runtime error 002 at hhhh:hhhh.") with the error number as exit code.
void CheckIoError();
// The pending error number, which is cleared: for callers that handle failures themselves.
uint16_t TakeIoError();
