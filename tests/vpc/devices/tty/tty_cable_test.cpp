// The tty cable against real ptys: what the UART programs must reach the kernel's tty, and
// bytes must cross in both directions without loss.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vpc/devices/tty/tty_cable.h"
#include "tests/support/pty_pair.h"
#include "tests/vpc/devices/line_settings.h"
#include "tests/vpc/devices/receive_all.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

termios2 KernelSettings(int fd) {
    termios2 t{};
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
    return t;
}

std::unique_ptr<TtyCable> OpenCable(const std::string& path) {
    std::string reason;
    auto cable = TtyCable::Open(path, reason);
    EXPECT_TRUE(cable) << reason;
    return cable;
}

// A pty keeps any speed, the stop bits and the parity sense, but forces CS8 and clears PARENB
// whatever is asked; those two are only visible on a real port.
TEST(TtyCable, ProgrammedSpeedAndFormatReachTheTty) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    RawFd probe(pair.A());
    struct Case {
        LineSettings line;
        unsigned speed;
        tcflag_t code, paritySense, stop;
    } cases[] = {
        {Line(90, 8, 'N', 1), 1280, BOTHER, 0, 0},
        {Line(12, 7, 'E', 1), 9600, B9600, 0, 0},
        {Line(3, 8, 'O', 2), 38400, B38400, PARODD, CSTOPB},
        {Line(7, 6, 'M', 1), 16457, BOTHER, PARODD | CMSPAR, 0},
        {Line(1, 5, 'S', 2), 115200, B115200, CMSPAR, CSTOPB},
        // Divisor 0 counts as 65536: the slowest rate, never 0, which means "hang up".
        {Line(0, 8, 'N', 1), 2, BOTHER, 0, 0},
    };
    for (const Case& c : cases) {
        cable->LineChanged(c.line);
        termios2 t = KernelSettings(probe.get());
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(t.c_cflag & CBAUD, c.code);
        EXPECT_EQ((t.c_cflag >> IBSHIFT) & CBAUD, c.code);
        EXPECT_EQ(t.c_ospeed, c.speed);
        EXPECT_EQ(t.c_ispeed, c.speed);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.paritySense);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stop);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    }
}

TEST(TtyCable, BytesCrossBothWaysWithoutLoss) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    RawFd far(pair.B());

    for (uint8_t byte : std::string("to the device\r\x03\xff"))
        cable->Transmit(byte, 0);
    EXPECT_EQ(far.ReadFor(200), std::string("to the device\r\x03\xff"));

    // Far more than the cable's queue and the kernel's buffer together: the sender is held
    // back, not dropped.
    Nanos now = 0;
    ExpectArrivesWhole(*cable, far, EveryByteValue(100000), now);
    uint8_t byte;
    EXPECT_FALSE(cable->Receive(now + kSecond, byte));

    // Data that looks like the kernel's marks is data: the kernel doubles its FFh.
    const std::string marksAsData("\xff\x00\x00\xff\x00" "A\xff\xff", 8);
    far.Write(marksAsData);
    std::string got;
    for (int i = 0; i < 200 && got.size() < marksAsData.size(); ++i) {
        now += ReceiveQueue::kReadInterval;
        if (!cable->Receive(now, byte)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        got.push_back(static_cast<char>(byte));
        EXPECT_EQ(cable->ReceivedCondition(), LineCondition::None) << got.size();
    }
    EXPECT_TRUE(got == marksAsData);
}

TEST(TtyCable, StaleInputIsFlushedAtOpen) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    RawFd probe(pair.A());  // keeps the tty, and its input queue, alive before the cable opens
    RawFd far(pair.B());
    far.Write("stale");
    for (int i = 0; i < 200 && probe.Pending() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(probe.Pending(), 5u);

    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    far.Write("fresh");
    Nanos now = 0;
    EXPECT_EQ(ReceiveAll(*cable, 5, now), "fresh");
}

