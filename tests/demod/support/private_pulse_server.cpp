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
    const std::string& folder = folder_.Path();
    if (folder.empty()) return;
    if (Run("command -v pulseaudio paplay pactl >/dev/null") != 0) return;
    // The server keeps its state under HOME and XDG_RUNTIME_DIR, given to it alone; clients find
    // it by PULSE_SERVER, this process's and the players' it starts.
    const std::string server = "unix:" + folder + "/native";
    setenv("PULSE_SERVER", server.c_str(), 1);
    const std::string socket = "socket=" + folder + "/native auth-anonymous=1";
    Run("HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder + "' "
        "pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L "
        "'module-native-protocol-unix " + socket + "' -L 'module-null-sink sink_name=fax'"
        " >/dev/null 2>&1 & echo $! >'" + folder + "/server'");
    for (int i = 0; i < 100 && !running_; ++i) {
        running_ = Run("pactl info >/dev/null 2>&1") == 0;
        if (!running_) usleep(50000);
    }
}

PrivatePulseServer::~PrivatePulseServer() {
    if (folder_.Path().empty()) return;
    Run("cd '" + folder_.Path() + "' && kill $(cat player server 2>/dev/null) 2>/dev/null");
    unsetenv("PULSE_SERVER");
}

void PrivatePulseServer::Play(const std::string& path) {
    const std::string& folder = folder_.Path();
    const std::string stop = "cd '" + folder + "' && kill $(cat player 2>/dev/null) 2>/dev/null";
    Run(stop + "; paplay -d fax '" + path + "' 2>/dev/null & echo $! >'" + folder + "/player'");
}

}  // namespace demod
