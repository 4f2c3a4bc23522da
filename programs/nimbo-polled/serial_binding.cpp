// nimbo-polled's serial operations: the polled UART on PortNumber at BaudRate.
#include "app/receiver_state.h"
#include "app/serial_operations.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "serial/polled/polled_uart.h"

void SerialStart() {}

bool SerialOpen() {
    if (PolledOpen(PortNumber, BaudRate)) return true;
    WriteConsoleText("Some error....");
    EndConsoleLine();
    CheckIoError();
    return false;
}

bool SerialReceive(uint8_t& value) {
    return PolledReceive(value);
}

// A byte that finds the transmitter busy is lost; terminal keys and the end-of-picture byte
// accept that.
void SerialSend(uint8_t value) {
    PolledSend(value);
}

// The polled UART has nothing to close; the application never calls this in nimbo-polled.
void SerialClose() {}
