#include "platform/vpc/devices/tty_cable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vpc {
namespace {

// At shutdown the last characters (the 0x03 that ends a reception) still leave the port at the
// program's speed; they get this long before the old settings go back.
constexpr auto kDrainLimit = std::chrono::milliseconds(200);

constexpr const char* kBusy = "in use by another program";

// The terminal the program itself runs in, which must not become a serial cable.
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

// Why `fd` cannot be the cable, or nothing once it is this program's, raw. Refused before
// anything is changed, so that a port in use is left to its user. One program at a time, as
// serial tools agree: the lock they take, and the tty's exclusive mode for those that take none.
std::string ReasonNotToUse(int fd, SavedTty& saved) {
    if (!isatty(fd) || !SaveTty(fd, saved)) return "not a terminal";
    if (IsOwnTerminal(fd)) return "this program's own terminal";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? kBusy : std::strerror(errno);
    if (!MakeTtyRaw(fd)) return std::strerror(errno);
    ioctl(fd, TIOCEXCL);
    return "";
}

}  // namespace

std::unique_ptr<TtyCable> TtyCable::Open(const std::string& path, std::string& reason) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == EBUSY ? kBusy : std::strerror(errno);
        return nullptr;
    }
    SavedTty saved;
    reason = ReasonNotToUse(fd, saved);
    if (!reason.empty()) {
        close(fd);
        return nullptr;
    }
    FlushTtyInput(fd);
    // The connector starts as an 8250 after reset drives it: DTR and RTS off.
    if (saved.hasModemLines) SetModemOutputs(fd, false, false);
    return std::unique_ptr<TtyCable>(new TtyCable(fd, saved, saved.hasModemLines));
}

TtyCable::TtyCable(int fd, const SavedTty& saved, bool hasModemLines)
    : fd_(fd), saved_(saved), hasModemLines_(hasModemLines) {
    // A tty without modem lines behaves as a null-modem peer that is always ready.
    inputs_.cts = inputs_.dsr = inputs_.dcd = true;
}

TtyCable::~TtyCable() {
    Shutdown();
    close(fd_);
}

void TtyCable::LineChanged(const LineSettings& settings) {
    if (!shutDown_) ApplyLineSettings(fd_, settings);
}

void TtyCable::ModemOutputsChanged(bool dtr, bool rts) {
    if (!shutDown_ && hasModemLines_) SetModemOutputs(fd_, dtr, rts);
}

void TtyCable::Transmit(uint8_t byte, Nanos) {
    if (shutDown_) return;
    output_.Bytes().push_back(byte);
    FlushOutput();
}

bool TtyCable::Receive(Nanos now, uint8_t& byte) {
    if (shutDown_) return false;
    if (!output_.Empty()) FlushOutput();
    if (input_.ReadDue(now)) ReadAvailable();
    return input_.Take(byte);
}

ModemInputs TtyCable::Inputs(Nanos now) {
    if (hasModemLines_ && !shutDown_ &&
        (!modemReadOnce_ || now - lastModemRead_ >= kModemInterval)) {
        modemReadOnce_ = true;
        lastModemRead_ = now;
        ReadModemLines(fd_, inputs_);
    }
    return inputs_;
}

int TtyCable::WakeDescriptor() const {
    // A full queue leaves the tty readable; waking on it then would only spin.
    return input_.Full() ? -1 : fd_;
}

void TtyCable::Woken() { input_.ReadAtNextLook(); }

void TtyCable::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    DrainOutput();
    RestoreTty(fd_, saved_);
    ioctl(fd_, TIOCNXCL);
}

void TtyCable::ReadAvailable() {
    uint8_t buffer[ReceiveQueue::kLimit];
    ssize_t n = read(fd_, buffer, input_.Room());
    if (n > 0) input_.Bytes().insert(input_.Bytes().end(), buffer, buffer + n);
}

void TtyCable::FlushOutput() {
    output_.Flush([this](const uint8_t* bytes, size_t count) { return write(fd_, bytes, count); });
}

void TtyCable::DrainOutput() {
    auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    for (;;) {
        FlushOutput();
        int queued = 0;
        if (output_.Empty() && (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0)) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vpc
