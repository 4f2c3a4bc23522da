#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

PtyPair::PtyPair() {
    if (folder_.Path().empty()) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    a_ = folder_.Path("a");
    b_ = folder_.Path("b");
    ready_ = Start();
}

bool PtyPair::Start() {
    std::string left = "pty,raw,echo=0,link=" + a_;
    std::string right = "pty,raw,echo=0,link=" + b_;
    socat_ = fork();
    if (socat_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        execl(SOCAT_PATH, "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info;
        if (stat(a_.c_str(), &info) == 0 && stat(b_.c_str(), &info) == 0) {
            std::error_code ignored;
            device_ = std::filesystem::read_symlink(a_, ignored);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "socat did not create " << a_ << " and " << b_;
    return false;
}

void PtyPair::Unplug() {
    if (socat_ <= 0) return;
    // Opened while socat still holds the master: a slave whose master has gone cannot be opened.
    if (numberKeeper_ < 0) numberKeeper_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    Stop();
}

// SIGKILL, and the paths removed here: socat acts on a SIGTERM only when its select wakes up, and
// one that comes just before an idle select is never acted on, so the wait for it never ends.
void PtyPair::Stop() {
    if (socat_ <= 0) return;
    kill(socat_, SIGKILL);
    waitpid(socat_, nullptr, 0);
    socat_ = -1;
    std::error_code ignored;
    std::filesystem::remove(a_, ignored);
    std::filesystem::remove(b_, ignored);
}

void PtyPair::FreeNumber() {
    if (numberKeeper_ >= 0) close(numberKeeper_);
    numberKeeper_ = -1;
}

// The pty of the same number, as a cable takes back only its own device: another test's pty
// may have the number for a moment.
bool PtyPair::Replug() {
    const std::string before = device_;
    const unsigned number = std::stoul(before.substr(before.rfind('/') + 1));
    Stop();
    FreeNumber();
    for (int tries = 0; tries < 100; ++tries) {
        std::vector<int> held = HoldPtysBelow(number);
        ready_ = Start();
        for (int fd : held) close(fd);
        if (!ready_ || device_ == before) return ready_;
        Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << before << " did not come free again";
    return ready_ = false;
}

std::vector<int> HoldPtysBelow(unsigned number) {
    std::vector<int> held;
    while (held.size() < 256) {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        unsigned got = 0;
        if (master < 0) break;
        if (ioctl(master, TIOCGPTN, &got) != 0 || got >= number) {
            close(master);
            break;
        }
        held.push_back(master);
    }
    return held;
}

PtyPair::~PtyPair() {
    Stop();
    FreeNumber();
}

RawFd::RawFd(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    EXPECT_GE(fd_, 0) << path;
    termios t;
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

RawFd::~RawFd() {
    if (fd_ >= 0) close(fd_);
}

void RawFd::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += n;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string RawFd::ReadFor(int ms, size_t limit) {
    std::string got;
    pollfd p = {fd_, POLLIN, 0};
    while (got.size() < limit && poll(&p, 1, ms) > 0) {
        char buffer[4096];
        ssize_t n = read(fd_, buffer, std::min(sizeof buffer, limit - got.size()));
        if (n <= 0) break;
        got.append(buffer, n);
    }
    return got;
}

size_t RawFd::Pending() const {
    int count = 0;
    ioctl(fd_, FIONREAD, &count);
    return count;
}
