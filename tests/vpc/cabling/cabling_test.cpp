// NIMBO_COM1..4 plugged into a real virtual PC: which UARTs appear on the bus and in the BIOS
// table, and characters crossing a tty cable at the rate the UART is programmed for.
#include <asm/termbits.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/vpc/cabling/cabling.h"
#include "tests/demod/support/audio_writer.h"
#include "platform/vpc/devices/tty/tty_cable.h"
#include "platform/vpc/machine/uart8250.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

using Settings = std::map<std::string, std::string>;

// The returned lookup holds its own copy of the map, so it may outlive the argument, but the
// pointers it gives out last only as long as that copy. A name missing from the map yields
// nullptr, as getenv does for an unset variable.
EnvironmentLookup From(const Settings& settings) {
    return [settings](const char* name) -> const char* {
        auto it = settings.find(name);
        return it == settings.end() ? nullptr : it->second.c_str();
    };
}

// Reads the port table in the BIOS data area at segment 0x40: one little-endian word per COM port,
// so COM2 comes from offsets 2 and 3. A zero word means the BIOS knows no such port. Numbers run
// from 1 to 4.
uint16_t BiosComPort(Machine& machine, int number) {
    return static_cast<uint16_t>(machine.At(0x40, 2 * (number - 1)) |
                                 machine.At(0x40, 2 * (number - 1) + 1) << 8);
}

// Setting bit 7 of LCR turns the first two registers into the low and high divisor bytes; writing
// LCR again without it turns them back into data and interrupt enable. So lcr must come with bit 7
// clear. The rate is 115200 / divisor: 12 gives 9600 baud.
void Program(Machine& machine, uint16_t base, uint16_t divisor, uint8_t lcr, uint8_t mcr) {
    machine.PortWrite(base + UartLcr, 0x80 | lcr);
    machine.PortWrite(base + UartData, static_cast<uint8_t>(divisor));
    machine.PortWrite(base + UartIer, static_cast<uint8_t>(divisor >> 8));
    machine.PortWrite(base + UartLcr, lcr);
    // The modem lines go up last, so a device that starts talking on DTR finds the rate and format
    // already set.
    machine.PortWrite(base + UartMcr, mcr);
}

// This goes through the bus like a real program, so each call also moves machine time on by a bus
// cycle. Tests that count nanoseconds must allow for it.
bool DataReady(Machine& machine, uint16_t base) {
    return machine.PortRead(base + UartLsr) & UartLsrDataReady;
}

// termios2 carries the speed as a plain number, so rates without a B constant, such as 1280, can
// be read back. If the ioctl fails the test is marked failed and the result is 0.
unsigned TtySpeed(int fd) {
    termios2 t{};
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
    return t.c_ospeed;
}

// What the cabling told the user, one "port: message" line each.
struct Told {
    std::string text;
    // The callback writes through this object's address, so the Told must stay where it is while
    // notices can still come. Text piles up over calls; a test that wants only later notices
    // clears it first.
    CableNotice Notice() {
        return [this](int port, const std::string& message) {
            text += std::to_string(port) + ": " + message + "\n";
        };
    }
};

TEST(PlugSerialCables, UnsetMeansTheDemoDeviceOnCom1Only) {
    Machine machine;
    Told told;
    PlugSerialCables(machine, ReadHostSettings(From({})), told.Notice());
    EXPECT_EQ(told.text, "");
    EXPECT_EQ(BiosComPort(machine, 1), 0x3F8);
    EXPECT_NE(machine.UartAt(0x3F8), nullptr);
    for (int port = 2; port <= 4; ++port) {
        EXPECT_EQ(BiosComPort(machine, port), 0) << port;
        EXPECT_EQ(machine.UartAt(StandardComPort(port).base), nullptr) << port;
    }

    // The demo device is really there: it greets once DTR rises.
    Program(machine, 0x3F8, 12, 0x03, UartMcrDtr);
    // At divisor 12 and 8N1 a character is 10 bits at 9600 baud, about 1.04 ms.
    const Nanos character = machine.UartAt(0x3F8)->Line().CharacterTime();
    std::string heard;
    // Twenty character times leave room for the 12 characters checked below. Looking once per
    // character time takes each byte before the next one can arrive.
    for (int i = 0; i < 20; ++i) {
        machine.AdvanceTime(character);
        if (DataReady(machine, 0x3F8)) heard.push_back(static_cast<char>(machine.PortRead(0x3F8)));
    }
    // rfind with position 0 tries only the start of the string, so this is a "starts with" test.
    EXPECT_EQ(heard.rfind("\r\nNIMBO demo", 0), 0u) << heard;
}

