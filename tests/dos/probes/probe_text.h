// Small helpers for the probe programs' reports.
#pragma once
#include "platform/console.h"

inline void WriteHexByte(uint8_t value) {
    const char* digits = "0123456789ABCDEF";
    WriteConsoleChar(static_cast<uint8_t>(digits[value >> 4]));
    WriteConsoleChar(static_cast<uint8_t>(digits[value & 15]));
}

inline void WriteHexWord(uint16_t value) {
    WriteHexByte(static_cast<uint8_t>(value >> 8));
    WriteHexByte(static_cast<uint8_t>(value));
}

inline void WriteReportLine(const char* name, bool passed) {
    WriteConsoleText(name);
    WriteConsoleText(passed ? " PASS" : " FAIL");
    EndConsoleLine();
}
