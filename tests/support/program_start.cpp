#include "tests/support/program_start.h"

#include "app/receiver_state.h"
#include "platform/common/break_request.h"
#include "platform/common/heap.h"
#include "platform/common/text_screen.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "serial/driver/com_ports.h"
#include "serial/polled/polled_uart.h"

namespace vpc {

void ResetPortableGlobals() {
    PortNumber = 0;
    BaudRate = 0;
    ImageBuffer = FarPointer{};
    for (ComPortRecord& port : ComPorts) port = ComPortRecord();
    ComError = ComOk;
    ComTestOnOpen = true;
    ComSavedExitHandler = nullptr;
    ComSavedPicMask = 0;
    PolledPortBase = 0;
    // The heap lives in the last machine's memory, not this one's.
    HeapReady = false;
    ExitHandlerHook = nullptr;
    PendingIoError = 0;
    BreakRequested = 0;
    TextAttribute = 7;
    CurrentWindow = TextWindow{0, 0, TextColumns - 1, TextRows - 1};
}

}  // namespace vpc
