// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/Png.h"

#include <png.h>

#include <cstdio>

namespace assets {

// Returns false without writing for a non-positive size, a pixel count other than Width times
// Height, or an Alpha that is neither empty nor one byte per pixel. For example, 32 x 32 needs
// exactly 1024 pixels.
bool WritePng(const std::string& Path, int Width, int Height, const std::vector<ui::TColor>& Pixels,
              const std::vector<std::uint8_t>& Alpha) {
  const std::size_t Count = std::size_t(Width) * std::size_t(Height);
  if (Width <= 0 || Height <= 0 || Pixels.size() != Count || (!Alpha.empty() && Alpha.size() != Count)) return false;
  const bool HasAlpha = !Alpha.empty();
  const std::size_t Channels = HasAlpha ? 4 : 3;
  std::vector<png_byte> Rows;
  Rows.reserve(Count * Channels);
  // Each 0x00RRGGBB pixel becomes the bytes R, G, B, with its alpha byte after them when there is
  // one. This matches the RGB or RGBA format set below.
  for (std::size_t I = 0; I < Count; ++I) {
    const ui::TColor C = Pixels[I];
    Rows.insert(Rows.end(), {ui::RedOf(C), ui::GreenOf(C), ui::BlueOf(C)});
    if (HasAlpha) Rows.push_back(Alpha[I]);
  }
  // The simplified libpng API needs a zeroed png_image with its version set. A row stride of 0
  // makes libpng treat the rows as tightly packed, which is how Rows is built.
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = png_uint_32(Width);
  Image.height = png_uint_32(Height);
  Image.format = HasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // libpng removes a partly written file itself.
  const bool Written = png_image_write_to_file(&Image, Path.c_str(), 0, Rows.data(), 0, nullptr) != 0;
  // The result is kept so that the image's libpng state is released on success and on failure
  // alike.
  png_image_free(&Image);
  return Written;
}

bool WritePng(const std::string& Path, const ui::TBitmap& Bitmap, const std::vector<std::uint8_t>& Alpha) {
  // Bitmap's own size and pixels are used, so a non-empty Alpha must have Width times Height
  // bytes.
  return WritePng(Path, Bitmap.Width(), Bitmap.Height(), Bitmap.Pixels(), Alpha);
}

}  // namespace assets
