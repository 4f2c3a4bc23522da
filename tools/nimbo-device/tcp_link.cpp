#include "tools/nimbo-device/tcp_link.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace device {

std::unique_ptr<TcpLink> TcpLink::Listen(int port, std::string& reason) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The loopback interface only: the device is for this machine's emulators and programs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        reason = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<TcpLink>(new TcpLink(fd, ntohs(address.sin_port)));
}

TcpLink::~TcpLink() {
    Lost();
    close(listener_);
}

std::string TcpLink::Name() const { return "127.0.0.1:" + std::to_string(port_); }

bool TcpLink::Peer() {
    if (client_ >= 0) return true;
    client_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client_ < 0) return false;
    int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void TcpLink::Lost() {
    if (client_ >= 0) close(client_);
    client_ = -1;
}

}  // namespace device
