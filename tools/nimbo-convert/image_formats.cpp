#include "platform/pc/screens.h"
#include "tools/nimbo-convert/image_formats.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/nimbo-convert/pbm.h"

namespace vpc {
namespace {

bool EndsWith(const std::string& path, const char* extension) {
    size_t length = std::strlen(extension);
    if (path.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(path[path.size() - length + i])) !=
            extension[i]) {
            return false;
        }
    }
    return true;
}

// Larger than any 640x480 PNG or PBM needs; a bound so that an endless input (a device, a pipe
// that never ends) is refused instead of filling the memory.
const size_t kLongestImageFile = 64u << 20;

// The input is read once, so that a pipe works as well as a file.
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes,
                   std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bytes->resize(limit + 1);
    size_t count = std::fread(bytes->data(), 1, bytes->size(), file);
    bool failed = std::ferror(file) != 0;
    int readError = errno;
    std::fclose(file);
    if (failed) {
        *error = std::strerror(readError);
        return false;
    }
    bytes->resize(count);
    return true;
}

bool ReadPictureFile(const std::vector<uint8_t>& bytes, BilevelImage* image, std::string* error) {
    if (bytes.size() != static_cast<size_t>(PictureBytes)) {
        *error = bytes.size() > static_cast<size_t>(PictureBytes)
                     ? "a picture file is exactly 38400 bytes; this one is longer"
                     : "a picture file is exactly 38400 bytes; this one has " +
                           std::to_string(bytes.size());
        return false;
    }
    *image = MakeBilevelImage(PictureWidth, PictureHeight, false);
    std::memcpy(image->bits.data(), bytes.data(), image->bits.size());
    return true;
}

bool WritePictureFile(const std::string& path, const BilevelImage& image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(image.bits.data(), 1, image.bits.size(), file) == image.bits.size();
    if (std::fclose(file) != 0 || !written) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool ParseImageFormat(const std::string& name, ImageFormat* format) {
    if (name == "picture") *format = ImageFormat::Picture;
    else if (name == "png") *format = ImageFormat::Png;
    else if (name == "pbm") *format = ImageFormat::Pbm;
    else return false;
    return true;
}

ImageFormat FormatOfPath(const std::string& path) {
    if (EndsWith(path, ".png")) return ImageFormat::Png;
    if (EndsWith(path, ".pbm")) return ImageFormat::Pbm;
    return ImageFormat::Picture;
}

bool ReadImage(const std::string& path, ImageFormat format, BilevelImage* image,
               std::string* error) {
    // One byte more than a picture holds tells a longer file from an exact one.
    size_t limit = format == ImageFormat::Picture ? PictureBytes + 1 : kLongestImageFile;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, limit, &bytes, error)) return false;
    if (bytes.size() > kLongestImageFile) {
        *error = "longer than any 640x480 image";
        return false;
    }
    switch (format) {
        case ImageFormat::Picture: return ReadPictureFile(bytes, image, error);
        case ImageFormat::Png:
            return ReadPngThresholded(bytes, PictureWidth, PictureHeight, image, error);
        case ImageFormat::Pbm: return ReadPbm(bytes, PictureWidth, PictureHeight, image, error);
    }
    return false;
}

bool WriteImage(const std::string& path, ImageFormat format, const BilevelImage& image,
                std::string* error) {
    switch (format) {
        case ImageFormat::Picture: return WritePictureFile(path, image, error);
        case ImageFormat::Png: return WriteBilevelPng(path, image, error);
        case ImageFormat::Pbm: return WritePbm(path, image, error);
    }
    return false;
}

}  // namespace vpc
