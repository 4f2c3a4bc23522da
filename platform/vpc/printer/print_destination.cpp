#include "platform/vpc/printer/print_destination.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vpc {
namespace {

const int kMostPages = 99999;

bool IsPlainQueueName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '.' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool WritePageTo(int fd, const BilevelImage& page) {
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    std::string error;
    bool written = WriteBilevelPng(file, page, &error);
    return std::fclose(file) == 0 && written;
}

// Runs lp with fixed arguments, no shell in between; true when it exits with 0.
bool RunSpooler(const std::string& queue, const std::string& path) {
    std::vector<const char*> arguments = {"lp"};
    if (!queue.empty()) {
        arguments.push_back("-d");
        arguments.push_back(queue.c_str());
    }
    arguments.push_back(path.c_str());
    arguments.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // lp's chatter ("request id is ...") would land in the middle of the screen.
        int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execvp("lp", const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ParsePrintDestination(const char* setting, PrintDestination* destination) {
    *destination = PrintDestination();
    std::string value = setting != nullptr ? setting : "";
    if (value.empty() || value == "file") return true;
    if (value == "none") {
        destination->kind = PrintDestination::Nothing;
        return true;
    }
    if (value == "lp") {
        destination->kind = PrintDestination::Spooler;
        return true;
    }
    if (value.compare(0, 3, "lp:") == 0 && IsPlainQueueName(value.substr(3))) {
        destination->kind = PrintDestination::Spooler;
        destination->queue = value.substr(3);
        return true;
    }
    return false;
}

std::string SaveNumberedPage(const std::string& folder, const BilevelImage& page) {
    for (int number = 1; number <= kMostPages; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "nimbo-print-%03d.png", number);
        std::string path = folder + "/" + name;
        // Exclusive creation: an earlier page is never overwritten, even by a second program.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::string();
        if (WritePageTo(fd, page)) return path;
        unlink(path.c_str());
        return std::string();
    }
    return std::string();
}

bool SpoolPage(const std::string& queue, const std::string& folder, const BilevelImage& page) {
    std::string pattern = folder + "/nimbo-print-XXXXXX.png";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) return false;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // lp copies the file into the spool before it exits, so ours can go afterwards.
    bool spooled = WritePageTo(fd, page) && RunSpooler(queue, path.data());
    unlink(path.data());
    return spooled;
}

namespace {
HostSettings printerSettings;
}

void PlugPrinter(const HostSettings& settings) { printerSettings = settings; }

bool DeliverPage(const BilevelImage& page) {
    PrintDestination destination;
    if (!ParsePrintDestination(printerSettings.printerCable.c_str(), &destination)) return false;
    switch (destination.kind) {
        case PrintDestination::File: return !SaveNumberedPage(".", page).empty();
        case PrintDestination::Spooler:
            return SpoolPage(destination.queue, printerSettings.temporaryFolder, page);
        case PrintDestination::Nothing: return false;
    }
    return false;
}

}  // namespace vpc