TEST(PlugSerialCables, ASettingMayNameTheUartBehindTheConnector) {
    struct Case {
        const char* setting;
        const char* device;
        UartChip chip;
    };
    // Only a known chip name after the last comma is cut off. "/dev/odd,name" keeps its comma and
    // gets the 16550A, the same chip as a setting that names none.
    for (Case c : {Case{"demo", "demo", UartChip::Ns16550A}, Case{"demo,16450", "demo", UartChip::Ns16450},
                   Case{"/dev/ttyS0,8250", "/dev/ttyS0", UartChip::Ns8250},
                   Case{"tcp:host:4000,16550A", "tcp:host:4000", UartChip::Ns16550A},
                   Case{"/dev/odd,name", "/dev/odd,name", UartChip::Ns16550A}}) {
        // TakeUartChip shortens the string it is given, so each case needs a copy that can change.
        std::string device = c.setting;
        EXPECT_EQ(TakeUartChip(device), c.chip) << c.setting;
        EXPECT_EQ(device, c.device) << c.setting;
    }
    // The chip is what the program finds: a 16450 has no FIFO control.
    Machine machine;
    PlugSerialCables(machine, ReadHostSettings(From({{"NIMBO_COM1", "demo,16450"}})),
                     [](int, const std::string&) {});
    // On a 16550A this value would switch the FIFOs on, and the top bits of IIR would show it.
    machine.PortWrite(Com1Base + UartFcr, 0xC7);
    EXPECT_EQ(machine.PortRead(Com1Base + UartIir) & UartIirFifosOn, 0);
}

TEST(PlugSerialCables, EachPortGetsWhatItsVariableNames) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    Machine machine;
    Told told;
    PlugSerialCables(machine,
                     ReadHostSettings(From({{"NIMBO_COM1", "none"},
                                            {"NIMBO_COM2", pair.A()},
                                            {"NIMBO_COM3", "/nonexistent/ttyUSB9"},
                                            {"NIMBO_COM4", "demo"}})),
                     told.Notice());
    // Named after the program that reports it (here the test itself).
    EXPECT_EQ(told.text, "3: " + std::string(program_invocation_short_name) +
                             ": NIMBO_COM3=/nonexistent/ttyUSB9: cannot open: No such file or "
                             "directory\n");
    // Ports keep their own slots: COM4 stays at 0x2E8 in the fourth word although COM1 and COM3
    // are empty. A device that cannot be opened leaves its port as absent as "none" does.
    const uint16_t expected[] = {0, 0x2F8, 0, 0x2E8};
    for (int port = 1; port <= 4; ++port) {
        EXPECT_EQ(BiosComPort(machine, port), expected[port - 1]) << port;
        EXPECT_EQ(machine.UartAt(StandardComPort(port).base) != nullptr, expected[port - 1] != 0)
            << port;
    }
}

TEST(PlugSerialCables, DemodValuesListenToTheirRecording) {
    TemporaryFolder folder("nimbo-cabling");
    ASSERT_FALSE(folder.Path().empty());
    const std::string recording = folder.Path("quiet.wav");
    std::string error;
    // 11025 zero samples at 11025 Hz make one second of silence.
    ASSERT_TRUE(demod::WriteAudio(recording, std::vector<float>(11025), 11025, &error)) << error;
    Machine machine;
    Told told;
    PlugSerialCables(machine,
                     ReadHostSettings(From({{"NIMBO_COM1", "demod:" + recording},
                                            {"NIMBO_COM2", "demod:/nonexistent/chart.wav"}})),
                     told.Notice());
    // Only the start is compared, as the reason that follows the last colon is not pinned down
    // here.
    EXPECT_EQ(told.text.rfind("2: " + std::string(program_invocation_short_name) +
                                  ": NIMBO_COM2=demod:/nonexistent/chart.wav: cannot open: ",
                              0),
              0u)
        << told.text;
    EXPECT_EQ(BiosComPort(machine, 2), 0);

    Program(machine, 0x3F8, 12, 0x03, UartMcrDtr);
    const Nanos character = machine.UartAt(0x3F8)->Line().CharacterTime();
    std::string heard;
    // 120 characters of 10 bits at 9600 baud cover 125 ms of machine time.
    for (int i = 0; i < 120; ++i) {
        machine.AdvanceTime(character);
        if (DataReady(machine, 0x3F8)) heard.push_back(static_cast<char>(machine.PortRead(0x3F8)));
    }
    // A long path goes to a line of its own.
    EXPECT_NE(heard.find("listening to"), std::string::npos) << heard;
    EXPECT_NE(heard.find(recording), std::string::npos) << heard;
}

