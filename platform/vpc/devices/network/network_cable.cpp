#include "platform/vpc/devices/network/network_cable.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace vpc {
namespace {

// The last characters (the 0x03 that ends a reception) get this long to leave at shutdown.
constexpr auto kDrainLimit = std::chrono::milliseconds(200);

}  // namespace

std::unique_ptr<NetworkCable> NetworkCable::Connect(const std::string& address, Protocol protocol,
                                                    std::string& reason) {
    TcpEndpoint endpoint;
    int fd = ConnectTcp(address, kConnectTimeoutMs, endpoint, reason);
    if (fd < 0) return nullptr;
    return std::unique_ptr<NetworkCable>(new NetworkCable(fd, protocol, endpoint));
}

NetworkCable::NetworkCable(int fd, Protocol protocol, const TcpEndpoint& endpoint)
    : ReconnectingCable(kRedialInterval), protocol_(protocol), endpoint_(endpoint) {
    Plug(fd);
}

NetworkCable::~NetworkCable() {
    Shutdown();
    if (dialing_ >= 0) close(dialing_);
}

// A new connection is a new telnet session: the option is offered again, and the line and the
// modem outputs go as the UART last programmed them once the server agrees.
void NetworkCable::Plug(int fd) {
    fd_ = fd;
    hungUp_ = false;
    input_.ReadAtNextLook();
    if (protocol_ != Protocol::ComPort) return;
    telnet_ = TelnetComPort();
    telnet_.Open(output_.Bytes());
    if (lineKnown_) telnet_.LineChanged(line_, output_.Bytes());
    telnet_.ModemOutputsChanged(dtr_, rts_, output_.Bytes());
    FlushOutput();
}

void NetworkCable::LineChanged(const LineSettings& settings) {
    if (!KeepLine(settings) || protocol_ != Protocol::ComPort) return;
    telnet_.LineChanged(settings, output_.Bytes());
    FlushOutput();
}

void NetworkCable::ModemOutputsChanged(bool dtr, bool rts) {
    if (!KeepModemOutputs(dtr, rts) || protocol_ != Protocol::ComPort) return;
    telnet_.ModemOutputsChanged(dtr, rts, output_.Bytes());
    FlushOutput();
}

void NetworkCable::Transmit(uint8_t byte, Nanos now) {
    if (shutDown_) return;
    TakeHangUp(now);
    if (fd_ < 0) return;  // nobody at the other end
    // A server that takes nothing loses the characters beyond the queue, as an overrun would.
    if (!output_.Full()) {
        if (protocol_ == Protocol::ComPort) telnet_.Data(byte, output_.Bytes());
        else output_.Bytes().push_back(byte);
    }
    FlushOutput();
    TakeHangUp(now);
}

bool NetworkCable::Receive(Nanos now, uint8_t& byte) {
    if (shutDown_) return false;
    TakeHangUp(now);
    if (fd_ < 0) Redial(now);
    if (fd_ >= 0) {
        if (!output_.Empty()) FlushOutput();
        // A server that sends without reading is left to wait until it takes what it was sent.
        if (!output_.Full() && input_.ReadDue(now)) ReadAvailable();
        // Taken at once: the socket is no longer waited on, so nothing would come back for it.
        TakeHangUp(now);
    }
    // What arrived before the connection ended is still delivered.
    return input_.Take(byte);
}

ModemInputs NetworkCable::Inputs(Nanos) {
    // A closed connection is a pulled cable: the lines drop, as a PC would see it.
    if (fd_ < 0 || hungUp_) return ModemInputs();
    if (protocol_ == Protocol::ComPort) return telnet_.Inputs();
    ModemInputs ready;
    ready.cts = ready.dsr = ready.dcd = true;
    return ready;
}

// An unplugged cable wakes the machine to call the server again, a connected one to send what
// the socket did not take.
Nanos NetworkCable::NextEvent(Nanos now) const {
    if (shutDown_) return kNever;
    if (fd_ < 0) return retryAt_;
    return output_.Empty() ? kNever : now + kSendLook;
}

// The lines change only with what Receive reads, a connection Receive makes, or one that a read
// or a write finds gone.
Nanos NetworkCable::InputsSteadyUntil(Nanos) const { return kNever; }

int NetworkCable::WakeDescriptor() const {
    // A full queue would keep the socket readable and the wait spinning, and so would one that
    // waits for the server to take what it was sent. A hang-up not yet taken (a send that
    // failed) wakes it, to be taken at the next look.
    return fd_ < 0 || ((input_.Full() || output_.Full()) && !hungUp_) ? -1 : fd_;
}

void NetworkCable::Woken() { input_.ReadAtNextLook(); }

void NetworkCable::Shutdown() {
    if (shutDown_) return;
    auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (fd_ >= 0 && !hungUp_ && !output_.Empty() && std::chrono::steady_clock::now() < deadline) {
        FlushOutput();
        if (!output_.Empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    shutDown_ = true;
}

// The connection is gone: its socket is closed, so that nothing polls it, and the server is
// called again now and then.
void NetworkCable::TakeHangUp(Nanos now) {
    if (!CloseAfterHangUp(now)) return;
    output_.Bytes().clear();
    Tell(true, "");
}

void NetworkCable::Redial(Nanos now) {
    if (now < retryAt_) return;
    if (dialing_ < 0) {
        dialing_ = StartTcpConnect(endpoint_);
        dialGivenUpAt_ = now + kConnectTimeoutMs * kMillisecond;
    }
    int state = dialing_ >= 0 ? TcpConnectState(dialing_) : -1;
    if (state == 0 && now < dialGivenUpAt_) {
        retryAt_ = now + kDialLook;
        return;
    }
    if (state != 1) {
        if (dialing_ >= 0) close(dialing_);
        dialing_ = -1;
        retryAt_ = now + kRedialInterval;
        return;
    }
    int fd = dialing_;
    dialing_ = -1;
    Plug(fd);
    Tell(false, "");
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
        telnet_.Receive(buffer, static_cast<size_t>(n), input_, output_.Bytes());
        FlushOutput();
    } else {
        input_.Bytes().insert(input_.Bytes().end(), buffer, buffer + n);
    }
}

void NetworkCable::FlushOutput() {
    if (hungUp_ || fd_ < 0) return;
    output_.Flush([this](const uint8_t* bytes, size_t count) {
        // MSG_NOSIGNAL: a server that went away is a hang-up, not the end of the program.
        ssize_t n = send(fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) hungUp_ = true;
        return n;
    });
}

}  // namespace vpc
