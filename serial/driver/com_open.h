// Opening and closing a port of the table.
#pragma once
#include "serial/driver/com_ports.h"

// Checks the request, takes the ring from the heap, installs the entry's receive handler,
// programs UART and 8259, programs the line and, with ComTestOnOpen, runs the self-test.
// False: the port is not open and ComError says why.
bool ComOpen(uint8_t index, uint16_t base, uint8_t irq, int32_t baud, char parity,
             uint8_t dataBits, uint8_t stopBits, uint16_t bufferSize, bool ctsHandshake);
// Puts back the vector, mask bit, IER, MCR and line registers that opening changed and gives
// the ring back. Not open: status 2, nothing touched.
void ComClose(uint8_t index);
