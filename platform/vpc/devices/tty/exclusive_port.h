// A serial port opened for this program alone, as serial tools agree to share one: the UUCP lock
// files first, then flock and the tty's exclusive mode for programs that take neither. Refused
// before anything is changed, so that a port in use is left to its user.
#pragma once
#include <string>

#include "platform/vpc/devices/tty/tty_line.h"
#include "platform/vpc/devices/tty/uucp_lock.h"

namespace vpc {

// The tty at `path`, raw and this program's with its lock files in `lock` and its settings as
// they were in `saved`; -1 with `reason` for one another program holds (naming its pid where a
// lock file does), one that is no terminal, or the program's own terminal.
int OpenExclusivePort(const std::string& path, SavedTty& saved, UucpLock& lock,
                      std::string& reason);

// Gives the port back: its settings as they were, the tty's exclusive mode off and the lock files
// removed; flock goes with the descriptor.
void ReleaseExclusivePort(int fd, const SavedTty& saved, UucpLock& lock);

}  // namespace vpc
