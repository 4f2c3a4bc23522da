/*
 * Puts the serial driver into the exit chain and takes it out again; ComExitHandler relies on the
 * mask and the handler ComInit saved, so ComInit must have run first.
 */
#include "serial/driver/com_start.h"

#include "platform/hardware.h"
#include "serial/driver/com_open.h"

void ComInit() {
    ComError = ComOk;
    ComSavedExitHandler = ExitHandlerHook;
    ExitHandlerHook = ComExitHandler;
    for (uint8_t i = 0; i < ComPortCount; ++i) {
        ComPorts[i].IsOpen = false;
    }
    ComSavedPicMask = PortRead(PicMaskPort);
}

void ComExitHandler() {
    for (uint8_t i = 0; i < ComPortCount; ++i) {
        ComClose(i);
    }
    DisableInterrupts();
    PortWrite(PicMaskPort, ComSavedPicMask);
    PortWrite(PicCommandPort, PicIrq7Lowest);
    EnableInterrupts();
    ExitHandlerHook = ComSavedExitHandler;
}
