// Binary files through DOS (INT 21h), with DOS's own error numbers.
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/dos/dos_call.h"

static const int16_t ClosedHandle = -1;
static const uint16_t FileNotOpen = 103;
static const uint16_t ReadShort = 100;
static const uint16_t WriteShort = 101;
static const uint16_t CriticalErrorBase = 150;
static const uint16_t TooManyOpenFiles = 4;
static const uint16_t FileNotFound = 2;
static const uint16_t AccessDenied = 5;
static const uint16_t DeviceBit = 0x80;  // in the device information of IOCTL 4400h
static const uint8_t LongestName = 79;
// Larger transfers go in pieces, each within one segment.
static const uint16_t TransferPiece = 0x8000;

static void RecordFailure(uint16_t code) {
    if (PendingIoError == 0) PendingIoError = code;
}

// A DOS call that reports failure through the carry flag: 0, or its error number; a critical
// error that DOS answered with "fail" gives 150 + its code instead of DOS's generic number.
static uint16_t DosErrorOf(DosRegisters& registers) {
    DosCriticalErrorPending = 0;
    DosCall(0x21, &registers);
    if (!(registers.flags & DosCarryFlag)) return 0;
    uint16_t code = registers.ax;
    if (DosCriticalErrorPending) code = CriticalErrorBase + (DosCriticalErrorCode & 0xFF);
    DosCriticalErrorPending = 0;
    return code;
}

static bool CallDos(DosRegisters& registers) {
    uint16_t code = DosErrorOf(registers);
    if (code != 0) RecordFailure(code);
    return code == 0;
}

static uint16_t Offset(const char* text) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
}

// A created file is written under a temporary name in its folder (INT 21h 5Ah) and takes its
// own name only when it is closed whole: then the earlier file is deleted (41h) and the new one
// renamed to the name (56h). A save that fails leaves the earlier picture and no part of the new
// one; a name that cannot be deleted (a read-only file, a device) is not replaced.
static struct {
    bool pending;
    bool failed;
    int16_t handle;
    char temporary[LongestName + 4 + 13];  // the folder, ".\" where the name has none, the new name
    char target[LongestName + 1];
} Creation;

static void DeleteFile(const char* path) {
    DosRegisters registers = DosRegistersFor(0x4100);
    registers.dx = Offset(path);
    DosErrorOf(registers);
}

// The folder part of the name, up to its last '\', '/' or ':'; ".\" for the current folder,
// since 5Ah given no folder at all creates in the root.
static void TemporaryFolderOf(const char* target, char* folder) {
    uint8_t end = 0;
    for (uint8_t i = 0; target[i] != 0; ++i) {
        bool separator = target[i] == '\\' || target[i] == '/' || target[i] == ':';
        if (separator) end = static_cast<uint8_t>(i + 1);
    }
    for (uint8_t i = 0; i < end; ++i) folder[i] = target[i];
    if (end == 0 || target[end - 1] == ':') {
        folder[end++] = '.';
        folder[end++] = '\\';
    }
    for (uint8_t i = 0; i < 14; ++i) folder[end + i] = 0;
}

// A name that DOS opens as a device (NUL, CON, PRN, ...).
static bool IsDevice(const char* path) {
    DosRegisters open = DosRegistersFor(0x3D00);
    open.dx = Offset(path);
    if (DosErrorOf(open) != 0) return false;
    DosRegisters information = DosRegistersFor(0x4400);
    information.bx = open.ax;
    bool device = DosErrorOf(information) == 0 && (information.dx & DeviceBit) != 0;
    DosRegisters close = DosRegistersFor(0x3E00);
    close.bx = open.ax;
    DosErrorOf(close);
    return device;
}

static void BeginCreation(FileRecord& file) {
    if (Creation.pending) {
        RecordFailure(TooManyOpenFiles);
        return;
    }
    for (uint8_t i = 0; i < file.name.length; ++i) Creation.target[i] = file.name.text[i];
    Creation.target[file.name.length] = 0;
    // Pictures go to files: a device would take the bytes from the air as its input.
    if (IsDevice(Creation.target)) {
        RecordFailure(AccessDenied);
        return;
    }
    TemporaryFolderOf(Creation.target, Creation.temporary);
    DosRegisters registers = DosRegistersFor(0x5A00);
    registers.cx = 0;
    registers.dx = Offset(Creation.temporary);
    if (!CallDos(registers)) return;
    file.handle = static_cast<int16_t>(registers.ax);
    Creation.handle = file.handle;
    Creation.failed = false;
    Creation.pending = true;
}

static bool IsCreation(int16_t handle) { return Creation.pending && Creation.handle == handle; }

