#include "serial/driver/com_receive.h"

#include "platform/far_memory.h"
#include "platform/hardware.h"

static uint16_t NextSlot(uint16_t slot, uint16_t size) {
    ++slot;
    return slot > size ? 1 : slot;
}

// One byte per interrupt. A full ring keeps what it holds: the new byte is dropped, since
// moving the head onto the tail would make every unread byte look read.
static inline void ReceiveOneByte(ComPortRecord& port) {
    const uint8_t value = PortRead(port.BaseAddress + UartData);
    const uint16_t head = port.RxHead;
    const uint16_t next = NextSlot(head, port.RxBufferSize);
    if (next != port.RxTail) {
        FarPokeByte(port.RxBuffer, static_cast<uint16_t>(head - 1), value);
        port.RxHead = next;
    }
    PortWrite(PicCommandPort, PicEndOfInterrupt);
}

INTERRUPT_HANDLER(ComIsr0) { ReceiveOneByte(ComPorts[0]); }
INTERRUPT_HANDLER(ComIsr1) { ReceiveOneByte(ComPorts[1]); }
INTERRUPT_HANDLER(ComIsr2) { ReceiveOneByte(ComPorts[2]); }
INTERRUPT_HANDLER(ComIsr3) { ReceiveOneByte(ComPorts[3]); }
INTERRUPT_HANDLER(ComIsr4) { ReceiveOneByte(ComPorts[4]); }
INTERRUPT_HANDLER(ComIsr5) { ReceiveOneByte(ComPorts[5]); }
INTERRUPT_HANDLER(ComIsr6) { ReceiveOneByte(ComPorts[6]); }
INTERRUPT_HANDLER(ComIsr7) { ReceiveOneByte(ComPorts[7]); }

InterruptEntry ComReceiveHandler(uint8_t index) {
    static const InterruptEntry handlers[ComPortCount] = {
        ComIsr0, ComIsr1, ComIsr2, ComIsr3, ComIsr4, ComIsr5, ComIsr6, ComIsr7,
    };
    return handlers[index];
}

bool ComRead(uint8_t index, uint8_t& value) {
    if (!ComIndexInTable(index)) {
        return false;
    }
    ComPortRecord& port = ComPorts[index];
    // A closed port's buffer has gone back to the heap.
    if (!port.IsOpen || port.RxHead == port.RxTail) {
        return false;
    }
    value = FarPeekByte(port.RxBuffer, static_cast<uint16_t>(port.RxTail - 1));
    port.RxTail = NextSlot(port.RxTail, port.RxBufferSize);
    return true;
}
