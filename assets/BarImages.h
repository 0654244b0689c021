// SPDX-License-Identifier: GPL-2.0-or-later
// The control bar's pictures and the application icon, drawn at run time.
//
// All bar pictures are opaque greys built on one vertical gradient, so that
// the buttons, the track and the thumb sit seamlessly on the bar.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/Types.h"

namespace assets {

constexpr int BarHeight = 18;
constexpr int ButtonWidth = 21;
constexpr int ThumbWidth = 7;

// The bar's grey levels, top row first.
const std::array<std::uint8_t, BarHeight>& BarGradient();

enum class TGlyph { Play, Pause, Exit };

ui::TBitmapPtr BarBackgroundColumn();  // 1 x 18: the gradient
ui::TBitmapPtr TrackColumn();          // 1 x 18: the gradient with a 2-pixel white line
ui::TBitmapPtr Thumb();                // 7 x 18
// 21 x 18: the glyph on the faint rounded body, or, highlighted, on the
// lighter pill.
ui::TBitmapPtr Button(TGlyph Glyph, bool Highlighted);

// The 16-colour film strip on black, Size x Size for a Size that is a
// multiple of 16 (the window's icon: 32 and 16; the installed icons: up to 256).
ui::TBitmapPtr Icon(int Size);
// Which pixels of Icon(Size) are the strip: 255 there, 0 on the black beside
// it, one byte a pixel, top row first. The installed icons show the desktop
// through that black.
std::vector<std::uint8_t> IconAlpha(int Size);

}  // namespace assets
