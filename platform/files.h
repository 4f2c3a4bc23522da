// Binary files of fixed-size records, with DOS error numbers left in PendingIoError.
#pragma once
#include "platform/types.h"

enum FileAccess : uint8_t {  // the access codes of DOS's open call
    FileReadOnly = 0,
    FileWriteOnly = 1,
    FileReadWrite = 2,
};

struct FileRecord {
    int16_t handle;  // -1 while closed
    uint16_t recordSize;
    ShortString name;
};

// Why this platform cannot take the name as it is (a text for the user), or null when it can.
// A name is never cut or changed to fit: one that does not is refused.
const char* FileNameProblem(const ShortString& name);
// An empty name stands for standard output (create) or standard input (open).
void BindFileName(FileRecord& file, const ShortString& name);
// New, or an existing file truncated.
void CreateBinaryFile(FileRecord& file, uint16_t recordSize);
// An existing file.
void OpenBinaryFile(FileRecord& file, uint16_t recordSize, FileAccess access);
// Fewer records transferred than asked for is an error: 101 writing, 100 reading.
void WriteRecords(FileRecord& file, FarPointer buffer, uint16_t count);
void ReadRecords(FileRecord& file, FarPointer buffer, uint16_t count);
void CloseBinaryFile(FileRecord& file);
