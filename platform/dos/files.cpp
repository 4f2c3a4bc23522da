// Binary files through DOS (INT 21h), with DOS's own error numbers.
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/dos/dos_call.h"

static const int16_t ClosedHandle = -1;
static const uint16_t FileNotOpen = 103;
static const uint16_t ReadShort = 100;
static const uint16_t WriteShort = 101;
static const uint16_t CriticalErrorBase = 150;
// Larger transfers go in pieces, each within one segment.
static const uint16_t TransferPiece = 0x8000;

static void RecordFailure(uint16_t code) {
    if (PendingIoError == 0) PendingIoError = code;
}

// A DOS call that reports failure through the carry flag; a critical error that DOS answered
// with "fail" gives 150 + its code instead of DOS's generic number.
static bool CallDos(DosRegisters& registers) {
    DosCriticalErrorPending = 0;
    DosCall(0x21, &registers);
    if (!(registers.flags & DosCarryFlag)) return true;
    uint16_t code = registers.ax;
    if (DosCriticalErrorPending) code = CriticalErrorBase + (DosCriticalErrorCode & 0xFF);
    DosCriticalErrorPending = 0;
    RecordFailure(code);
    return false;
}

void BindFileName(FileRecord& file, const ShortString& name) {
    file.handle = ClosedHandle;
    file.recordSize = 1;
    file.name.length = name.length > 79 ? 79 : name.length;
    for (uint8_t i = 0; i < file.name.length; ++i) file.name.text[i] = name.text[i];
}

static bool IsStandardHandle(int16_t handle) { return handle == 0 || handle == 1; }

// Opened again while open: the earlier handle is given back first.
static void ReleaseHandle(FileRecord& file) {
    if (file.handle != ClosedHandle && !IsStandardHandle(file.handle)) {
        DosRegisters registers = DosRegistersFor(0x3E00);
        registers.bx = static_cast<uint16_t>(file.handle);
        DosCall(0x21, &registers);
    }
    file.handle = ClosedHandle;
}

static void OpenByName(FileRecord& file, uint16_t ax, uint16_t attributes, int16_t standardHandle) {
    if (PendingIoError != 0) return;
    ReleaseHandle(file);
    if (file.name.length == 0) {
        file.handle = standardHandle;
        return;
    }
    char path[80];
    for (uint8_t i = 0; i < file.name.length; ++i) path[i] = file.name.text[i];
    path[file.name.length] = 0;
    DosRegisters registers = DosRegistersFor(ax);
    registers.cx = attributes;
    registers.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path));
    if (CallDos(registers)) file.handle = static_cast<int16_t>(registers.ax);
}

void CreateBinaryFile(FileRecord& file, uint16_t recordSize) {
    file.recordSize = recordSize;
    OpenByName(file, 0x3C00, 0, 1);
}

void OpenBinaryFile(FileRecord& file, uint16_t recordSize, FileAccess access) {
    file.recordSize = recordSize;
    OpenByName(file, static_cast<uint16_t>(0x3D00 | access), 0, 0);
}

static FarPointer Normalized(FarPointer pointer) {
    return MakeFarPointer(static_cast<uint16_t>(pointer.segment + (pointer.offset >> 4)), pointer.offset & 15);
}

// Moves count records between the file and memory; false when fewer bytes came than asked for.
static void Transfer(FileRecord& file, FarPointer buffer, uint16_t count, uint16_t function, uint16_t shortCode) {
    if (PendingIoError != 0) return;
    if (file.handle == ClosedHandle) {
        RecordFailure(FileNotOpen);
        return;
    }
    uint32_t remaining = static_cast<uint32_t>(count) * file.recordSize;
    FarPointer at = Normalized(buffer);
    while (remaining > 0) {
        uint16_t piece = remaining > TransferPiece ? TransferPiece : static_cast<uint16_t>(remaining);
        DosRegisters registers = DosRegistersFor(function);
        registers.bx = static_cast<uint16_t>(file.handle);
        registers.cx = piece;
        registers.ds = at.segment;
        registers.dx = at.offset;
        if (!CallDos(registers)) return;
        if (registers.ax < piece) {
            RecordFailure(shortCode);
            return;
        }
        remaining -= piece;
        at = Normalized(FarPointerAt(at, piece));
    }
}

void WriteRecords(FileRecord& file, FarPointer buffer, uint16_t count) {
    Transfer(file, buffer, count, 0x4000, WriteShort);
}

void ReadRecords(FileRecord& file, FarPointer buffer, uint16_t count) {
    Transfer(file, buffer, count, 0x3F00, ReadShort);
}

void CloseBinaryFile(FileRecord& file) {
    if (PendingIoError != 0) return;
    if (file.handle == ClosedHandle) {
        RecordFailure(FileNotOpen);
        return;
    }
    if (!IsStandardHandle(file.handle)) {
        DosRegisters registers = DosRegistersFor(0x3E00);
        registers.bx = static_cast<uint16_t>(file.handle);
        if (!CallDos(registers)) return;
    }
    file.handle = ClosedHandle;
}
