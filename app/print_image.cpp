#include "app/print_image.h"

#include "app/image_menu.h"
#include "app/key_codes.h"
#include "app/receiver_state.h"
#include "platform/console.h"
#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/runtime.h"

static void WritePrintNotes() {
    EndConsoleLine();
    WriteConsoleText("Note: The TSR \"GRAPHICS.COM\" must be loaded for this to work properly.");
    EndConsoleLine();
    WriteConsoleText("Prepare printer and press any key to print current fax, [ESC] to abort.");
    EndConsoleLine();
    CheckIoError();
}

void PrintImage() {
    WritePrintNotes();
    if (ReadKeyCode() == KeyEscape) {
        return;
    }
    SetVideoMode(VideoModeGraphics);
    MoveBytes(ImageBuffer, VideoMemory(), ImageBufferSize);
    BiosPrintScreen();
    SetVideoMode(VideoModeText);
    if (FarPeekByte(PrintScreenStatusByte(), 0) == PrintScreenDone) {
        WriteConsoleText("640x480 Fax printed.");
    } else {
        WriteConsoleText("Printing failed: the printer did not take the page.");
    }
    EndConsoleLine();
    CheckIoError();
    PressAnyKey();
}
