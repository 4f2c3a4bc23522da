// Black-and-white images in the picture's own packing, and their PNG form.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vpc {

// Rows top first, (width + 7) / 8 bytes each, most significant bit leftmost, 1 = white.
struct BilevelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    int BytesPerRow() const { return (width + 7) / 8; }
    bool White(int x, int y) const {
        return (bits[static_cast<size_t>(y) * BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
    }
    void Set(int x, int y, bool white);
};

// An image of the given size, every pixel white or black.
BilevelImage MakeBilevelImage(int width, int height, bool white);

// A 1-bit PNG. On failure returns false and says why in `error`.
bool WriteBilevelPng(FILE* file, const BilevelImage& image, std::string* error);
bool WriteBilevelPng(const BilevelImage& image, std::vector<uint8_t>* bytes, std::string* error);

// Any PNG of exactly width x height, whole in `bytes`: grey level (alpha laid over white) of
// half brightness or more is white, less is black. Another size is refused before its pixels
// are read.
bool ReadPngThresholded(const std::vector<uint8_t>& bytes, int width, int height,
                        BilevelImage* image, std::string* error);

}  // namespace vpc
