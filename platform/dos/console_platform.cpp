// The DOS side of the console kept on text memory: the visible cursor, the bell, text over a
// graphics screen through the BIOS teletype, and plain lines on redirected standard output.
#include "platform/common/break_request.h"
#include "platform/common/console_platform.h"
#include "platform/common/text_screen.h"
#include "platform/console.h"
#include "platform/far_memory.h"
#include "platform/runtime.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

static const FarPointer BiosVideoMode = {0x0049, 0x0040};
static const uint8_t Bell = 7;

static bool Redirected;
static char LineBuffer[128];
static uint8_t LineLength;

static bool InTextMode() {
    uint8_t mode = FarPeekByte(BiosVideoMode, 0);
    return mode == 2 || mode == 3 || mode == 7;
}

static void Teletype(uint8_t code) {
    DosRegisters registers = DosRegistersFor(0x0E00 | code);
    registers.bx = TextAttribute;
    DosCall(0x10, &registers);
}

void DosShowCursor() {
    DosRegisters registers = DosRegistersFor(0x0200);
    registers.dx = static_cast<uint16_t>(CursorRow() << 8 | CursorColumn());
    DosCall(0x10, &registers);
}

static void FlushLine() {
    if (LineLength == 0) return;
    DosWriteStandardOutput(LineBuffer, LineLength);
    LineLength = 0;
}

static void WriteRedirected(uint8_t code) {
    if (code == Bell) return;
    LineBuffer[LineLength++] = static_cast<char>(code);
    if (code == '\n' || LineLength == sizeof LineBuffer) FlushLine();
}

void PlatformCheckpoint() { HandleBreakRequest(); }

void ShowConsoleByte(uint8_t code) {
    if (Redirected) {
        WriteRedirected(code);
    } else if (!InTextMode()) {
        // Text memory is not on the screen in graphics mode: the BIOS draws over the picture.
        Teletype(code);
    } else if (code == Bell) {
        Teletype(code);
    } else {
        DosShowCursor();
    }
}

void DosOpenConsole() { Redirected = DosOutputRedirected(); }

void DosCloseConsole() { FlushLine(); }
