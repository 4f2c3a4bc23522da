// Binary PBM (P4) files; in PBM a 1 bit is black, the opposite of the picture.
#pragma once
#include <string>

#include "image/bilevel_image.h"

namespace vpc {

bool WritePbm(const std::string& path, const BilevelImage& image, std::string* error);

// Refuses anything but P4 of exactly width x height before reading its pixels.
bool ReadPbm(const std::string& path, int width, int height, BilevelImage* image,
             std::string* error);

}  // namespace vpc
