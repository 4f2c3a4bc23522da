#include "image/bilevel_png.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace vpc {
namespace {

const png_byte kGreyThreshold = 128;

// The 1-bit rows as one index byte per pixel, for a two-colour colour map.
std::vector<png_byte> IndexBytes(const BilevelImage& image) {
    std::vector<png_byte> indices(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            indices[static_cast<size_t>(y) * image.width + x] = image.White(x, y) ? 1 : 0;
        }
    }
    return indices;
}

// A colour map of two entries makes libpng write one bit per pixel.
const png_byte kBlackWhite[6] = {0, 0, 0, 255, 255, 255};

png_image ColourMappedPng(const BilevelImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = 2;
    return png;
}

bool Failed(png_image* png, std::string* error) {
    *error = png->message;
    png_image_free(png);
    return false;
}

}  // namespace

bool WriteBilevelPng(FILE* file, const BilevelImage& image, std::string* error) {
    png_image png = ColourMappedPng(image);
    std::vector<png_byte> indices = IndexBytes(image);
    if (!png_image_write_to_stdio(&png, file, 0, indices.data(), 0, kBlackWhite)) {
        return Failed(&png, error);
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        *error = "write error";
        return false;
    }
    return true;
}

bool WriteBilevelPng(const BilevelImage& image, std::vector<uint8_t>* bytes, std::string* error) {
    png_image png = ColourMappedPng(image);
    std::vector<png_byte> indices = IndexBytes(image);
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, indices.data(), 0, kBlackWhite)) {
        return Failed(&png, error);
    }
    bytes->resize(size);
    if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, indices.data(), 0, kBlackWhite)) {
        return Failed(&png, error);
    }
    bytes->resize(size);
    return true;
}

bool ReadPngThresholded(const std::vector<uint8_t>& bytes, int width, int height,
                        BilevelImage* image, std::string* error) {
    // libpng's own word for a file of another kind is only "Read Error".
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        *error = "not a PNG file";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return Failed(&png, error);
    }
    // 16-bit samples without gAMA or sRGB are sRGB like every 8-bit one, so that half the
    // samples' range is half brightness in both; libpng would take them as linear. Set after
    // the header is read, which clears the flags.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (png.width != static_cast<png_uint_32>(width) ||
        png.height != static_cast<png_uint_32>(height)) {
        *error = "the image is " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                 " pixels, not " + std::to_string(width) + "x" + std::to_string(height);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(png), 255);
    static const png_color kWhite = {255, 255, 255};
    if (!png_image_finish_read(&png, &kWhite, grey.data(), 0, nullptr)) {
        return Failed(&png, error);
    }
    *image = MakeBilevelImage(static_cast<int>(png.width), static_cast<int>(png.height), false);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (grey[static_cast<size_t>(y) * image->width + x] >= kGreyThreshold) {
                image->Set(x, y, true);
            }
        }
    }
    png_image_free(&png);
    return true;
}

}  // namespace vpc
