#include "ser2net_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Read from the kernel's table: a probing connection would make ser2net open the tty and busy it
// for a while after.
bool Listening(int port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            return true;
    }
    return false;
}

}  // namespace

int FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

Ser2netServer::Ser2netServer(const std::string& tty) {
    if (folder_.Path().empty()) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    comPort_ = FreeTcpPort();
    rawPort_ = FreeTcpPort();
    config_ = folder_.Path("ser2net.yaml");
    pidFile_ = folder_.Path("ser2net.pid");
    std::ofstream(config_) << "connection: &com\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << comPort_ << "\n"
                          << "  connector: serialdev," << tty << ",9600n81,local\n"
                          << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << rawPort_ << "\n"
                          << "  connector: serialdev," << tty << ",9600n81,local\n";
    Start();
}

void Ser2netServer::Start() {
    ready_ = false;
    server_ = fork();
    if (server_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        execl(SER2NET_PATH, "ser2net", "-n", "-c", config_.c_str(), "-P", pidFile_.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Listening(comPort_) && Listening(rawPort_)) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "ser2net did not listen on " << comPort_ << " and " << rawPort_;
}

void Ser2netServer::Stop() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
}

Ser2netServer::~Ser2netServer() { Stop(); }
