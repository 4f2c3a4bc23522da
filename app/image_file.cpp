#include "app/image_file.h"

#include "app/receiver_state.h"
#include "platform/console.h"
#include "platform/far_memory.h"
#include "platform/files.h"
#include "platform/hardware.h"
#include "platform/runtime.h"

static const uint16_t ByteRecords = 1;

// The file is closed even after a failed transfer so that no handle is left open; the first
// failure is the one reported.
static uint16_t CloseAfter(FileRecord& file, uint16_t transferError) {
    CloseBinaryFile(file);
    uint16_t closeError = TakeIoError();
    return transferError != 0 ? transferError : closeError;
}

uint16_t SaveImage(const ShortString& name) {
    FileRecord file;
    BindFileName(file, name);
    CreateBinaryFile(file, ByteRecords);
    uint16_t error = TakeIoError();
    if (error != 0) {
        return error;
    }
    WriteRecords(file, ImageBuffer, ImageBufferSize);
    return CloseAfter(file, TakeIoError());
}

uint16_t LoadImage(const ShortString& name) {
    SetVideoMode(VideoModeGraphics);
    FileRecord file;
    BindFileName(file, name);
    // Read-only, so that a write-protected picture loads too.
    OpenBinaryFile(file, ByteRecords, FileReadOnly);
    uint16_t error = TakeIoError();
    if (error != 0) {
        return error;
    }
    ReadRecords(file, VideoMemory(), ImageBufferSize);
    error = CloseAfter(file, TakeIoError());
    if (error != 0) {
        return error;
    }
    MoveBytes(VideoMemory(), ImageBuffer, ImageBufferSize);
    ReadKeyCode();
    SetVideoMode(VideoModeText);
    return 0;
}
