#include "platform/vpc/devices/tty/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vpc {
namespace {

constexpr const char kDevices[] = "/dev/";

// The name after /dev/, or the whole path, with '/' as '_'.
std::string Flattened(const std::string& path) {
    std::string name =
        path.rfind(kDevices, 0) == 0 ? path.substr(sizeof kDevices - 1) : path;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// The pid a lock file holds: ten ASCII digits as a rule, four bytes of binary in old ones, whose
// high byte no pid reaches (where "982\n" is text); 0 for one that says nothing readable.
pid_t HolderIn(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[32] = {};
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length == 4 && text[3] == '\0') {
        int32_t binary;
        std::memcpy(&binary, text, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

enum class Outcome { Taken, Ours, Held, Skipped };

// One lock file made with O_EXCL, so that of two programs at once only one has it.
Outcome Create(const std::string& file) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? Outcome::Held : Outcome::Skipped;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    bool written = write(fd, text, static_cast<size_t>(length)) == length;
    if (close(fd) != 0) written = false;
    if (written) return Outcome::Taken;
    unlink(file.c_str());
    return Outcome::Skipped;
}

// Taken, held by a live process (its pid in `holder`), or skipped for a directory it cannot use.
Outcome TakeFile(const std::string& file, pid_t& holder) {
    // A few rounds: a stale file removed may be taken by a third program in between.
    for (int round = 0; round < 3; ++round) {
        Outcome made = Create(file);
        if (made != Outcome::Held) return made;
        pid_t pid = HolderIn(file);
        if (pid == getpid()) return Outcome::Ours;
        if (Alive(pid)) {
            holder = pid;
            return Outcome::Held;
        }
        if (unlink(file.c_str()) != 0 && errno != ENOENT) return Outcome::Skipped;
    }
    return Outcome::Skipped;
}

// Held when a live process other than this one has the file; nothing is made or removed.
Outcome Respect(const std::string& file, pid_t& holder) {
    pid_t pid = HolderIn(file);
    if (pid == getpid() || !Alive(pid)) return Outcome::Skipped;
    holder = pid;
    return Outcome::Held;
}

}  // namespace

std::vector<UucpLockName> UucpLockNames(const std::string& path) {
    std::vector<UucpLockName> names;
    auto add = [&names](const std::string& name, bool taken) {
        auto same = [&name](const UucpLockName& known) { return known.name == name; };
        if (!name.empty() && std::none_of(names.begin(), names.end(), same))
            names.push_back({name, taken});
    };
    add(Flattened(path), true);
    if (char* device = realpath(path.c_str(), nullptr)) {
        add(Flattened(device), true);
        std::free(device);
    }
    if (path.rfind(kDevices, 0) != 0) add(path.substr(path.find_last_of('/') + 1), false);
    return names;
}

bool UucpLock::Take(const std::string& directory, const std::string& path, pid_t& holder) {
    Release();
    for (const UucpLockName& lock : UucpLockNames(path)) {
        const std::string file = directory + "/LCK.." + lock.name;
        const Outcome outcome = lock.taken ? TakeFile(file, holder) : Respect(file, holder);
        if (outcome == Outcome::Held) {
            Release();
            return false;
        }
        // A file of this process already (the same port opened twice) is left to its owner.
        if (outcome == Outcome::Taken) files_.push_back(file);
    }
    return true;
}

void UucpLock::Release() {
    for (const std::string& file : files_) unlink(file.c_str());
    files_.clear();
}

}  // namespace vpc
