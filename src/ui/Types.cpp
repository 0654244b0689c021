// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Types.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace {
// Starts at 0 and pre-increments, so the first serial handed out is 1 and a default-built
// TBitmap's 0 matches no made one.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> Counter{0};
  return ++Counter;
}
}  // namespace

TRect TRect::Intersect(const TRect& O) const {
  TRect R{std::max(Left, O.Left), std::max(Top, O.Top), std::min(Right, O.Right), std::min(Bottom, O.Bottom)};
  if (R.IsEmpty()) return {};
  return R;
}

TBitmap::TBitmap(int Width, int Height, TColor Fill)
    : FWidth(Width), FHeight(Height), FPixels(std::size_t(Width) * Height, Fill), FSerial(NextSerial()) {}

void TBitmap::SetPixel(int X, int Y, TColor C) {
  // The top byte is dropped so pixels stay 0x00RRGGBB; any change, even to the same colour, takes
  // a fresh serial.
  FPixels[std::size_t(Y) * FWidth + X] = C & 0xFFFFFF;
  FSerial = NextSerial();
}

}  // namespace ui
