#include "tools/nimbo-convert/pbm.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vpc {
namespace {

// The picture's bits turned into PBM's and back: only the pixels, never the row padding.
void InvertPixels(BilevelImage* image) {
    for (uint8_t& byte : image->bits) byte = static_cast<uint8_t>(~byte);
    int padding = image->BytesPerRow() * 8 - image->width;
    if (padding == 0) return;
    uint8_t keep = static_cast<uint8_t>(0xFF << padding);
    for (int y = 0; y < image->height; ++y) {
        image->bits[static_cast<size_t>(y + 1) * image->BytesPerRow() - 1] &= keep;
    }
}

// Skips white space and comments ('#' to the end of the line) between header fields.
void SkipSeparators(FILE* file) {
    int c = std::fgetc(file);
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#') {
            while (c != EOF && c != '\n') c = std::fgetc(file);
        }
        c = std::fgetc(file);
    }
    if (c != EOF) std::ungetc(c, file);
}

bool ReadNumber(FILE* file, long* number) {
    SkipSeparators(file);
    int c = std::fgetc(file);
    if (c == EOF || !std::isdigit(c)) return false;
    *number = 0;
    while (c != EOF && std::isdigit(c)) {
        if (*number > 1000000) return false;
        *number = *number * 10 + (c - '0');
        c = std::fgetc(file);
    }
    // Exactly one white-space character ends the header before the raster.
    return c != EOF && std::isspace(c);
}

bool ReadOpenPbm(FILE* file, int width, int height, BilevelImage* image, std::string* error) {
    char magic[2];
    long fileWidth, fileHeight;
    if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 'P' || magic[1] != '4' ||
        !ReadNumber(file, &fileWidth) || !ReadNumber(file, &fileHeight)) {
        *error = "not a binary PBM (P4) file";
        return false;
    }
    if (fileWidth != width || fileHeight != height) {
        *error = "the image is " + std::to_string(fileWidth) + "x" + std::to_string(fileHeight) +
                 " pixels, not " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    *image = MakeBilevelImage(width, height, false);
    if (std::fread(image->bits.data(), 1, image->bits.size(), file) != image->bits.size()) {
        *error = "the PBM file ends before its last row";
        return false;
    }
    InvertPixels(image);
    return true;
}

}  // namespace

bool WritePbm(const std::string& path, const BilevelImage& image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    BilevelImage inverted = image;
    InvertPixels(&inverted);
    std::fprintf(file, "P4\n%d %d\n", image.width, image.height);
    std::fwrite(inverted.bits.data(), 1, inverted.bits.size(), file);
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadPbm(const std::string& path, int width, int height, BilevelImage* image,
             std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bool read = ReadOpenPbm(file, width, height, image, error);
    std::fclose(file);
    return read;
}

}  // namespace vpc