// A stream costs one read for what a wake-up finds, not one for every few bytes: the first look
// empties the tty's queue, and the rest comes from the cable's own without a look at the tty.
TEST(TtyCable, OneLookTakesAllTheTtyHolds) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    RawFd probe(pair.A());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    RawFd far(pair.B());
    std::string sent;
    for (int i = 0; i < 1000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
    far.Write(sent);
    for (int i = 0; i < 200 && probe.Pending() < sent.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(probe.Pending(), sent.size());

    std::string got;
    uint8_t byte;
    ASSERT_TRUE(cable->Receive(0, byte));
    got.push_back(static_cast<char>(byte));
    EXPECT_EQ(probe.Pending(), 0u);
    far.Write("later");
    for (int i = 0; i < 200 && probe.Pending() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Every read interval a look would be due, were the queue empty.
    bool lookedEarly = false;
    for (Nanos now = 0; cable->Receive(now, byte); now += ReceiveQueue::kReadInterval) {
        got.push_back(static_cast<char>(byte));
        lookedEarly |= got.size() < sent.size() && probe.Pending() < 5;
    }
    EXPECT_FALSE(lookedEarly) << "read the tty while the queue still held bytes";
    EXPECT_EQ(got, sent + "later");
    EXPECT_EQ(probe.Pending(), 0u);
}

TEST(TtyCable, ShutdownPutsTheTtyBack) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    RawFd probe(pair.A());
    termios2 before = KernelSettings(probe.get());
    before.c_cflag = (before.c_cflag & ~(CBAUD | CSIZE | PARENB | PARODD)) | B4800 | CS7 | PARENB;
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(ioctl(probe.get(), TCSETS2, &before), 0);
    before = KernelSettings(probe.get());

    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    cable->LineChanged(Line(12, 8, 'N', 1));
    ASSERT_EQ(KernelSettings(probe.get()).c_ospeed, 9600u);
    cable->Shutdown();

    termios2 after = KernelSettings(probe.get());
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_ospeed, 4800u);
    // Nothing the machine does after shutdown reaches the tty any more.
    cable->LineChanged(Line(3, 8, 'N', 1));
    EXPECT_EQ(KernelSettings(probe.get()).c_ospeed, 4800u);
}

TEST(TtyCable, PtyWithoutModemLinesIsAReadyPeer) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    cable->ModemOutputsChanged(true, true);
    ModemInputs inputs = cable->Inputs(0);
    EXPECT_TRUE(inputs.cts);
    EXPECT_TRUE(inputs.dsr);
    EXPECT_TRUE(inputs.dcd);
    EXPECT_FALSE(inputs.ri);
    EXPECT_EQ(cable->InputsSteadyUntil(0), kNever) << "a pty has no modem lines to read again";
}

// Pulled out and put back: what was read before is still delivered, the UART sees the modem
// lines drop, nothing polls the dead descriptor, and the device that comes back under the path
// gets the line the UART programmed last.
TEST(TtyCable, AHungUpDeviceIsUnpluggedUntilItComesBackUnderItsPath) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    std::vector<bool> reports;
    cable->OnUnplugged([&reports](bool unplugged, const std::string&) { reports.push_back(unplugged); });
    cable->LineChanged(Line(90, 8, 'N', 1));
    Nanos now = 0;
    {
        RawFd far(pair.B());
        far.Write("before");
        EXPECT_EQ(ReceiveAll(*cable, 2, now), "be");
    }
    pair.Unplug();
    cable->Woken();  // as the machine's poll reports the hang-up
    EXPECT_EQ(ReceiveAll(*cable, 4, now), "fore");
    EXPECT_TRUE(cable->Unplugged());
    const std::string lock = std::string(kUucpLockDirectory) + "/LCK.." + UucpLockNames(pair.A())[0].name;
    EXPECT_NE(access(lock.c_str(), F_OK), 0) << "an unplugged port keeps its lock file";
    EXPECT_EQ(reports, std::vector<bool>{true});
    ModemInputs inputs = cable->Inputs(now);
    EXPECT_FALSE(inputs.cts || inputs.dsr || inputs.dcd);
    EXPECT_EQ(cable->WakeDescriptor(), -1);
    const Nanos lookAgain = cable->NextEvent(now);
    EXPECT_GT(lookAgain, now);
    EXPECT_LE(lookAgain, now + TtyCable::kReplugInterval);
    cable->Transmit('x', now);  // to nobody

    ASSERT_TRUE(pair.Replug());
    RawFd probe(pair.A());
    uint8_t byte;
    EXPECT_FALSE(cable->Receive(lookAgain - 1, byte));
    EXPECT_TRUE(cable->Unplugged()) << "looked before its time";
    now = lookAgain;
    EXPECT_FALSE(cable->Receive(now, byte));
    EXPECT_FALSE(cable->Unplugged());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(access(lock.c_str(), F_OK) == 0, access(kUucpLockDirectory, W_OK) == 0);
    EXPECT_EQ(KernelSettings(probe.get()).c_ospeed, 1280u);
    EXPECT_TRUE(cable->Inputs(now).dcd);
    EXPECT_EQ(cable->NextEvent(now), kNever);
    RawFd far(pair.B());
    far.Write("after");
    EXPECT_EQ(ReceiveAll(*cable, 5, now), "after");
    cable->Transmit('y', now);
    EXPECT_EQ(far.ReadFor(200), "y");
}

