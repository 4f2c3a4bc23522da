#include "tests/demod/support/private_pulse_server.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace demod {
namespace {

int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

PrivatePulseServer::PrivatePulseServer() {
    char pattern[] = "/tmp/nimbo-pulse-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    if (Run("command -v pulseaudio paplay pactl >/dev/null") != 0) return;
    // The server keeps its state under HOME and XDG_RUNTIME_DIR, given to it alone; clients find
    // it by PULSE_SERVER, this process's and the players' it starts.
    const std::string server = "unix:" + folder_ + "/native";
    setenv("PULSE_SERVER", server.c_str(), 1);
    const std::string socket = "socket=" + folder_ + "/native auth-anonymous=1";
    Run("HOME='" + folder_ + "' XDG_RUNTIME_DIR='" + folder_ + "' "
        "pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L "
        "'module-native-protocol-unix " + socket + "' -L 'module-null-sink sink_name=fax'"
        " >/dev/null 2>&1 & echo $! >'" + folder_ + "/server'");
    for (int i = 0; i < 100 && !running_; ++i) {
        running_ = Run("pactl info >/dev/null 2>&1") == 0;
        if (!running_) usleep(50000);
    }
}

PrivatePulseServer::~PrivatePulseServer() {
    if (folder_.empty()) return;
    Run("cd '" + folder_ + "' && kill $(cat player server 2>/dev/null) 2>/dev/null");
    unsetenv("PULSE_SERVER");
    Run("rm -rf '" + folder_ + "'");
}

void PrivatePulseServer::Play(const std::string& path) {
    const std::string stop = "cd '" + folder_ + "' && kill $(cat player 2>/dev/null) 2>/dev/null";
    Run(stop + "; paplay -d fax '" + path + "' 2>/dev/null & echo $! >'" + folder_ + "/player'");
}

}  // namespace demod
