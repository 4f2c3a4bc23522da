#include "platform/vpc/devices/network_cable.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/vpc/devices/tcp_connection.h"

namespace vpc {
namespace {

// The last characters (the 0x03 that ends a reception) get this long to leave at shutdown.
constexpr auto kDrainLimit = std::chrono::milliseconds(200);

}  // namespace

std::unique_ptr<NetworkCable> NetworkCable::Connect(const std::string& address, Protocol protocol,
                                                    std::string& reason) {
    int fd = ConnectTcp(address, kConnectTimeoutMs, reason);
    if (fd < 0) return nullptr;
    return std::unique_ptr<NetworkCable>(new NetworkCable(fd, protocol));
}

NetworkCable::NetworkCable(int fd, Protocol protocol) : fd_(fd), protocol_(protocol) {
    if (protocol_ == Protocol::ComPort) {
        telnet_.Open(output_.Bytes());
        FlushOutput();
    }
}

NetworkCable::~NetworkCable() {
    Shutdown();
    close(fd_);
}

void NetworkCable::LineChanged(const LineSettings& settings) {
    if (protocol_ != Protocol::ComPort || shutDown_) return;
    telnet_.LineChanged(settings, output_.Bytes());
    FlushOutput();
}

void NetworkCable::ModemOutputsChanged(bool dtr, bool rts) {
    if (protocol_ != Protocol::ComPort || shutDown_) return;
    telnet_.ModemOutputsChanged(dtr, rts, output_.Bytes());
    FlushOutput();
}

void NetworkCable::Transmit(uint8_t byte, Nanos) {
    if (shutDown_ || hungUp_) return;
    if (protocol_ == Protocol::ComPort) telnet_.Data(byte, output_.Bytes());
    else output_.Bytes().push_back(byte);
    FlushOutput();
}

bool NetworkCable::Receive(Nanos now, uint8_t& byte) {
    if (shutDown_) return false;
    if (!output_.Empty()) FlushOutput();
    if (!hungUp_ && input_.ReadDue(now)) ReadAvailable();
    return input_.Take(byte);
}

ModemInputs NetworkCable::Inputs(Nanos) {
    // A closed connection is a pulled cable: the lines drop, as a PC would see it.
    if (hungUp_) return ModemInputs();
    if (protocol_ == Protocol::ComPort) return telnet_.Inputs();
    ModemInputs ready;
    ready.cts = ready.dsr = ready.dcd = true;
    return ready;
}

int NetworkCable::WakeDescriptor() const {
    // A full queue or a closed connection would keep the socket readable and the wait spinning.
    return hungUp_ || input_.Full() ? -1 : fd_;
}

void NetworkCable::Woken() { input_.ReadAtNextLook(); }

void NetworkCable::Shutdown() {
    if (shutDown_) return;
    auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (!hungUp_ && !output_.Empty() && std::chrono::steady_clock::now() < deadline) {
        FlushOutput();
        if (!output_.Empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    shutDown_ = true;
}

void NetworkCable::ReadAvailable() {
    uint8_t buffer[ReceiveQueue::kLimit];
    // Decoding never makes more data bytes than it reads, so the queue keeps its limit.
    ssize_t n = recv(fd_, buffer, input_.Room(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        hungUp_ = true;
        return;
    }
    if (n < 0) return;
    if (protocol_ == Protocol::ComPort) {
        telnet_.Receive(buffer, static_cast<size_t>(n), input_.Bytes(), output_.Bytes());
        FlushOutput();
    } else {
        input_.Bytes().insert(input_.Bytes().end(), buffer, buffer + n);
    }
}

void NetworkCable::FlushOutput() {
    if (hungUp_) return;
    output_.Flush([this](const uint8_t* bytes, size_t count) {
        // MSG_NOSIGNAL: a server that went away is a hang-up, not the end of the program.
        ssize_t n = send(fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EPIPE) hungUp_ = true;
        return n;
    });
}

}  // namespace vpc
