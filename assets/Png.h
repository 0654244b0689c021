// Writing pictures as PNG files: the icon the build installs, and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Types.h"

namespace assets {

// An 8-bit RGB PNG of Width x Height 0x00RRGGBB pixels, uncompressed inside
// (the pictures are small, and this keeps the writer free of libraries).
std::vector<std::uint8_t> EncodePng(int Width, int Height, const std::vector<ui::TColor>& Pixels);

// Writes the file; false on any failure.
bool WritePng(const std::string& Path, int Width, int Height, const std::vector<ui::TColor>& Pixels);
bool WritePng(const std::string& Path, const ui::TBitmap& Bitmap);

}  // namespace assets
