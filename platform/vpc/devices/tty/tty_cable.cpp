#include "platform/vpc/devices/tty/tty_cable.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/vpc/devices/tty/exclusive_port.h"
#include "platform/vpc/devices/tty/terminal_users.h"

namespace vpc {
namespace {

// At shutdown the last characters (the 0x03 that ends a reception) still leave the port at the
// program's speed; they get this long before the old settings go back.
constexpr auto kDrainLimit = std::chrono::milliseconds(200);

// A descriptor whose tty hung up: poll reports it, while a read gives 0 as on an idle raw tty,
// or EIO.
bool HungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool HangUpError(int error) { return error != EAGAIN && error != EINTR; }

}  // namespace

std::unique_ptr<TtyCable> TtyCable::Open(const std::string& path, std::string& reason) {
    SavedTty saved;
    UucpLock lock;
    int fd = OpenExclusivePort(path, saved, lock, reason);
    if (fd < 0) return nullptr;
    FlushTtyInput(fd);
    // The connector starts as an 8250 after reset drives it: DTR and RTS off.
    if (saved.hasModemLines) SetModemOutputs(fd, false, false);
    return std::unique_ptr<TtyCable>(new TtyCable(path, fd, saved, std::move(lock)));
}

TtyCable::TtyCable(const std::string& path, int fd, const SavedTty& saved, UucpLock lock)
    : ReconnectingCable(kReplugInterval), path_(path), lock_(std::move(lock)) {
    Plug(fd, saved);
}

TtyCable::~TtyCable() { Shutdown(); }

void TtyCable::Plug(int fd, const SavedTty& saved) {
    fd_ = fd;
    struct stat info;
    if (fstat(fd, &info) == 0) device_ = info.st_rdev;
    saved_ = saved;
    hasModemLines_ = saved.hasModemLines;
    hungUp_ = false;
    modemReadOnce_ = false;
    input_.ReadAtNextLook();
    marked_.Reset();
    // A tty without modem lines behaves as a null-modem peer that is always ready.
    inputs_ = ModemInputs();
    inputs_.cts = inputs_.dsr = inputs_.dcd = !hasModemLines_;
}

void TtyCable::LineChanged(const LineSettings& settings) {
    if (KeepLine(settings)) ApplyLineSettings(fd_, settings);
}

void TtyCable::ModemOutputsChanged(bool dtr, bool rts) {
    if (KeepModemOutputs(dtr, rts) && hasModemLines_) SetModemOutputs(fd_, dtr, rts);
}

void TtyCable::Transmit(uint8_t byte, Nanos now) {
    if (shutDown_) return;
    TakeHangUp(now);
    if (fd_ < 0) return;  // nobody at the other end
    if (!output_.Full()) output_.Bytes().push_back(byte);  // past it, lost as in an overrun
    FlushOutput();
    TakeHangUp(now);
}

bool TtyCable::Receive(Nanos now, uint8_t& byte) {
    // A stream's bytes already read, with nothing else to look after: the most common call.
    if (fd_ >= 0 && !hungUp_ && !shutDown_ && output_.Empty() && input_.Take(byte)) return true;
    if (shutDown_) return false;
    TakeHangUp(now);
    if (fd_ < 0 && now >= retryAt_) TryReplug(now);
    if (fd_ >= 0) {
        if (!output_.Empty()) FlushOutput();
        if (input_.ReadDue(now) && ReadAvailable() == 0) LookForHangUp(now);
        // Taken at once: the tty is no longer waited on, so nothing would come back for it.
        TakeHangUp(now);
    }
    // What was read before a hang-up is still delivered.
    return input_.Take(byte);
}

ModemInputs TtyCable::Inputs(Nanos now) {
    // Unplugged: CTS, DSR and DCD drop, as the connector would show it.
    if (fd_ < 0) return ModemInputs();
    if (hasModemLines_ && !shutDown_ &&
        (!modemReadOnce_ || now - lastModemRead_ >= kModemInterval)) {
        modemReadOnce_ = true;
        lastModemRead_ = now;
        ReadModemLines(fd_, inputs_);
    }
    return inputs_;
}

// An unplugged cable wakes the machine to look for its device, and only then.
Nanos TtyCable::NextEvent(Nanos) const { return fd_ < 0 && !shutDown_ ? retryAt_ : kNever; }

// A pty's inputs, and an unplugged cable's, change only when Receive or Transmit plugs or unplugs
// it; a port's modem lines are read again after the modem interval.
Nanos TtyCable::InputsSteadyUntil(Nanos now) const {
    if (fd_ < 0 || !hasModemLines_ || shutDown_) return kNever;
    return modemReadOnce_ ? lastModemRead_ + kModemInterval : now;
}

int TtyCable::WakeDescriptor() const {
    // A full queue leaves the tty readable; waking on it then would only spin.
    return fd_ < 0 || hungUp_ || input_.Full() ? -1 : fd_;
}

// A hang-up wakes the machine too, and then for ever: it is taken at once.
void TtyCable::Woken() {
    input_.ReadAtNextLook();
    if (fd_ >= 0 && HungUp(fd_)) hungUp_ = true;
}

void TtyCable::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (fd_ < 0) return;
    DrainOutput();
    ReleaseExclusivePort(fd_, saved_, lock_);
}

