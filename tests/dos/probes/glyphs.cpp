// Shows the printable characters from the top-left corner, so that a test can learn the screen
// font; leaves GLYPHS.RDY when they are on the screen and ends at a key.
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/runtime.h"

void Main() {
    TextAttribute = 7;
    ClearTextWindow();
    for (uint8_t code = 32; code < 127; ++code) WriteConsoleChar(code);
    ShortString name = {10, "GLYPHS.RDY"};
    FileRecord marker;
    BindFileName(marker, name);
    CreateBinaryFile(marker, 1);
    CloseBinaryFile(marker);
    CheckIoError();
    ReadKeyCode();
    ClearTextWindow();
}
