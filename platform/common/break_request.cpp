#include "platform/common/break_request.h"

#include "platform/console.h"
#include "platform/runtime.h"

volatile uint8_t BreakRequested;

static const uint8_t BreakExitCode = 255;

void HandleBreakRequest() {
    if (BreakRequested == 0) {
        return;
    }
    BreakRequested = 0;
    WriteConsoleText("^C");
    EndConsoleLine();
    TerminateProgram(BreakExitCode);
}
