// The network cables against ser2net in front of a pty: what the UART programs must reach the
// server's tty, bytes (0xFF among them) must cross both ways, and a server that goes away is a
// pulled cable.
#include <asm/termbits.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vpc/devices/network/network_cable.h"
#include "tests/support/pty_pair.h"
#include "ser2net_server.h"
#include "tests/support/heap_in_use.h"
#include "tests/vpc/devices/line_settings.h"
#include "tests/vpc/devices/receive_all.h"

namespace vpc {
namespace {

using Protocol = NetworkCable::Protocol;

struct Rig {
    PtyPair pair;
    Ser2netServer server{pair.A()};
    bool Ready() const { return pair.Ready() && server.Ready(); }
    std::unique_ptr<NetworkCable> Connect(Protocol protocol) {
        std::string reason;
        auto cable = NetworkCable::Connect(
            protocol == Protocol::ComPort ? server.ComPortAddress() : server.RawAddress(),
            protocol, reason);
        EXPECT_TRUE(cable) << reason;
        return cable;
    }
};

// The server applies commands when they reach it, and the first ones go once it has agreed to the
// option: the cable is kept reading, as the UART does, while the tty is watched.
template <typename Settled>
termios2 SettledSettings(NetworkCable& cable, Nanos& now, int fd, Settled settled) {
    termios2 t{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
        uint8_t byte;
        cable.Receive(now, byte);
        now += ReceiveQueue::kReadInterval;
        EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
        if (settled(t)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return t;
}

// As with a tty cable: a pty keeps any speed, the stop bits and the parity sense. (With no parity
// the server leaves the sense as it was, so it says nothing then.)
TEST(NetworkCable, ComPortCarriesTheProgrammedRateAndFormatToTheServersTty) {
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    RawFd probe(rig.pair.A());
    auto cable = rig.Connect(Protocol::ComPort);
    ASSERT_TRUE(cable);
    // DTR and RTS first: the server never confirms them on a pty, and nothing waits for that.
    cable->ModemOutputsChanged(true, true);
    const tcflag_t kAnySense = ~0u;
    struct Case {
        LineSettings line;
        unsigned speed;
        tcflag_t paritySense, stop;
    } cases[] = {
        {Line(90, 8, 'N', 1), 1280, kAnySense, 0},
        {Line(12, 7, 'E', 1), 9600, 0, 0},
        {Line(3, 8, 'O', 2), 38400, PARODD, CSTOPB},
        {Line(96, 8, 'N', 1), 1200, kAnySense, 0},
    };
    Nanos now = 0;
    for (const Case& c : cases) {
        cable->LineChanged(c.line);
        auto matches = [&](const termios2& t) {
            return t.c_ospeed == c.speed && (t.c_cflag & CSTOPB) == c.stop &&
                   (c.paritySense == kAnySense || (t.c_cflag & PARODD) == c.paritySense);
        };
        EXPECT_TRUE(matches(SettledSettings(*cable, now, probe.get(), matches))) << c.speed;
    }
}

TEST(NetworkCable, BytesWithFFCrossBothWaysUnchanged) {
    for (Protocol protocol : {Protocol::ComPort, Protocol::Raw}) {
        SCOPED_TRACE(protocol == Protocol::ComPort ? "rfc2217" : "raw");
        Rig rig;
        ASSERT_TRUE(rig.Ready());
        RawFd far(rig.pair.B());
        auto cable = rig.Connect(protocol);
        ASSERT_TRUE(cable);
        cable->ModemOutputsChanged(true, true);
        cable->LineChanged(Line(12, 8, 'N', 1));

        const std::string out("to\xff\xff the\xff device\r\x03", 18);
        for (uint8_t byte : out) cable->Transmit(byte, 0);
        std::string arrived;
        for (int i = 0; i < 100 && arrived.size() < out.size(); ++i) arrived += far.ReadFor(20);
        EXPECT_EQ(arrived, out);

        // Every byte value, many times over: more than the socket's and the tty's buffers hold.
        Nanos now = 0;
        ExpectArrivesWhole(*cable, far, EveryByteValue(60000) + std::string(2000, '\xff'), now);
    }
}

// Pulls through Receive as a UART would, in steps of machine time, until `done` or 10 s.
template <typename Done>
bool RunUntil(NetworkCable& cable, Nanos& now, Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        uint8_t byte;
        cable.Receive(now, byte);
        now += 10 * kMillisecond;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(NetworkCable, AServerThatGoesAwayIsAPulledCableUntilItIsBack) {
    for (Protocol protocol : {Protocol::ComPort, Protocol::Raw}) {
        SCOPED_TRACE(protocol == Protocol::ComPort ? "rfc2217" : "raw");
        Rig rig;
        ASSERT_TRUE(rig.Ready());
        RawFd probe(rig.pair.A());
        RawFd far(rig.pair.B());
        auto cable = rig.Connect(protocol);
        ASSERT_TRUE(cable);
        std::vector<bool> told;
        cable->OnUnplugged([&told](bool unplugged, const std::string&) { told.push_back(unplugged); });
        cable->ModemOutputsChanged(true, true);
        cable->LineChanged(Line(96, 8, 'N', 1));  // 1200 baud
        rig.server.Stop();

        Nanos now = 0;
        ASSERT_TRUE(RunUntil(*cable, now, [&] { return cable->Unplugged(); }));
        EXPECT_EQ(told, std::vector<bool>{true});
        EXPECT_EQ(cable->WakeDescriptor(), -1);  // no wake-ups on a dead socket
        ModemInputs gone = cable->Inputs(now);
        EXPECT_FALSE(gone.cts || gone.dsr || gone.dcd || gone.ri);
        cable->Transmit('x', now);  // no SIGPIPE, nothing sent
        // Called again at its pace, and only then.
        EXPECT_EQ(cable->NextEvent(now), now - 10 * kMillisecond + NetworkCable::kRedialInterval);

        // The server back on its port: the line as last programmed, and bytes both ways.
        rig.server.Start();
        ASSERT_TRUE(rig.server.Ready());
        ASSERT_TRUE(RunUntil(*cable, now, [&] { return !cable->Unplugged(); }));
        EXPECT_EQ(told, (std::vector<bool>{true, false}));
        if (protocol == Protocol::ComPort) {
            EXPECT_EQ(SettledSettings(*cable, now, probe.get(),
                                      [](const termios2& t) { return t.c_ospeed == 1200; })
                          .c_ospeed,
                      1200u);
        }
        for (uint8_t byte : std::string("back\xff")) cable->Transmit(byte, now);
        std::string arrived;
        for (int i = 0; i < 100 && arrived.size() < 5; ++i) arrived += far.ReadFor(20);
        EXPECT_EQ(arrived, "back\xff");
        far.Write("again\xff");
        EXPECT_EQ(ReceiveAll(*cable, 6, now), "again\xff");
        cable->Shutdown();
    }
}

// While the program waits, the socket is all that wakes the machine: the one look that follows
// the wake must take the hang-up, or nothing comes back for it.
TEST(NetworkCable, AHangUpWakesTheWaitAndIsTakenAtTheLookThatFollows) {
    for (Protocol protocol : {Protocol::ComPort, Protocol::Raw}) {
        SCOPED_TRACE(protocol == Protocol::ComPort ? "rfc2217" : "raw");
        Rig rig;
        ASSERT_TRUE(rig.Ready());
        auto cable = rig.Connect(protocol);
        ASSERT_TRUE(cable);
        std::vector<bool> told;
        cable->OnUnplugged([&told](bool unplugged, const std::string&) { told.push_back(unplugged); });
        Nanos now = 0;
        uint8_t byte;
        cable->Receive(now, byte);
        rig.server.Stop();

        for (int wake = 0; wake < 10 && !cable->Unplugged(); ++wake) {
            pollfd wait{cable->WakeDescriptor(), POLLIN | POLLRDHUP, 0};
            ASSERT_GE(wait.fd, 0) << "the wait would sleep through the hang-up";
            ASSERT_EQ(poll(&wait, 1, 3000), 1);
            cable->Woken();
            now += kMillisecond;
            // A telnet answer in flight may come before the end; each wake is one look.
            cable->Receive(now, byte);
        }
        EXPECT_TRUE(cable->Unplugged());
        EXPECT_EQ(told, std::vector<bool>{true});
        EXPECT_EQ(cable->NextEvent(now), now + NetworkCable::kRedialInterval);
    }
}

// A server on 127.0.0.1 that takes one connection and reads from it only when a test does.
class DeafServer {
public:
    DeafServer() : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~DeafServer() {
        if (client_ >= 0) close(client_);
        close(listener_);
    }
    // A COM-PORT cable connected to it, and the server's end of the connection (-1 without).
    std::unique_ptr<NetworkCable> Connected(int& peer) {
        std::string reason;
        auto cable = NetworkCable::Connect(address_, Protocol::ComPort, reason);
        EXPECT_TRUE(cable) << reason;
        peer = cable ? client_ = accept(listener_, nullptr, nullptr) : -1;
        return cable;
    }

private:
    int listener_, client_ = -1;
    std::string address_;
};

// A peer that floods and never reads, one way or the other: the cable's memory stays as it was.
// A server repeating a request that is answered every time would have the answers pile up; the
// cable stops reading it until it takes them. Characters the UART sends beyond what it takes are
// lost.
TEST(NetworkCable, APeerThatNeverReadsLeavesTheCablesMemoryFlat) {
    for (bool negotiationFlood : {true, false}) {
        SCOPED_TRACE(negotiationFlood ? "a server repeating DO and DONT" : "the UART sending");
        DeafServer server;
        int peer;
        auto cable = server.Connected(peer);
        ASSERT_TRUE(cable && peer >= 0);
        const size_t before = HeapInUse();
        const uint8_t flood[] = {255, 253, 44, 255, 254, 44};
        size_t flooded = 0;
        Nanos now = 0;
        // Half a second of flood at least; and the answers' socket filled, which a loaded machine
        // takes longer to do.
        const auto start = std::chrono::steady_clock::now();
        auto flooding = [&] {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            return elapsed < std::chrono::milliseconds(500) ||
                   (negotiationFlood && cable->WakeDescriptor() != -1 &&
                    elapsed < std::chrono::seconds(20));
        };
        while (flooding()) {
            if (negotiationFlood) {
                for (int i = 0; i < 64; ++i) {
                    ssize_t n = send(peer, flood, sizeof flood, MSG_DONTWAIT);
                    if (n > 0) flooded += static_cast<size_t>(n);
                }
            } else {
                for (int i = 0; i < 4096; ++i) cable->Transmit('x', now);
            }
            uint8_t byte;
            cable->Receive(now, byte);
            now += ReceiveQueue::kReadInterval;
        }
        EXPECT_LT(HeapInUse() - before, kFlatGrowth);
        if (negotiationFlood) {
            EXPECT_GT(flooded, 0u);
            // Left waiting with its socket full, and offered what waits at the cable's pace.
            EXPECT_EQ(cable->WakeDescriptor(), -1);
            EXPECT_EQ(cable->NextEvent(now), now + NetworkCable::kSendLook);
        }
    }
}

// The server's line-state notices, asked for once it agrees to the option, reach the UART as
// the conditions of the characters they belong to.
TEST(NetworkCable, LineStateNoticesComeWithTheirCharacters) {
    DeafServer server;
    int peer;
    auto cable = server.Connected(peer);
    ASSERT_TRUE(cable && peer >= 0);
    const std::string says = std::string("\xff\xfd\x2c" "a") +
                             std::string("\xff\xfa\x2c\x6a\x10\xff\xf0" "b", 8) +
                             std::string("\xff\xfa\x2c\x6a\x04\xff\xf0" "c", 8);
    ASSERT_EQ(send(peer, says.data(), says.size(), 0), static_cast<ssize_t>(says.size()));
    std::vector<std::pair<uint8_t, LineCondition>> taken;
    Nanos now = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (taken.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        uint8_t byte;
        if (cable->Receive(now, byte)) taken.push_back({byte, cable->ReceivedCondition()});
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now += ReceiveQueue::kReadInterval;
    }
    const std::vector<std::pair<uint8_t, LineCondition>> expected = {
        {'a', LineCondition::None}, {0x00, LineCondition::Break}, {'b', LineCondition::None},
        {'c', LineCondition::Parity}};
    EXPECT_EQ(taken, expected);
    // The mask it sent asks for break, framing and parity.
    char answer[512];
    ssize_t n = recv(peer, answer, sizeof answer, MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(answer, static_cast<size_t>(n)).find("\xff\xfa\x2c\x0a\x1c\xff\xf0"),
              std::string::npos);
}

TEST(NetworkCable, AddressesThatCannotBeReachedAreRefusedWithTheReason) {
    struct Case {
        std::string address, reason;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(FreeTcpPort()), "Connection refused"},
        {"127.0.0.1", "not HOST:PORT"},
        {"127.0.0.1:0", "not HOST:PORT"},
        {"127.0.0.1:65536", "not HOST:PORT"},
        {":2000", "not HOST:PORT"},
        {"::1:2000", "not HOST:PORT"},
        {"127.0.0.1:20x0", "not HOST:PORT"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(NetworkCable::Connect(c.address, Protocol::Raw, reason)) << c.address;
        EXPECT_EQ(reason, c.reason) << c.address;
    }
}

}  // namespace
}  // namespace vpc
