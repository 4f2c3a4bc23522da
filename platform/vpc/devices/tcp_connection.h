// A TCP connection to a serial server: "HOST:PORT" (an IPv6 host in brackets, "[::1]:2000").
#pragma once
#include <string>

namespace vpc {

// Splits "HOST:PORT"; false when either part is missing or the port is not 1..65535.
bool SplitHostPort(const std::string& address, std::string& host, std::string& port);

// A connected, non-blocking socket, or -1 with `reason` set. Gives up after `timeoutMs`.
int ConnectTcp(const std::string& address, int timeoutMs, std::string& reason);

}  // namespace vpc