// After the new file's handle is closed.
static void FinishCreation() {
    Creation.pending = false;
    if (Creation.failed) {
        DeleteFile(Creation.temporary);
        return;
    }
    DosRegisters erase = DosRegistersFor(0x4100);
    erase.dx = Offset(Creation.target);
    uint16_t code = DosErrorOf(erase);
    bool earlierDeleted = code == 0;
    if (earlierDeleted || code == FileNotFound) {
        DosRegisters rename = DosRegistersFor(0x5600);
        rename.dx = Offset(Creation.temporary);
        rename.di = Offset(Creation.target);
        code = DosErrorOf(rename);
    }
    if (code == 0) return;
    // Once the earlier file is gone the new one is the only picture: it stays, whatever its name.
    if (!earlierDeleted) DeleteFile(Creation.temporary);
    RecordFailure(code);
}

// What DOS itself would cut or refuse: a name longer than a name record holds, a part of more than
// eight characters or an extension of more than three (DOS would cut them and use another file),
// and the characters DOS names cannot have.
static bool IsForbiddenInName(char c) {
    static const char Forbidden[] = " \"*+,;<=>?[]|";
    if (static_cast<uint8_t>(c) < 32) return true;
    for (const char* f = Forbidden; *f != 0; ++f) {
        if (*f == c) return true;
    }
    return false;
}

// One part of a path, between separators: at most 8 characters, then a dot and at most 3.
static bool PartFits(uint8_t length, uint8_t extension, uint8_t dots) {
    if (dots == length) return true;  // "", "." and ".." stand for folders
    return dots <= 1 && length - extension - dots <= 8 && extension <= 3;
}

const char* FileNameProblem(const ShortString& name) {
    if (name.length > LongestName) return "DOS takes names of at most 79 characters";
    uint8_t partLength = 0, extensionLength = 0, dots = 0;
    for (uint16_t i = 0; i <= name.length; ++i) {
        char c = i < name.length ? name.text[i] : '\\';
        if (c == '\\' || c == '/' || (c == ':' && i == 1)) {
            if (!PartFits(partLength, extensionLength, dots)) {
                return "DOS names have at most 8 characters, a dot and 3 more";
            }
            partLength = extensionLength = dots = 0;
        } else if (IsForbiddenInName(c) || c == ':') {
            return "DOS names have no blanks and none of \" * + , ; < = > ? [ ] | :";
        } else {
            ++partLength;
            if (c == '.') {
                ++dots;
                extensionLength = 0;
            } else if (dots > 0) {
                ++extensionLength;
            }
        }
    }
    return nullptr;
}

void BindFileName(FileRecord& file, const ShortString& name) {
    file.handle = ClosedHandle;
    file.recordSize = 1;
    file.name.length = name.length > LongestName ? LongestName : name.length;
    for (uint8_t i = 0; i < file.name.length; ++i) file.name.text[i] = name.text[i];
}

static bool IsStandardHandle(int16_t handle) { return handle == 0 || handle == 1; }

// Opened again while open: the earlier handle is given back first.
static void ReleaseHandle(FileRecord& file) {
    if (file.handle != ClosedHandle && !IsStandardHandle(file.handle)) {
        DosRegisters registers = DosRegistersFor(0x3E00);
        registers.bx = static_cast<uint16_t>(file.handle);
        DosCall(0x21, &registers);
        if (IsCreation(file.handle)) {
            Creation.pending = false;
            DeleteFile(Creation.temporary);
        }
    }
    file.handle = ClosedHandle;
}

static void OpenByName(FileRecord& file, uint16_t ax) {
    if (PendingIoError != 0) return;
    ReleaseHandle(file);
    if (file.name.length == 0) {
        file.handle = 0;
        return;
    }
    char path[LongestName + 1];
    for (uint8_t i = 0; i < file.name.length; ++i) path[i] = file.name.text[i];
    path[file.name.length] = 0;
    DosRegisters registers = DosRegistersFor(ax);
    registers.dx = Offset(path);
    if (CallDos(registers)) file.handle = static_cast<int16_t>(registers.ax);
}

void CreateBinaryFile(FileRecord& file, uint16_t recordSize) {
    file.recordSize = recordSize;
    if (PendingIoError != 0) return;
    ReleaseHandle(file);
    if (file.name.length == 0) {
        file.handle = 1;
        return;
    }
    BeginCreation(file);
}

void OpenBinaryFile(FileRecord& file, uint16_t recordSize, FileAccess access) {
    file.recordSize = recordSize;
    OpenByName(file, static_cast<uint16_t>(0x3D00 | access));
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
        if (!CallDos(registers) || registers.ax < piece) {
            RecordFailure(shortCode);
            if (IsCreation(file.handle)) Creation.failed = true;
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
        bool closed = CallDos(registers);
        if (IsCreation(file.handle)) {
            if (!closed) Creation.failed = true;
            FinishCreation();
        }
        if (PendingIoError != 0) return;
    }
    file.handle = ClosedHandle;
}
