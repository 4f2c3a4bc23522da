#include "platform/pc/screens.h"
#include "app/image_menu.h"

#include "app/image_file.h"
#include "app/key_codes.h"
#include "app/print_image.h"
#include "app/text_conversion.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hardware.h"
#include "platform/runtime.h"

static const uint8_t SelectionColumn = 2;
static const uint8_t SelectionRow = 9;

static void DrawMenu() {
    static const char* const lines[] = {
        "Fax Reception Finished.",
        "Note: [P]rint requires that GRAPHICS.COM be loaded prior to printing.",
        "      GRAPHICS.COM is a file included with MS-DOS as a support file.",
        "Choose:",
        "[S]ave Image",
        "[L]oad Image",
        "[P]rint Current",
        "[D]one/Return to command mode",
        "[ ] Selection",
    };
    ClearTextWindow();
    for (const char* line : lines) {
        WriteConsoleText(line);
        EndConsoleLine();
    }
    CheckIoError();
}

static bool IsSelection(uint8_t code) {
    return code == 'S' || code == 'L' || code == 'P' || code == 'D' || code == KeyEscape;
}

// Extended keys arrive as two codes: the 0 is echoed and ignored, the second judged as a letter.
static uint8_t ReadSelection() {
    uint8_t code;
    do {
        MoveTextCursor(SelectionColumn, SelectionRow);
        code = UpperCaseChar(ReadKeyCode());
        WriteConsoleChar(code);
        CheckIoError();
    } while (!IsSelection(code));
    return code;
}

static const char* FileErrorWords(uint16_t error) {
    switch (error) {
        case 2: return "file not found";
        case 3: return "path not found";
        case 4: return "too many open files";
        case 5: return "access denied";
        case 6: return "invalid file handle";
        case 12: return "invalid file access";
        case 15: return "invalid drive";
        case 100: return "the file is shorter than a picture";
        case 101: return "the disk is full";
        case 150: return "the disk is write-protected";
        case 152: return "the drive is not ready";
        case 154: return "the disk could not be read";
        default: return "the file operation failed";
    }
}

// The picture in ImageBuffer is kept; the user reads the reason and the menu comes back.
static void ReportFileFailure(uint16_t error) {
    WriteConsoleText("Error ");
    WriteConsoleNumber(error);
    WriteConsoleText(": ");
    WriteConsoleText(FileErrorWords(error));
    EndConsoleLine();
    CheckIoError();
    PressAnyKey();
    SetVideoMode(VideoModeText);
}

static bool Refused(const char* first, const char* second) {
    WriteConsoleText(first);
    WriteConsoleText(second);
    EndConsoleLine();
    CheckIoError();
    PressAnyKey();
    return false;
}

// An empty name would mean the standard input or output: a load would wait on the keyboard for
// 38400 bytes, a save would pour the picture onto the screen. Neither is what Enter alone meant.
// A name the platform cannot take as typed is refused, never cut or changed into another.
static bool NameUsable(const ShortString& name) {
    if (name.length == 0) {
        return Refused("No file name given.", "");
    }
    const char* problem = FileNameProblem(name);
    if (problem != nullptr) {
        return Refused("The name cannot be used: ", problem);
    }
    return true;
}

void PressAnyKey() {
    while (IsKeyWaiting()) {
        ReadKeyCode();
    }
    WriteConsoleText("Press any key to continue...");
    CheckIoError();
    ReadKeyCode();
}

void PromptSave() {
    EndConsoleLine();
    WriteConsoleText("Filename to save fax as: ");
    ShortString name = ReadConsoleLine();
    CheckIoError();
    if (!NameUsable(name)) {
        return;
    }
    uint16_t error = SaveImage(name);
    if (error != 0) {
        ReportFileFailure(error);
        return;
    }
    WriteConsoleText("38k FAX file saved.");
    EndConsoleLine();
    CheckIoError();
    PressAnyKey();
}

void PromptLoad() {
    EndConsoleLine();
    WriteConsoleText("Filename of fax to load: ");
    ShortString name = ReadConsoleLine();
    CheckIoError();
    if (!NameUsable(name)) {
        return;
    }
    uint16_t error = LoadImage(name);
    if (error != 0) {
        ReportFileFailure(error);
    }
}

void ImageMenu() {
    ClearTextWindow();
    SetTextWindow(1, 1, TextColumns, TextRows);
    uint8_t selection;
    do {
        DrawMenu();
        selection = ReadSelection();
        if (selection == 'S') {
            PromptSave();
        } else if (selection == 'L') {
            PromptLoad();
        } else if (selection == 'P') {
            PrintImage();
        }
    } while (selection != 'D' && selection != KeyEscape);
    ClearTextWindow();
}
