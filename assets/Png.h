// SPDX-License-Identifier: GPL-2.0-or-later
// Writing pictures as PNG files with libpng: the icons the build installs,
// and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Types.h"

namespace assets {

// Writes Width x Height 0x00RRGGBB pixels, top row first, as an 8-bit PNG:
// RGB when Alpha is empty, RGBA with Alpha (one byte a pixel, 0 transparent,
// 255 opaque) otherwise. False on any failure, the file then removed. The
// bytes depend on the pixels only (no time stamp), so builds repeat them.
bool WritePng(const std::string& Path, int Width, int Height, const std::vector<ui::TColor>& Pixels,
              const std::vector<std::uint8_t>& Alpha = {});
bool WritePng(const std::string& Path, const ui::TBitmap& Bitmap, const std::vector<std::uint8_t>& Alpha = {});

}  // namespace assets
