#include "platform/pc/screens.h"
#include "app/header.h"

#include "platform/console.h"
#include "platform/runtime.h"

void WriteBanner(bool withVersion) {
    if (withVersion) {
        WriteConsoleText("NIMBO Reciever v. 1.5 - Shortwave Radio Weather Facsimile Receiver");
    } else {
        WriteConsoleText("NIMBO Reciever - Shortwave Radio Weather Facsimile Receiver");
    }
    EndConsoleLine();
    WriteConsoleText("Weather charts from a serial demodulator - free software for radio amateurs.");
    EndConsoleLine();
    CheckIoError();
}

void DrawTerminalHeader(bool withVersion) {
    TextAttribute = 15;
    WriteBanner(withVersion);
    TextAttribute = 7;
    WriteConsoleText("Hit [F1] anytime to enter FAX reception mode, [ESC] to exit to DOS.");
    EndConsoleLine();
    WriteConsoleText("Be sure to use a sample rate of 1280 bits/sec.");
    EndConsoleLine();
    CheckIoError();
    SetTextWindow(1, 5, TextColumns, TextRows);
}