bool Exclusive(int fd) {
    int exclusive = 0;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

// A process of its own that holds `slave` (not its master): as its controlling terminal (a
// login on it), or open.
pid_t HoldInChild(const std::string& slave, int master, bool controlling) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        close(master);
        if (controlling) setsid();
        int fd = open(slave.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
        [[maybe_unused]] ssize_t told = write(ready[1], fd >= 0 ? "y" : "n", 1);
        pause();
        _exit(0);
    }
    char held = 'n';
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    close(ready[0]);
    close(ready[1]);
    return child;
}

// A socat link left behind by a socat that was killed leads to whatever pty gets its number
// next: someone's login, a terminal another program has open, another device. None of them is
// taken, nor changed, and the notice says why; the device itself, back with nobody on it, is.
TEST(TtyCable, AReplugTakesNoTerminalButItsOwnDeviceWithNobodyOnIt) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    auto cable = OpenCable(pair.A());
    ASSERT_TRUE(cable);
    std::vector<std::pair<bool, std::string>> reports;
    cable->OnUnplugged([&reports](bool unplugged, const std::string& why) {
        reports.emplace_back(unplugged, why);
    });
    const std::string device = std::filesystem::read_symlink(pair.A());
    ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    const unsigned number = std::stoul(device.substr(9));
    pair.Unplug();
    pair.FreeNumber();
    ASSERT_EQ(symlink(device.c_str(), pair.A().c_str()), 0);
    cable->Woken();
    Nanos now = 0;
    uint8_t byte;
    EXPECT_FALSE(cable->Receive(now, byte));
    ASSERT_TRUE(cable->Unplugged());

    auto look = [&] {
        now += TtyCable::kReplugInterval;
        return cable->Receive(now, byte);
    };
    const struct {
        const char* who;
        bool controlling;
        const char* why;
    } users[] = {
        {"a login", true, " is back as the controlling terminal of "},
        {"a program", false, " is back as open in "},
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.who);
        const int master = PtyNumberedAfter(number, -1);
        ASSERT_GE(master, 0) << "pty " << number << " did not come free";
        const pid_t child = HoldInChild(device, master, user.controlling);
        ASSERT_EQ(write(master, "secret\r", 7), 7);
        EXPECT_FALSE(look());
        EXPECT_FALSE(look());
        EXPECT_TRUE(cable->Unplugged());
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().first);
        EXPECT_EQ(reports.back().second.rfind(pair.A() + user.why, 0), 0u) << reports.back().second;
        RawFd probe(device);
        EXPECT_FALSE(Exclusive(probe.get()));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(master);
    }
    {
        SCOPED_TRACE("another device");
        PtyPair other;
        ASSERT_TRUE(other.Ready());
        const std::string another = std::filesystem::read_symlink(other.A()) == device
                                        ? other.B()
                                        : other.A();
        unlink(pair.A().c_str());
        ASSERT_EQ(symlink(another.c_str(), pair.A().c_str()), 0);
        EXPECT_FALSE(look());
        EXPECT_TRUE(cable->Unplugged());
        EXPECT_NE(reports.back().second.find(" leads to another device now ("), std::string::npos)
            << reports.back().second;
        unlink(pair.A().c_str());
    }
    const int master = PtyNumberedAfter(number, -1);
    ASSERT_GE(master, 0) << "pty " << number << " did not come free";
    ASSERT_EQ(symlink(device.c_str(), pair.A().c_str()), 0);
    look();
    EXPECT_FALSE(cable->Unplugged());
    EXPECT_EQ(reports.back(), std::make_pair(false, std::string()));
    close(master);
}