// The device is gone: its descriptor is closed, so that nothing polls it, and it is looked for
// again now and then.
void TtyCable::TakeHangUp(Nanos now) {
    if (!CloseAfterHangUp(now)) return;
    lock_.Release();
    output_.Bytes().clear();
    refused_.clear();
    Tell(true, "");
}

// A device back under the path gets the line as the UART last programmed it.
void TtyCable::TryReplug(Nanos now) {
    retryAt_ = now + kReplugInterval;
    const std::string refused = NotTheDevice();
    if (refused != refused_) {
        refused_ = refused;
        if (!refused.empty()) Tell(true, refused);
    }
    if (!refused.empty()) return;
    SavedTty saved;
    std::string reason;
    int fd = OpenExclusivePort(path_, saved, lock_, reason);
    if (fd < 0) return;
    // A node that is still there for a device that is not answers with a hang-up at once.
    if (HungUp(fd)) {
        close(fd);
        lock_.Release();
        return;
    }
    Plug(fd, saved);
    if (lineKnown_) ApplyLineSettings(fd_, line_);
    if (hasModemLines_) SetModemOutputs(fd_, dtr_, rts_);
    Tell(false, "");
}

// A path that a link leads by (a socat pty, /dev/serial/by-id) may lead to someone else's
// terminal once the device has gone: a pty's number is given to the next one made. Looked at
// before the path is opened, so that nothing of such a terminal is changed.
std::string TtyCable::NotTheDevice() const {
    struct stat info;
    if (stat(path_.c_str(), &info) != 0) return "";  // not back yet
    auto number = [](dev_t device) {
        return std::to_string(major(device)) + ":" + std::to_string(minor(device));
    };
    if (!S_ISCHR(info.st_mode) || info.st_rdev != device_)
        return path_ + " leads to another device now (" +
               (S_ISCHR(info.st_mode) ? number(info.st_rdev) : std::string("no terminal")) +
               ", not " + number(device_) + ")";
    const std::string taken = TerminalTakenBy(device_);
    return taken.empty() ? "" : path_ + " is back as " + taken;
}

size_t TtyCable::ReadAvailable() {
    uint8_t buffer[ReceiveQueue::kLimit];
    ssize_t n = read(fd_, buffer, input_.Room());
    // A line without parity has no parity errors to report.
    LineCondition spoiled = line_.parity == 'N' ? LineCondition::Framing : LineCondition::Parity;
    if (n > 0) marked_.Take(buffer, static_cast<size_t>(n), spoiled, input_);
    if (n < 0 && HangUpError(errno)) hungUp_ = true;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Looked at as seldom as the modem lines: a poll for each read of nothing would double the cost
// of a polling loop.
void TtyCable::LookForHangUp(Nanos now) {
    if (hangUpLooked_ && now - lastHangUpLook_ < kModemInterval) return;
    hangUpLooked_ = true;
    lastHangUpLook_ = now;
    if (HungUp(fd_)) hungUp_ = true;
}

void TtyCable::FlushOutput() {
    output_.Flush([this](const uint8_t* bytes, size_t count) {
        ssize_t n = write(fd_, bytes, count);
        if (n < 0 && HangUpError(errno)) hungUp_ = true;
        return n;
    });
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
