// What is plugged into each serial port of the virtual PC: NIMBO_COM1..NIMBO_COM4 say it, as a
// cable would. Values: `none`, `demo` (the built-in demodulator), `tcp:HOST:PORT` (a serial
// server's raw socket), `rfc2217://HOST:PORT` (a serial server speaking the telnet COM-PORT-OPTION)
// or the path of a tty.
#pragma once
#include <iostream>
#include <memory>
#include <string>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/settings.h"

namespace vpc {

// Null for `none`; null with `reason` set when a tty cannot be opened or a server not reached.
std::unique_ptr<SerialCable> MakeSerialCable(const std::string& setting, std::string& reason);

// Adds a UART at the standard address for every port with something plugged in and lists it in
// the BIOS table; a port whose tty cannot be opened is reported on `errors` and left absent.
void PlugSerialCables(Machine& machine, const HostSettings& settings,
                      std::ostream& errors = std::cerr);

}  // namespace vpc
