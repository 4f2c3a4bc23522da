#include "platform/vpc/printer/bounded_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/vpc/machine/machine.h"

namespace vpc {
namespace {

// In a process group of its own, so that a kill reaches what it started as well, and so that
// the terminal's Ctrl-C and hang-up reach only the program, which decides.
pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child != 0) return child;
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    // Its chatter ("request id is ...") would land in the middle of the screen.
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
}

// The child's end wakes the machine (a pidfd becomes readable then), and so does its time limit.
class ChildEnd : public HostPeripheral {
public:
    ChildEnd(pid_t child, Nanos deadline)
        : child_(child), deadline_(deadline),
          fd_(static_cast<int>(syscall(SYS_pidfd_open, child, 0))) {}
    ~ChildEnd() override {
        if (fd_ >= 0) close(fd_);
    }
    int WakeDescriptor() const override { return ended_ ? -1 : fd_; }
    void Woken() override { Ended(); }
    Nanos Deadline() const override { return deadline_; }

    // Reaps the child once it has ended.
    bool Ended() {
        if (!ended_) ended_ = waitpid(child_, &status_, WNOHANG) == child_;
        return ended_;
    }
    bool Succeeded() const {
        return ended_ && !killed_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }
    // Where the machine returns at once (its clock is the tests' own), the host waits here.
    void Await(Nanos duration) {
        if (fd_ < 0) return;
        pollfd end{fd_, POLLIN, 0};
        poll(&end, 1, static_cast<int>(duration / kMillisecond));
    }
    void Kill() {
        if (ended_) return;
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);
        while (waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
        }
        ended_ = killed_ = true;
    }

private:
    pid_t child_;
    Nanos deadline_;
    int fd_;
    bool ended_ = false;
    bool killed_ = false;
    int status_ = 0;
};

}  // namespace

bool RunBounded(const std::vector<std::string>& arguments, Nanos limit,
                const std::function<bool()>& interrupted) {
    pid_t child = Start(arguments);
    if (child < 0) return false;
    Machine& machine = CurrentMachine();
    const Nanos deadline = machine.HostNow() + limit;
    ChildEnd end(child, deadline);
    machine.Attach(&end);
    auto done = [&] { return end.Ended() || interrupted() || machine.HostNow() >= deadline; };
    while (!done()) {
        if (!machine.Wait(kNever, done)) {
            end.Await(deadline - std::min(deadline, machine.HostNow()));
        }
    }
    machine.Detach(&end);
    end.Kill();
    return end.Succeeded();
}

}  // namespace vpc
