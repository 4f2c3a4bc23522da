// DOS error numbers for what POSIX calls report.
#pragma once
#include <cstdint>

namespace vpc {

const uint16_t kDosFileNotFound = 2;
const uint16_t kDosPathNotFound = 3;
const uint16_t kDosTooManyOpenFiles = 4;
const uint16_t kDosAccessDenied = 5;
const uint16_t kDosInvalidHandle = 6;
const uint16_t kDosInvalidAccess = 12;
const uint16_t kReadShort = 100;
const uint16_t kWriteShort = 101;
const uint16_t kWriteProtected = 150;
const uint16_t kDriveNotReady = 152;
const uint16_t kReadFault = 154;  // the critical error "data error"

// For a failed open or create of `path`: ENOENT becomes 3 when a folder on the way is missing.
uint16_t DosErrorOfOpen(int error, const char* path);
// For a failed read or write.
uint16_t DosErrorOfTransfer(int error, bool writing);

}  // namespace vpc
