#include "platform/vpc/interface/exit_sequence.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/common/exit_chain.h"
#include "platform/common/run_time_error_text.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/terminal_session.h"
#include "platform/runtime.h"

namespace vpc {
namespace {

bool ending = false;

struct Location {
    uint16_t segment;
    uint16_t offset;
};

// One byte back from the return address, inside the call itself: a call that never returns may
// be the last instruction of its function, so the return address may already be the next one's.
Location LocationOf(const void* returnAddress) {
    uintptr_t offset = reinterpret_cast<uintptr_t>(returnAddress) - 1;
    Dl_info info;
    if (dladdr(returnAddress, &info) != 0 && info.dli_fbase != nullptr) {
        offset -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    return Location{static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset)};
}

void WriteAll(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

}  // namespace

[[noreturn]] void EndProgram(uint8_t code, const void* errorAt) {
    ending = true;
    RunExitChain();
    CloseTerminal();
    if (HasCurrentMachine()) {
        CurrentMachine().Shutdown();
    }
    std::fflush(stdout);
    if (errorAt != nullptr) {
        Location location = LocationOf(errorAt);
        ShortString text = RunTimeErrorText(code, location.segment, location.offset);
        WriteAll(text.text, text.length);
    }
    std::exit(code);
}

bool ProgramEnding() { return ending; }

}  // namespace vpc
