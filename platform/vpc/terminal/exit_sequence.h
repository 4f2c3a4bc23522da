// The host's exit sequence: the exit chain, the terminal put back, the machine shut down (the
// cables restore the ttys), the run-time error line, the exit code. The host platform takes no
// interrupt vectors of its own (the break arrives as a signal), so none is put back.
//
// A run-time error's location hhhh:hhhh is the call that raised it (RaiseRunTimeError or
// CheckIoError) as an offset into the program's image, high word first:
// `addr2line -e nimbo 0xhhhhhhhh` names the source line.
#pragma once

namespace vpc {

// True from the start of the exit sequence on.
bool ProgramEnding();

}  // namespace vpc
