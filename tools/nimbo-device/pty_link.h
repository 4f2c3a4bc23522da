// A pty whose other end the receiver opens as its serial port (NIMBO_COM1=/dev/pts/N, a terminal
// program). The pty's master hangs up while no one holds the other end: that is how a peer is seen.
#pragma once
#include <memory>

#include "tools/nimbo-device/link.h"

namespace device {

class PtyLink : public Link {
public:
    static std::unique_ptr<PtyLink> Open(std::string& reason);
    ~PtyLink() override;

    std::string Name() const override { return path_; }
    // A hung-up master is readable for ever: it is not waited on then (see CheckInterval).
    int WaitDescriptor() const override { return present_ ? master_ : -1; }
    bool Peer() override;
    int DataDescriptor() const override { return master_; }
    void Lost() override { present_ = false; }
    vpc::Nanos CheckInterval() const override { return present_ ? vpc::kNever : kHangUpCheck; }

    static constexpr vpc::Nanos kHangUpCheck = 100 * vpc::kMillisecond;

private:
    PtyLink(int master, std::string path) : master_(master), path_(std::move(path)) {}

    int master_;
    std::string path_;
    bool present_ = false;
};

}  // namespace device
