// A TCP port on 127.0.0.1 that takes one receiver at a time, such as DOSBox's null modem; bytes
// pass as they are.
#pragma once
#include <memory>

#include "tools/nimbo-device/link.h"

namespace device {

class TcpLink : public Link {
public:
    // Port 0 takes any free port (Name() tells which). Null with `reason` set on failure.
    static std::unique_ptr<TcpLink> Listen(int port, std::string& reason);
    ~TcpLink() override;

    std::string Name() const override;
    int WaitDescriptor() const override { return client_ >= 0 ? client_ : listener_; }
    bool Peer() override;
    int DataDescriptor() const override { return client_; }
    void Lost() override;

private:
    TcpLink(int listener, int port) : listener_(listener), port_(port) {}

    int listener_;
    int port_;
    int client_ = -1;
};

}  // namespace device
