// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/BoxIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui {

namespace {

// A shape given by its signed distance (negative inside, in pixels); the
// coverage of a pixel is how far its centre lies inside, over one pixel.
using TShape = std::function<double(double X, double Y)>;

double CoverageOf(const TShape& Shape, int X, int Y) {
  return std::clamp(0.5 - Shape(X + 0.5, Y + 0.5), 0.0, 1.0);
}

TShape Disc(double CX, double CY, double R) {
  return [=](double X, double Y) { return std::hypot(X - CX, Y - CY) - R; };
}

// A stroke of width W from A to B with round ends.
TShape Stroke(double AX, double AY, double BX, double BY, double W) {
  return [=](double X, double Y) {
    const double VX = BX - AX, VY = BY - AY;
    const double Along = std::clamp(((X - AX) * VX + (Y - AY) * VY) / (VX * VX + VY * VY), 0.0, 1.0);
    return std::hypot(X - AX - Along * VX, Y - AY - Along * VY) - W / 2;
  };
}

TShape Union(TShape A, TShape B) {
  return [=](double X, double Y) { return std::min(A(X, Y), B(X, Y)); };
}

TColor Mix(TColor Under, TColor Over, double Alpha) {
  auto Channel = [Alpha](int U, int O) { return int(std::lround(U + (O - U) * Alpha)); };
  return Rgb(Channel(RedOf(Under), RedOf(Over)), Channel(GreenOf(Under), GreenOf(Over)),
                 Channel(BlueOf(Under), BlueOf(Over)));
}

// A disc with a darker rim and a lighter top, and the white Glyph on it.
TBitmapPtr RoundIcon(TColor Rim, TColor Top, TColor Bottom, const TShape& Glyph) {
  constexpr double C = BoxIconSize / 2.0;
  const TShape Outer = Disc(C, C, C - 1.5);
  const TShape Inner = Disc(C, C, C - 2.5);
  auto Bitmap = std::make_shared<TBitmap>(BoxIconSize, BoxIconSize, clBtnFace);
  for (int Y = 0; Y < BoxIconSize; ++Y) {
    const TColor Fill = Mix(Top, Bottom, double(Y) / (BoxIconSize - 1));
    for (int X = 0; X < BoxIconSize; ++X) {
      TColor P = Mix(clBtnFace, Rim, CoverageOf(Outer, X, Y));
      P = Mix(P, Fill, CoverageOf(Inner, X, Y));
      P = Mix(P, clWhite, CoverageOf(Glyph, X, Y));
      Bitmap->SetPixel(X, Y, P);
    }
  }
  return Bitmap;
}

}  // namespace

TBitmapPtr InformationIcon() {
  static const TBitmapPtr Icon =
      RoundIcon(Rgb(0x1c, 0x4f, 0x9c), Rgb(0x5b, 0x9b, 0xe8), Rgb(0x22, 0x5f, 0xb8),
                Union(Disc(16, 9.5, 2.3), Stroke(16, 14, 16, 24, 4.2)));
  return Icon;
}

TBitmapPtr StopIcon() {
  static const TBitmapPtr Icon =
      RoundIcon(Rgb(0x8e, 0x16, 0x16), Rgb(0xeb, 0x5a, 0x4e), Rgb(0xc0, 0x1e, 0x1e),
                Union(Stroke(10.5, 10.5, 21.5, 21.5, 3.6), Stroke(21.5, 10.5, 10.5, 21.5, 3.6)));
  return Icon;
}

}  // namespace ui
