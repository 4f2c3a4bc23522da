#include "tools/nimbo-device/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace device {

std::unique_ptr<PtyLink> PtyLink::Open(std::string& reason) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        reason = std::strerror(errno);
        if (master >= 0) close(master);
        return nullptr;
    }
    // Raw, so that the receiver's bytes arrive as sent whatever it sets on its end.
    termios t;
    if (tcgetattr(master, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    return std::unique_ptr<PtyLink>(new PtyLink(master, ptsname(master)));
}

PtyLink::~PtyLink() { close(master_); }

bool PtyLink::Peer() {
    pollfd p = {master_, POLLIN, 0};
    bool hungUp = poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
    present_ = !hungUp;
    return present_;
}

}  // namespace device
