// Sending one byte, with the optional CTS handshake.
#pragma once
#include "serial/driver/com_ports.h"

// True: the byte is in the transmitter. False: not open (status 2) or no CTS within the
// countdown (status 6), and nothing is sent. Waits without limit for an empty transmitter.
bool ComWrite(uint8_t index, uint8_t value);
