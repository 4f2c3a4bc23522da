// ser2net in front of a tty, on 127.0.0.1: one port speaking the telnet COM-PORT-OPTION and one
// raw, both leading to the same tty. Started by the object, stopped with it.
#pragma once
#include <sys/types.h>

#include <string>

#include "tests/support/temporary_folder.h"

class Ser2netServer {
public:
    explicit Ser2netServer(const std::string& tty);  // fails the test when ser2net does not listen
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    std::string ComPortAddress() const { return "127.0.0.1:" + std::to_string(comPort_); }
    std::string RawAddress() const { return "127.0.0.1:" + std::to_string(rawPort_); }
    bool Ready() const { return ready_; }
    void Stop();
    // Again on the same ports, after Stop.
    void Start();

private:
    TemporaryFolder folder_{"nimbo-ser2net"};  // its configuration and pid file
    std::string config_, pidFile_;
    int comPort_ = 0, rawPort_ = 0;
    pid_t server_ = -1;
    bool ready_ = false;
};

// A port number nothing listens on at the moment.
int FreeTcpPort();
