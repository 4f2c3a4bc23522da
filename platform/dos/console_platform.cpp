// The DOS side of the console kept on text memory: the visible cursor, the bell, text over a
// graphics screen through the BIOS, and plain lines on redirected standard output.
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
static const uint8_t Backspace = 8;
static const uint8_t LineFeed = 10;
static const uint8_t CarriageReturn = 13;

static bool Redirected;
// The console's cursor before the byte being shown, which is where a drawn byte landed.
static uint8_t LandingColumn, LandingRow;
static char LineBuffer[128];
static uint8_t LineLength;

static bool InTextMode() {
    uint8_t mode = FarPeekByte(BiosVideoMode, 0);
    return mode == 2 || mode == 3 || mode == 7;
}

// The BIOS teletype sounds the bell without moving the cursor.
static void Beep() {
    DosRegisters registers = DosRegistersFor(0x0E00 | Bell);
    DosCall(0x10, &registers);
}

static void SetBiosCursor(uint8_t column, uint8_t row) {
    DosRegisters registers = DosRegistersFor(0x0200);
    registers.dx = static_cast<uint16_t>(row << 8 | column);
    DosCall(0x10, &registers);
}

void DosShowCursor() { SetBiosCursor(CursorColumn(), CursorRow()); }

static void RememberCursor() {
    LandingColumn = CursorColumn();
    LandingRow = CursorRow();
}

// Text memory is not on the screen in graphics mode: the BIOS draws the character over the
// picture in the cell the console put it in, and the console's cursor stays its own.
static void DrawOverPicture(uint8_t code) {
    uint8_t column = CursorColumn(), row = CursorRow();
    SetBiosCursor(LandingColumn, LandingRow);
    DosRegisters registers = DosRegistersFor(0x0900 | code);
    registers.bx = TextAttribute & 0x0F;
    registers.cx = 1;
    DosCall(0x10, &registers);
    SetBiosCursor(column, row);
}

static bool OutputRedirected() {
    DosRegisters registers = DosRegistersFor(0x4400);
    registers.bx = 1;
    DosCall(0x21, &registers);
    if (registers.flags & DosCarryFlag) return false;
    const uint16_t IsDevice = 0x80, IsConsoleOutput = 0x02;
    return !(registers.dx & IsDevice) || !(registers.dx & IsConsoleOutput);
}

void DosWriteStandardOutput(const char* text, uint16_t length) {
    DosRegisters registers = DosRegistersFor(0x4000);
    registers.bx = 1;
    registers.cx = length;
    registers.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
    DosCall(0x21, &registers);
    if ((registers.flags & DosCarryFlag) || registers.ax < length) {
        if (PendingIoError == 0) PendingIoError = (registers.flags & DosCarryFlag) ? registers.ax : 101;
    }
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

void PlatformCheckpoint() {
    HandleBreakRequest();
    RememberCursor();
}

void ShowConsoleByte(uint8_t code) {
    bool drawn = code != Bell && code != Backspace && code != LineFeed && code != CarriageReturn;
    if (Redirected) {
        WriteRedirected(code);
    } else if (code == Bell) {
        Beep();
    } else if (InTextMode()) {
        DosShowCursor();
    } else if (drawn) {
        DrawOverPicture(code);
    }
    RememberCursor();
}

void DosOpenConsole() { Redirected = OutputRedirected(); }

void DosCloseConsole() { FlushLine(); }