// A listening socket on 127.0.0.1 that takes one connection.
class Listener {
public:
    // The port is left at zero in bind, so the kernel picks a free one and getsockname reads it
    // back. Because the socket is listening, a client's connect can complete before accept is
    // called, which lets one thread play both ends.
    Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 1), 0);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // What the one client sends first, within a second.
    std::string FirstBytes() {
        // No client within a second gives "(no connection)", while a client that connects but
        // stays silent, or closes, gives an empty string. Anything else is the result of a single
        // read of at most 64 bytes.
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) return "(no connection)";
        int client = accept(fd_, nullptr, nullptr);
        p = {client, POLLIN, 0};
        char buffer[64];
        ssize_t n = poll(&p, 1, 1000) == 1 ? read(client, buffer, sizeof buffer) : 0;
        close(client);
        return std::string(buffer, n > 0 ? n : 0);
    }

private:
    int fd_;
    int port_ = 0;
};

TEST(PlugSerialCables, NetworkValuesConnectToTheirServers) {
    Listener raw, comPort;
    Machine machine;
    Told told;
    PlugSerialCables(machine,
                     ReadHostSettings(From({{"NIMBO_COM1", "tcp:" + raw.Address()},
                                            {"NIMBO_COM2", "rfc2217://" + comPort.Address()},
                                            {"NIMBO_COM3", "tcp:127.0.0.1:1"},
                                            {"NIMBO_COM4", "rfc2217://nowhere"}})),
                     told.Notice());
    // The two failures differ: COM3 has a well-formed address that nothing answers, while COM4 has
    // no port number and is turned down for its form. Notices come in port order.
    EXPECT_EQ(told.text,
              "3: " + std::string(program_invocation_short_name) +
                  ": NIMBO_COM3=tcp:127.0.0.1:1: cannot open: Connection refused\n4: " +
                  program_invocation_short_name +
                  ": NIMBO_COM4=rfc2217://nowhere: cannot open: not HOST:PORT\n");
    const uint16_t expected[] = {0x3F8, 0x2F8, 0, 0};
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(BiosComPort(machine, port), expected[port - 1]) << port;
    // The raw cable says nothing of its own; the other offers the COM-PORT-OPTION at once.
    EXPECT_EQ(raw.FirstBytes(), "");
    // These bytes are telnet's IAC WILL 44, and 44 is the COM-PORT-OPTION.
    EXPECT_EQ(comPort.FirstBytes().substr(0, 3), "\xff\xfb\x2c");
}

TEST(PlugSerialCables, TtyCarriesCharactersAtTheProgrammedRate) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    // A second descriptor on the cable's own end shows its speed and how much input is waiting,
    // without consuming any.
    RawFd probe(pair.A());
    RawFd far(pair.B());
    // Taken before plugging, for comparison after Shutdown.
    const unsigned speedBefore = TtySpeed(probe.get());
    Machine machine;
    Told told;
    PlugSerialCables(machine, ReadHostSettings(From({{"NIMBO_COM1", pair.A()}})), told.Notice());
    ASSERT_EQ(told.text, "");
    const uint16_t base = Com1Base;
    // 115200 / 90 = 1280, so a 10-bit character lasts exactly 7,812,500 ns.
    Program(machine, base, 90, 0x03, UartMcrDtr | UartMcrRts);  // 1280 baud, 8N1
    EXPECT_EQ(TtySpeed(probe.get()), 1280u);
    const Nanos character = machine.UartAt(base)->Line().CharacterTime();

    // From the far end: one character per character time, none early.
    far.Write("abc");
    // The pty delivers in real time, not machine time, so this waits up to two seconds for all
    // three bytes before the machine clock moves.
    for (int i = 0; i < 400 && probe.Pending() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(probe.Pending(), 3u);
    machine.AdvanceTime(ReceiveQueue::kReadInterval);  // the cable looks at the tty again
    // Each look at LSR is itself a bus cycle later than the time it starts from.
    Nanos due = machine.Now() + character;
    for (char expected : std::string("abc")) {
        // Stops at due - kBusCycle - 1; the LSR read adds its bus cycle and so looks at due - 1,
        // one nanosecond early. The AdvanceTime(1) after it reaches due.
        machine.AdvanceTime(due - machine.Now() - kBusCycle - 1);
        EXPECT_FALSE(DataReady(machine, base)) << expected;
        machine.AdvanceTime(1);
        ASSERT_TRUE(DataReady(machine, base)) << expected;
        EXPECT_EQ(machine.PortRead(base), expected);
        // Stepping from the last due time, not from Now, keeps the bus cycles spent on reads from
        // adding up.
        due += character;
    }
    EXPECT_EQ(machine.PortRead(base + UartLsr) & UartLsrOverrun, 0);

    // To the far end: a character leaves once its stop bit is out.
    machine.PortWrite(base, 'X');
    const Nanos sent = machine.Now();
    // Y is written while X is still on the line, so it has to wait its turn and leaves one
    // character time after X.
    machine.PortWrite(base, 'Y');
    // Writing Y has already moved the clock, so that is taken off to land one nanosecond before
    // X's stop bit ends.
    machine.AdvanceTime(sent + character - machine.Now() - 1);
    EXPECT_EQ(far.ReadFor(50), "");
    machine.AdvanceTime(1);
    EXPECT_EQ(far.ReadFor(200, 1), "X");
    machine.AdvanceTime(character);
    EXPECT_EQ(far.ReadFor(200, 1), "Y");

    machine.Shutdown();
    EXPECT_EQ(TtySpeed(probe.get()), speedBefore);
}

