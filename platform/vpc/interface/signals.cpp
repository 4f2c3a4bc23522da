#include "platform/vpc/interface/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/common/break_request.h"
#include "platform/common/console_platform.h"
#include "platform/vpc/interface/exit_sequence.h"
#include "platform/runtime.h"

namespace vpc {
namespace {

volatile sig_atomic_t terminationSignal = 0;
volatile sig_atomic_t resizeSignal = 0;
int wakePipe[2] = {-1, -1};
struct sigaction cursesResize = {};
std::function<void()> onResize;

void Wake() {
    if (wakePipe[1] >= 0) {
        char byte = 0;
        ssize_t ignored = write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

void OnBreak(int) {
    BreakRequested = 1;
    Wake();
}

void OnTermination(int signal) {
    terminationSignal = signal;
    Wake();
}

void OnResize(int signal) {
    if (cursesResize.sa_handler != SIG_DFL && cursesResize.sa_handler != SIG_IGN) {
        cursesResize.sa_handler(signal);
    }
    resizeSignal = 1;
    Wake();
}

void Drain() {
    char bytes[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Keeps the machine's idle sleep listening to the signal pipe.
class SignalWake : public HostPeripheral {
public:
    int WakeDescriptor() const override { return wakePipe[0]; }
    // What a break or a termination asks for stays pending in its flag; the pipe only wakes.
    void Woken() override {
        Drain();
        if (resizeSignal != 0 && onResize) {
            resizeSignal = 0;
            onResize();
        }
    }
};

SignalWake signalWake;

// A signal that ends the program has no SA_RESTART: a call blocked in the host (an open, a wait
// for a child) returns EINTR, so that its caller looks at the signal instead of blocking again.
void Handle(int signal, void (*handler)(int), int flags = 0, struct sigaction* previous = nullptr) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, previous);
}

}  // namespace

void InstallSignalHandling(Machine& machine) {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    Handle(SIGINT, OnBreak);
    Handle(SIGQUIT, OnBreak);
    Handle(SIGTERM, OnTermination);
    Handle(SIGHUP, OnTermination);
    // A closed pipe on standard output is an output error, not the end of the program.
    Handle(SIGPIPE, SIG_IGN);
    // A file grown to the size limit is a full disk (error 101), not the end of the program.
    Handle(SIGXFSZ, SIG_IGN);
    machine.Clock().Attach(&signalWake);
}

void WakeOnResize(std::function<void()> onResizeSignal) {
    onResize = std::move(onResizeSignal);
    Handle(SIGWINCH, OnResize, SA_RESTART, &cursesResize);
}

bool TerminationPending() { return terminationSignal != 0; }

bool SignalPending() { return terminationSignal != 0 || BreakRequested != 0; }

void ActOnTermination() {
    if (terminationSignal == 0) {
        return;
    }
    int signal = terminationSignal;
    terminationSignal = 0;
    Drain();
    // Already on the way out: the exit sequence is what the signal asks for.
    if (!ProgramEnding()) {
        TerminateProgram(static_cast<uint8_t>(128 + signal));
    }
}

}  // namespace vpc

// Asked at every key check and console write: with no signal pending, two loads and back.
void PlatformCheckpoint() {
    if (!vpc::SignalPending()) {
        return;
    }
    vpc::ActOnTermination();
    if (vpc::ProgramEnding()) {
        return;
    }
    if (BreakRequested != 0) {
        vpc::Drain();
        HandleBreakRequest();
    }
}
