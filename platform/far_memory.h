// Memory outside the program's own data (video memory, the BIOS data area, heap blocks).
// On DOS these are real far accesses; on the host they index the virtual PC's 1 MiB.
#pragma once
#include "platform/types.h"

uint8_t FarPeekByte(FarPointer base, uint16_t index);
void FarPokeByte(FarPointer base, uint16_t index, uint8_t value);
uint16_t FarPeekWord(FarPointer base, uint16_t index);  // little-endian, as on the PC
void FarPokeWord(FarPointer base, uint16_t index, uint16_t value);

// Overlap-safe copy of `count` bytes.
void MoveBytes(FarPointer source, FarPointer destination, uint16_t count);
void FillBytes(FarPointer destination, uint16_t count, uint8_t value);

// A block of `paragraphs` × 16 bytes for the program's lifetime, outside its own segment;
// exhausted memory ends the program with run-time error 203.
FarPointer AllocateFarMemory(uint16_t paragraphs);
