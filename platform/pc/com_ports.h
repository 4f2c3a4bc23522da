// Where a PC's serial ports sit: COM1..COM4 at the standard addresses and IRQ lines, and ports
// 5..8 where add-in boards commonly put them (no BIOS lists those).
#pragma once
#include <stdint.h>

constexpr uint8_t StandardComPortCount = 4;
constexpr uint16_t Com1Base = 0x3F8;  // also the highest standard address
constexpr uint16_t StandardComBases[StandardComPortCount] = {Com1Base, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t StandardComIrqs[StandardComPortCount] = {4, 3, 4, 3};
constexpr uint16_t AddInComBases[4] = {0x4220, 0x4228, 0x5220, 0x5228};

// The BIOS lists the parallel ports right after COM4: a program that reads a "COM5" there finds
// LPT1.
constexpr uint16_t Lpt1Base = 0x378;
