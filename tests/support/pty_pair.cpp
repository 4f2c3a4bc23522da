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
    Spawn("pty,raw,echo=0,link=" + a_);
    if (!Appear()) return false;
    std::error_code ignored;
    device_ = std::filesystem::read_symlink(a_, ignored);
    return true;
}

// The pty of `master` for A's end, which socat keeps open as it does the ptys it makes.
bool PtyPair::StartOn(int master) {
    const char* name = ptsname(master);
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        close(master);
        ADD_FAILURE() << "the new pty's end cannot be opened";
        return false;
    }
    device_ = name;
    termios t;
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);  // as socat's raw,echo=0
        tcsetattr(slave, TCSANOW, &t);
    }
    Spawn("fd:" + std::to_string(master));
    close(master);
    close(slave);
    return symlink(device_.c_str(), a_.c_str()) == 0 && Appear();
}

// socat between `left`, A's end, and a new pty for B.
void PtyPair::Spawn(const std::string& left) {
    const std::string right = "pty,raw,echo=0,link=" + b_;
    socat_ = fork();
    if (socat_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        execl(SOCAT_PATH, "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

bool PtyPair::Appear() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info;
        if (stat(a_.c_str(), &info) == 0 && stat(b_.c_str(), &info) == 0) return true;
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

// The pty of the same number, as a cable takes back only its own device: made here and handed to
// socat, so that no pty made while socat starts takes the number.
bool PtyPair::Replug() {
    const std::string before = device_;
    const unsigned number = std::stoul(before.substr(before.rfind('/') + 1));
    Stop();
    const int master = PtyNumberedAfter(number, numberKeeper_);
    numberKeeper_ = -1;
    if (master < 0) {
        ADD_FAILURE() << before << " did not come free again";
        return ready_ = false;
    }
    return ready_ = StartOn(master);
}

// The free ptys below `number` are held from before `keeper` closes, so that once the kernel has
// freed the number (a moment after the close, not at once) the next pty made anywhere has it:
// asked for here again and again, that is mostly this one.
int PtyNumberedAfter(unsigned number, int keeper) {
    std::vector<int> held;
    int master = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held.size() < 1024 && std::chrono::steady_clock::now() < deadline) {
        const int fd = posix_openpt(O_RDWR | O_NOCTTY);
        unsigned got = 0;
        if (fd < 0 || ioctl(fd, TIOCGPTN, &got) != 0) {
            if (fd >= 0) close(fd);
            break;
        }
        if (got == number) {
            master = fd;
            break;
        }
        if (got < number) {
            held.push_back(fd);
            continue;
        }
        close(fd);
        if (keeper >= 0) close(keeper);
        keeper = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (keeper >= 0) close(keeper);
    for (int fd : held) close(fd);
    if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) {
        close(master);
        master = -1;
    }
    return master;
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
