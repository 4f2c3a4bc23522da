// Basic types shared by every layer. Usable from freestanding code: only <stdint.h>.
#pragma once
#include <stdint.h>

// A length-prefixed string of at most 255 characters.
struct ShortString {
    uint8_t length;
    char text[255];
};

// A real-mode address. Field order matches a vector-table entry (offset word first).
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

inline FarPointer MakeFarPointer(uint16_t segment, uint16_t offset) {
    FarPointer pointer;
    pointer.offset = offset;
    pointer.segment = segment;
    return pointer;
}

// The pointer moved on by `bytes` within its segment (the offset wraps at 64 KiB).
inline FarPointer FarPointerAt(FarPointer base, uint16_t bytes) {
    return MakeFarPointer(base.segment, static_cast<uint16_t>(base.offset + bytes));
}

inline bool SameFarPointer(FarPointer a, FarPointer b) {
    return a.offset == b.offset && a.segment == b.segment;
}
