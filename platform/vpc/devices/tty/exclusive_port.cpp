#include "platform/vpc/devices/tty/exclusive_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpc {
namespace {

constexpr const char* kBusy = "in use by another program";

// The terminal the program itself runs in, which must not become a serial port.
bool IsOwnTerminal(int fd) {
    struct stat cable;
    if (fstat(fd, &cable) != 0) return false;
    auto same = [&cable](int other) {
        struct stat info;
        return fstat(other, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == cable.st_rdev;
    };
    if (same(STDIN_FILENO) || same(STDOUT_FILENO) || same(STDERR_FILENO)) return true;
    int controlling = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (controlling < 0) return false;
    bool own = same(controlling);
    close(controlling);
    return own;
}

// Why `fd` cannot be the port, or nothing once it is this program's, raw.
std::string ReasonNotToUse(int fd, SavedTty& saved) {
    if (!isatty(fd) || !SaveTty(fd, saved)) return "not a terminal";
    if (IsOwnTerminal(fd)) return "this program's own terminal";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? kBusy : std::strerror(errno);
    if (!MakeTtyRaw(fd)) return std::strerror(errno);
    ioctl(fd, TIOCEXCL);
    return "";
}

}  // namespace

int OpenExclusivePort(const std::string& path, SavedTty& saved, UucpLock& lock,
                      std::string& reason) {
    pid_t holder = 0;
    if (!lock.Take(kUucpLockDirectory, path, holder)) {
        reason = std::string(kBusy) + " (pid " + std::to_string(holder) + ")";
        return -1;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == EBUSY ? kBusy : std::strerror(errno);
        lock.Release();
        return -1;
    }
    reason = ReasonNotToUse(fd, saved);
    if (reason.empty()) return fd;
    close(fd);
    lock.Release();
    return -1;
}

void ReleaseExclusivePort(int fd, const SavedTty& saved, UucpLock& lock) {
    RestoreTty(fd, saved);
    ioctl(fd, TIOCNXCL);
    lock.Release();
}

}  // namespace vpc
