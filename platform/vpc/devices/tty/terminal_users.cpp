#include "platform/vpc/devices/tty/terminal_users.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vpc {
namespace {

// Through the C library's streams rather than the C++ ones, whose locale machinery would be
// a third of the program's code.
template <typename EachLine>
void ReadLines(const std::string& path, EachLine each) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        if (!each(std::string(line))) break;
    }
    std::fclose(file);
}

std::string FirstLine(const std::string& path) {
    std::string first;
    ReadLines(path, [&first](const std::string& line) {
        first = line;
        return false;
    });
    return first;
}

std::string Named(const std::string& what, const std::string& pid) {
    const std::string name = FirstLine("/proc/" + pid + "/comm");
    return what + " " + (name.empty() ? "a process" : name) + " (pid " + pid + ")";
}

// The controlling terminal in /proc/PID/stat, decoded as the kernel packs it.
bool ControlledBy(const std::string& pid, dev_t device) {
    const std::string stat = FirstLine("/proc/" + pid + "/stat");
    const size_t after = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (after == std::string::npos) return false;
    unsigned long tty = 0;
    if (std::sscanf(stat.c_str() + after + 1, " %*s %*s %*s %*s %lu", &tty) != 1 || tty == 0)
        return false;
    const unsigned int major = (tty >> 8) & 0xfff, minor = (tty & 0xff) | ((tty >> 12) & 0xfff00);
    return makedev(major, minor) == device;
}

// Whether the process holds the terminal, and whether it holds the master of the pty as well.
void Holds(const std::string& pid, dev_t device, bool& terminal, bool& master) {
    terminal = master = false;
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) return;
    const std::string index = "tty-index:\t" + std::to_string(minor(device));
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        if (stat((fds + "/" + entry->d_name).c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) continue;
        if (info.st_rdev == device) terminal = true;
        // A master's fdinfo names its pty: ptmx is character device 5:2.
        if (info.st_rdev == makedev(5, 2)) {
            ReadLines("/proc/" + pid + "/fdinfo/" + entry->d_name, [&](const std::string& line) {
                if (line == index) master = true;
                return !master;
            });
        }
    }
    closedir(dir);
}

bool IsPtySlave(dev_t device) { return major(device) >= 136 && major(device) <= 143; }

}  // namespace

std::string TerminalTakenBy(dev_t device) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return "";
    const std::string self = std::to_string(getpid());
    std::string taken;
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        if (ControlledBy(pid, device)) {
            taken = Named("the controlling terminal of", pid);
            break;
        }
        bool terminal = false, master = false;
        Holds(pid, device, terminal, master);
        if (terminal && !(master && IsPtySlave(device))) {
            taken = Named("open in", pid);
            break;
        }
    }
    closedir(proc);
    return taken;
}

}  // namespace vpc
