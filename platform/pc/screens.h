// A PC's screens and the BIOS data they keep: mode 12h (640x480, one bit a pixel) at A000h, the
// 80x25 text screen at B800h, and the BIOS data area words that describe them.
#pragma once
#include <stdint.h>

// The BIOS's video modes: 80x25 colour text, and 640x480 in 16 colours.
constexpr uint8_t VideoModeText = 0x03;
constexpr uint8_t VideoModeGraphics = 0x12;

constexpr uint16_t PictureWidth = 640;
constexpr uint16_t PictureHeight = 480;
constexpr uint16_t PictureBytesPerRow = PictureWidth / 8;            // most significant bit leftmost
constexpr uint16_t PictureBytes = PictureBytesPerRow * PictureHeight;  // 38400

constexpr uint8_t TextColumns = 80;
constexpr uint8_t TextRows = 25;
constexpr uint16_t TextCellBytes = 2;  // character, attribute

constexpr uint16_t VgaSegment = 0xA000;
constexpr uint16_t TextSegment = 0xB800;
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t BiosCursorOffset = 0x50;    // column, row of page 0
constexpr uint16_t PrintScreenStatusSegment = 0x0050;
