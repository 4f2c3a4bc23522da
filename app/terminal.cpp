#include "app/terminal.h"

#include "app/fax_reception.h"
#include "app/header.h"
#include "app/key_codes.h"
#include "app/serial_operations.h"
#include "platform/console.h"
#include "platform/runtime.h"

static bool EndRequested;
static uint8_t KeyCode;
static bool ExtendedKey;
static uint8_t ReceivedByte;

static void HandleKey() {
    KeyCode = ReadKeyCode();
    if (KeyCode == 0) {
        KeyCode = ReadKeyCode();
        ExtendedKey = true;
    }
    if (ExtendedKey && KeyCode == ScanF1) {
        ReceiveFax();
        DrawTerminalHeader(false);
    }
    if (!ExtendedKey && KeyCode != KeyEscape) {
        SerialSend(KeyCode);
    } else {
        ExtendedKey = false;
    }
    // The code alone decides: an extended key whose second code is 27 ends the terminal too.
    if (KeyCode == KeyEscape) {
        EndRequested = true;
    }
}

void TerminalLoop() {
    EndRequested = false;
    do {
        if (SerialReceive(ReceivedByte)) {
            WriteConsoleChar(ReceivedByte);
            CheckIoError();
        }
        if (IsKeyWaiting()) {
            HandleKey();
        }
    } while (!EndRequested);
}
