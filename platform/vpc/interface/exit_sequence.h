// The host's exit sequence: the exit chain, the terminal put back, the machine shut down (the
// cables restore the ttys), the run-time error line, the exit code. The host platform takes no
// interrupt vectors of its own (the break arrives as a signal), so none is put back.
//
// A run-time error's location hhhh:hhhh is the call that raised it (RaiseRunTimeError or
// CheckIoError) as an offset into the program's image, high word first:
// `addr2line -e nimbo 0xhhhhhhhh` names the source line.
#pragma once
#include <cstdint>

namespace vpc {

// The exit sequence with `code`; `errorAt` is the return address of the call that raised a
// run-time error, or null for a plain end.
[[noreturn]] void EndProgram(uint8_t code, const void* errorAt);

// True from the start of the exit sequence on.
bool ProgramEnding();

}  // namespace vpc
