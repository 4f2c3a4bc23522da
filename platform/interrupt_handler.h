// Hardware interrupt handlers. A handler keeps every register, reaches the program's globals and
// ends with an interrupt return; the build's own interrupt_stub.h supplies the entry that does so.
//
//   INTERRUPT_HANDLER(ComIsr0) { ...body... }
//   SetInterruptVector(0x0C, InterruptHandlerAddress(ComIsr0));
#pragma once
#include "platform/types.h"

typedef void (*InterruptEntry)();

// The segment:offset under which the entry can be placed in the vector table.
FarPointer InterruptHandlerAddress(InterruptEntry entry);

#include "interrupt_stub.h"  // defines INTERRUPT_ENTRY_STUB(name, body)

#define INTERRUPT_HANDLER(name)          \
    static void name##Body();            \
    INTERRUPT_ENTRY_STUB(name, name##Body) \
    static void name##Body()
