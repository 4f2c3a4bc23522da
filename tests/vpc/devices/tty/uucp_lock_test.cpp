// The lock files serial programs agree on, in a folder of the test's own: taken, refused with the
// holder's pid, taken over from a process that is gone, and never in the way where the folder
// cannot hold them.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/vpc/devices/tty/uucp_lock.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

class UucpLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        // A path outside /dev that leads to a device, as a socat link does.
        link_ = dir_.Path() + "/com";
        ASSERT_EQ(symlink("/dev/null", link_.c_str()), 0);
    }
    void TearDown() override {
        if (other_ > 0) {
            kill(other_, SIGKILL);
            waitpid(other_, nullptr, 0);
        }
    }

    std::string File(const std::string& name) const { return dir_.Path() + "/LCK.." + name; }
    // The link's whole path, '/' as '_'.
    std::string Flat() const {
        std::string flat = link_;
        for (char& c : flat) c = c == '/' ? '_' : c;
        return flat;
    }
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    static std::string Ascii(pid_t pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
        return text;
    }
    // A process that lives until the test ends.
    pid_t Other() {
        other_ = fork();
        if (other_ == 0) {
            pause();
            _exit(0);
        }
        return other_;
    }
    // The pid of a process that has ended.
    static pid_t Gone() {
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        waitpid(pid, nullptr, 0);
        return pid;
    }

    TemporaryFolder dir_{"nimbo-uucp-lock"};
    std::string link_;
    pid_t other_ = -1;
};

TEST_F(UucpLockTest, NamesAreThoseSerialProgramsUse) {
    const struct {
        std::string path;
        std::vector<std::pair<std::string, bool>> names;
    } cases[] = {
        {"/dev/null", {{"null", true}}},
        {"/dev/pts/4", {{"pts_4", true}}},
        {"/dev/serial/by-id/usb-FTDI-if00", {{"serial_by-id_usb-FTDI-if00", true}}},
        {link_, {{Flat(), true}, {"null", true}, {"com", false}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, bool>> names;
        for (const UucpLockName& name : UucpLockNames(c.path)) names.push_back({name.name, name.taken});
        EXPECT_EQ(names, c.names) << c.path;
    }
}

TEST_F(UucpLockTest, TakenWithThePidInAsciiAndRemovedAtRelease) {
    UucpLock lock;
    pid_t holder = 0;
    ASSERT_TRUE(lock.Take(dir_.Path(), link_, holder));
    EXPECT_EQ(Text(File(Flat())), Ascii(getpid()));
    EXPECT_EQ(Text(File("null")), Ascii(getpid()));
    EXPECT_FALSE(Exists(File("com"))) << "only respected";
    struct stat status;
    ASSERT_EQ(stat(File("null").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);

    // The same port twice in this process: the second leaves the first's files alone.
    {
        UucpLock again;
        EXPECT_TRUE(again.Take(dir_.Path(), link_, holder));
    }
    EXPECT_TRUE(Exists(File("null")));
    lock.Release();
    EXPECT_FALSE(Exists(File("null")));
    EXPECT_FALSE(Exists(File(Flat())));
}

TEST_F(UucpLockTest, ALiveHolderRefusesWithItsPidAndNothingIsKept) {
    const pid_t other = Other();
    int32_t binary = other;
    const struct {
        std::string name, content;
        pid_t pid;
    } held[] = {
        {"null", Ascii(other), other},                                      // the link's device
        {"com", Ascii(other), other},                                       // the link's last part
        {"null", std::string(reinterpret_cast<char*>(&binary), 4), other},  // an old binary lock
        {"null", std::to_string(other) + "\n", other},                      // digits unpadded
        {"null", "  1\n", 1},  // four bytes of text, as "982\n" is too
    };
    for (const auto& h : held) {
        std::ofstream(File(h.name), std::ios::binary) << h.content;
        UucpLock lock;
        pid_t holder = 0;
        EXPECT_FALSE(lock.Take(dir_.Path(), link_, holder)) << h.content;
        EXPECT_EQ(holder, h.pid) << h.content;
        EXPECT_FALSE(Exists(File(Flat()))) << "a file taken before the refusal was kept";
        EXPECT_EQ(Text(File(h.name)), h.content) << "the holder's file changed";
        std::remove(File(h.name).c_str());
    }
}

TEST_F(UucpLockTest, AStaleLockIsTakenOver) {
    for (const std::string& content : {Ascii(Gone()), std::string("garbage\n"), std::string()}) {
        std::ofstream(File("null"), std::ios::binary) << content;
        UucpLock lock;
        pid_t holder = 0;
        EXPECT_TRUE(lock.Take(dir_.Path(), link_, holder)) << content;
        EXPECT_EQ(Text(File("null")), Ascii(getpid())) << content;
    }
    // The respected name of a process that is gone is neither in the way nor removed.
    std::ofstream(File("com")) << Ascii(Gone());
    UucpLock lock;
    pid_t holder = 0;
    EXPECT_TRUE(lock.Take(dir_.Path(), link_, holder));
    EXPECT_TRUE(Exists(File("com")));
}

TEST_F(UucpLockTest, AFolderThatCannotHoldThemRefusesNothing) {
    // /sys takes no new file, even from root.
    for (const std::string& folder : {dir_.Path() + "/missing", std::string("/sys")}) {
        UucpLock lock;
        pid_t holder = 0;
        EXPECT_TRUE(lock.Take(folder, "/dev/null", holder)) << folder;
        EXPECT_FALSE(Exists(folder + "/LCK..null")) << folder;
    }
}

}  // namespace
}  // namespace vpc
