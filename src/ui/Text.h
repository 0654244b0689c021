// Text measuring and rasterising, shared by every backend so that a label has
// the same size and pixels whichever window system shows it.
//
// Fonts are found by family name through fontconfig, which substitutes a
// metric-compatible family where the named one is not installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Types.h"

namespace ui {

// One line of text as coverage values (0 to 255), Width x Height, row by row.
struct TTextMask {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Coverage;
};

// The size a line of text takes in Font: its advance width and the font's
// line height. Empty text is 0 wide.
TSize MeasureText(const TFont& Font, const std::string& Text);

// The coverage of Text drawn in Font; the same size as MeasureText gives.
// Cached: the reference stays valid until the next call.
const TTextMask& RasterizeText(const TFont& Font, const std::string& Text);

// The font file fontconfig chooses for Font's family; empty if none.
std::string FontFileFor(const TFont& Font);

}  // namespace ui
