// The receive path: one interrupt handler per table entry filling that entry's ring, and ComRead.
#pragma once
#include "platform/interrupt_handler.h"
#include "serial/driver/com_ports.h"

// Handler i serves entry i alone, whatever IRQ line the entry uses.
void ComIsr0();
void ComIsr1();
void ComIsr2();
void ComIsr3();
void ComIsr4();
void ComIsr5();
void ComIsr6();
void ComIsr7();

// The handler for entry 0..7.
InterruptEntry ComReceiveHandler(uint8_t index);

// Never waits: true with the oldest unread byte; false (value untouched) when the ring is empty,
// the port is not open or has no ring.
bool ComRead(uint8_t index, uint8_t& value);
