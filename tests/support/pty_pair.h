// Two ptys joined by socat, as a null-modem cable between two serial ports: what is written on
// one side arrives on the other.
#pragma once
#include <sys/types.h>

#include <string>

#include "tests/support/temporary_folder.h"

class PtyPair {
public:
    PtyPair();  // fails the test (ADD_FAILURE) when socat does not come up
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& A() const { return a_; }
    const std::string& B() const { return b_; }
    bool Ready() const { return ready_; }

    // The cable pulled: socat ends, both ptys hang up and their paths go. A descriptor on A's pty
    // keeps its number taken until the replug, so that no pty of a test running beside this one
    // gets it meanwhile.
    void Unplug();
    // A's pty number, held since the unplug, given up for a pty of the test's own.
    void FreeNumber();
    // A new pair under the same paths and of the same pty numbers, as a device plugged in again.
    bool Replug();

private:
    bool Start();
    bool StartOn(int master);
    void Spawn(const std::string& left);
    bool Appear() const;  // both paths made
    void Stop();  // socat ended and the paths gone

    TemporaryFolder folder_{"nimbo-pty"};  // where the paths are
    std::string a_, b_;
    std::string device_;  // the pty A leads to
    int numberKeeper_ = -1;  // on device_ while unplugged
    pid_t socat_ = -1;
    bool ready_ = false;
};

// A master of pty `number`, unlocked, which `keeper` (a descriptor on it, or -1) held until now;
// -1 when another takes it for the next 10 s. The keeper is closed either way.
int PtyNumberedAfter(unsigned number, int keeper);

// A raw, non-blocking descriptor on a pty path, closed with the object.
class RawFd {
public:
    explicit RawFd(const std::string& path);
    ~RawFd();
    int get() const { return fd_; }
    void Write(const std::string& bytes);
    // Everything that arrives within `ms` milliseconds of quiet, up to `limit` bytes.
    std::string ReadFor(int ms, size_t limit = 1 << 16);
    size_t Pending() const;  // bytes waiting in the tty's input queue

private:
    int fd_;
};