// The UART sees a device that goes as a PC would, its modem lines dropping, and the user is told
// until it is back.
TEST(PlugSerialCables, AnUnpluggedDeviceDropsItsLinesAndIsToldUntilItIsBack) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    Machine machine;
    Told told;
    PlugSerialCables(machine, ReadHostSettings(From({{"NIMBO_COM1", pair.A()}})), told.Notice());
    const uint16_t base = Com1Base;
    Program(machine, base, 90, 0x03, UartMcrDtr | UartMcrRts);
    machine.AdvanceTime(kMillisecond);
    // Reading MSR clears its delta bits, so the next read shows only what unplugging changed.
    machine.PortRead(base + UartMsr);
    const uint8_t ready = UartMsrCts | UartMsrDsr | UartMsrDcd;
    const uint8_t dropped = UartMsrDeltaCts | UartMsrDeltaDsr | UartMsrDeltaDcd;

    pair.Unplug();
    machine.AdvanceTime(kMillisecond);
    // The level bits are all down and only the deltas are set: each of CTS, DSR and DCD fell once.
    EXPECT_EQ(machine.PortRead(base + UartMsr), dropped);
    const std::string about = "1: " + std::string(program_invocation_short_name) +
                              ": NIMBO_COM1=" + pair.A() + ": ";
    EXPECT_EQ(told.text, about + "unplugged; waiting for it to come back\n");

    // Meanwhile the path leads to some other terminal: not taken, and the notice says why.
    {
        PtyPair other;
        ASSERT_TRUE(other.Ready());
        ASSERT_EQ(symlink(other.B().c_str(), pair.A().c_str()), 0);
        machine.AdvanceTime(TtyCable::kReplugInterval);
        // The lines are still down and the last read cleared the deltas, so nothing at all is set.
        EXPECT_EQ(machine.PortRead(base + UartMsr), 0);
        const std::string refused = about + "unplugged; waiting for it to come back: " + pair.A() +
                                    " leads to another device now (";
        // The refusal must begin right after the first newline, which makes it the second notice
        // and leaves the first one intact.
        EXPECT_EQ(told.text.rfind(refused), told.text.find('\n') + 1) << told.text;
        // The path has to be free again before the real device can come back to it.
        unlink(pair.A().c_str());
    }
    told.text.clear();

    ASSERT_TRUE(pair.Replug());
    RawFd probe(pair.A());
    machine.AdvanceTime(TtyCable::kReplugInterval);
    // Levels and deltas together: the three lines are up again and the program can see that they
    // changed.
    EXPECT_EQ(machine.PortRead(base + UartMsr), ready | dropped);
    // An empty message withdraws the notice for that port.
    EXPECT_EQ(told.text, "1: \n");
    // The returned tty has the programmed rate again though the program has not touched the
    // divisor since.
    EXPECT_EQ(TtySpeed(probe.get()), 1280u);
}

}  // namespace
}  // namespace vpc