// A second program on a port would split its data and take the first one's settings for the
// port's own.
TEST(TtyCable, APortIsForOneProgramAtATime) {
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    RawFd probe(pair.A());
    auto first = OpenCable(pair.A());
    ASSERT_TRUE(first);
    EXPECT_TRUE(Exclusive(probe.get()));

    std::string reason;
    EXPECT_FALSE(TtyCable::Open(pair.A(), reason));
    EXPECT_EQ(reason, "in use by another program");
    // As a serial tool holds it: the lock alone.
    first.reset();
    EXPECT_FALSE(Exclusive(probe.get()));
    RawFd tool(pair.A());
    ASSERT_EQ(flock(tool.get(), LOCK_EX | LOCK_NB), 0);
    termios2 before = KernelSettings(probe.get());
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(ioctl(tool.get(), TCSETS2, &before), 0);
    EXPECT_FALSE(TtyCable::Open(pair.A(), reason));
    EXPECT_EQ(reason, "in use by another program");
    EXPECT_EQ(KernelSettings(probe.get()).c_lflag, before.c_lflag) << "the refused open changed it";
    flock(tool.get(), LOCK_UN);
    EXPECT_TRUE(OpenCable(pair.A()));
}

std::string LockFile(const std::string& name) { return std::string(kUucpLockDirectory) + "/LCK.." + name; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The lock files of /var/lock, as minicom and ser2net take them: held while the port is the
// cable's, and a live holder's refuses it before anything is changed.
TEST(TtyCable, TheLockFilesOfSerialProgramsAreTakenAndRespected) {
    if (access(kUucpLockDirectory, W_OK) != 0) GTEST_SKIP() << kUucpLockDirectory << " cannot be written";
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    std::vector<std::string> files;
    for (const UucpLockName& name : UucpLockNames(pair.A()))
        if (name.taken) files.push_back(LockFile(name.name));
    ASSERT_EQ(files.size(), 2u);  // the link's and the pty's
    {
        auto cable = OpenCable(pair.A());
        ASSERT_TRUE(cable);
        for (const std::string& file : files) {
            std::ifstream in(file);
            int pid = 0;
            in >> pid;
            EXPECT_EQ(pid, getpid()) << file;
        }
    }
    for (const std::string& file : files) EXPECT_FALSE(Exists(file)) << "left behind: " << file;

    pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    std::ofstream(files[1]) << std::setw(10) << other << "\n";
    RawFd probe(pair.A());
    const termios2 before = KernelSettings(probe.get());
    std::string reason;
    EXPECT_FALSE(TtyCable::Open(pair.A(), reason));
    EXPECT_EQ(reason, "in use by another program (pid " + std::to_string(other) + ")");
    EXPECT_EQ(KernelSettings(probe.get()).c_lflag, before.c_lflag) << "the refused open changed it";
    EXPECT_FALSE(Exists(files[0])) << "a lock kept after the refusal";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    // Its process gone, the lock is stale: taken over.
    EXPECT_TRUE(OpenCable(pair.A()));
}

TEST(TtyCable, PathsThatAreNoTtyAreRefusedWithTheReason) {
    TemporaryFolder dir("nimbo-notty");
    ASSERT_FALSE(dir.Path().empty());
    std::string file = dir.Path("plain");
    std::ofstream(file) << "x";
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.Path("missing"), "No such file or directory"},
        {file, "not a terminal"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(TtyCable::Open(c.path, reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
}

}  // namespace
}  // namespace vpc
