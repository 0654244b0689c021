// SPDX-License-Identifier: GPL-2.0-or-later
// Text measuring and rasterising, shared by every backend so that a label has
// the same size and pixels whichever window system shows it.
//
// Fonts are found by family name through fontconfig, which substitutes a
// metric-compatible family where the named one is not installed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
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

// The key of a cache of text lines, by font face, size and text; the colour
// is no part of it. A lookup by TTextRef compares without building a key, so
// a cache hit allocates nothing.
struct TTextKey {
  std::string FontName;
  int FontHeight;
  std::string Text;
};
struct TTextRef {
  const TFont& Font;
  const std::string& Text;
};
struct TTextKeyLess {
  using is_transparent = void;
  using TTie = std::tuple<const std::string&, int, const std::string&>;
  static TTie Tie(const TTextKey& K) { return {K.FontName, K.FontHeight, K.Text}; }
  static TTie Tie(const TTextRef& R) { return {R.Font.Name, R.Font.Height, R.Text}; }
  template <class A, class B>
  bool operator()(const A& Left, const B& Right) const {
    return Tie(Left) < Tie(Right);
  }
};
template <class TValue>
using TTextKeyMap = std::map<TTextKey, TValue, TTextKeyLess>;

inline TTextKey MakeTextKey(const TTextRef& Ref) {
  return {Ref.Font.Name, Ref.Font.Height, Ref.Text};
}

// The font file fontconfig chooses for Font's family; empty if none.
std::string FontFileFor(const TFont& Font);

}  // namespace ui
