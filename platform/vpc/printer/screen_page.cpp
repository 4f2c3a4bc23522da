#include "platform/pc/screens.h"
#include "platform/vpc/printer/screen_page.h"

#include <cstring>

#include "platform/vpc/machine/machine.h"
#include "image/font_5x7.h"

namespace vpc {
namespace {

// Page pixels per font dot.
const int kDot = 2;
// Font dots per cell: the glyph, a column and a row either side to keep letters apart.
const int kCellDotsWide = kPageCellWidth / kDot;
const int kCellDotsHigh = kPageCellHeight / kDot;

// One font dot of the cell at (left, top), counted in dots from its top-left corner.
void InkDot(image::BilevelImage* page, int left, int top, int dotX, int dotY) {
    for (int y = 0; y < kDot; ++y) {
        for (int x = 0; x < kDot; ++x) page->Set(left + dotX * kDot + x, top + dotY * kDot + y, false);
    }
}

void DrawGlyph(image::BilevelImage* page, int left, int top, const uint8_t* columns) {
    for (int x = 0; x < image::kGlyphWidth; ++x) {
        for (int y = 0; y < image::kGlyphHeight; ++y) {
            if ((columns[x] >> y) & 1) InkDot(page, left, top, x, y + 1);
        }
    }
}

// Strokes meet at the middle dot; a double stroke is two lines a dot either side of it.
void DrawBox(image::BilevelImage* page, int left, int top, const image::BoxDrawing& lines) {
    const int middleX = kCellDotsWide / 2 - 1;
    const int middleY = kCellDotsHigh / 2;
    auto vertical = [&](int weight, int fromY, int toY) {
        for (int y = fromY; y <= toY; ++y) {
            if (weight == 1) InkDot(page, left, top, middleX, y);
            if (weight == 2) {
                InkDot(page, left, top, middleX - 1, y);
                InkDot(page, left, top, middleX + 1, y);
            }
        }
    };
    auto horizontal = [&](int weight, int fromX, int toX) {
        for (int x = fromX; x <= toX; ++x) {
            if (weight == 1) InkDot(page, left, top, x, middleY);
            if (weight == 2) {
                InkDot(page, left, top, x, middleY - 1);
                InkDot(page, left, top, x, middleY + 1);
            }
        }
    };
    vertical(lines.up, 0, middleY);
    vertical(lines.down, middleY, kCellDotsHigh - 1);
    horizontal(lines.left, 0, middleX);
    horizontal(lines.right, middleX, kCellDotsWide - 1);
}

// Shades and half blocks: which dots of the cell are inked.
bool BlockDot(uint8_t code, int x, int y) {
    switch (code) {
        case 0xB0: return x % 2 == 0 && y % 2 == 0;
        case 0xB1: return (x + y) % 2 == 0;
        case 0xB2: return !(x % 2 == 0 && y % 2 == 0);
        case 0xDB: return true;
        case 0xDC: return y >= kCellDotsHigh / 2;
        case 0xDD: return x < kCellDotsWide / 2;
        case 0xDE: return x >= kCellDotsWide / 2;
        case 0xDF: return y < kCellDotsHigh / 2;
        case 0xFE: return x >= 1 && x <= 3 && y >= 3 && y <= 5;
        default: return false;
    }
}

bool IsBlock(uint8_t code) {
    return (code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF) || code == 0xFE;
}

void DrawCharacter(image::BilevelImage* page, int left, int top, uint8_t code) {
    if (code == 0 || code == ' ' || code == 0xFF) return;
    const uint8_t* columns;
    image::BoxDrawing lines;
    if (image::GlyphColumns(code, &columns)) {
        DrawGlyph(page, left, top, columns);
    } else if (image::BoxLines(code, &lines)) {
        DrawBox(page, left, top, lines);
    } else if (IsBlock(code)) {
        for (int y = 0; y < kCellDotsHigh; ++y) {
            for (int x = 0; x < kCellDotsWide; ++x) {
                if (BlockDot(code, x, y)) InkDot(page, left, top, x, y);
            }
        }
    } else {
        image::GlyphColumns('?', &columns);
        DrawGlyph(page, left, top, columns);
    }
}

}  // namespace

image::BilevelImage PicturePage(const uint8_t* videoMemory) {
    image::BilevelImage page = image::MakeBilevelImage(PictureWidth, PictureHeight, false);
    std::memcpy(page.bits.data(), videoMemory, page.bits.size());
    return page;
}

image::BilevelImage TextPage(const uint8_t* textMemory) {
    image::BilevelImage page =
        image::MakeBilevelImage(TextColumns * kPageCellWidth, TextRows * kPageCellHeight, true);
    for (int row = 0; row < TextRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            DrawCharacter(&page, column * kPageCellWidth, row * kPageCellHeight,
                          textMemory[(row * TextColumns + column) * 2]);
        }
    }
    return page;
}

image::BilevelImage CurrentScreenPage() {
    Machine& machine = CurrentMachine();
    if (machine.Bios().VideoMode() == VideoModeGraphics) {
        return PicturePage(&machine.At(0xA000, 0x0000));
    }
    return TextPage(&machine.At(0xB800, 0x0000));
}

}  // namespace vpc
