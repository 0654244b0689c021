// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/BarImages.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace assets {

using ui::Grey;
using ui::TBitmap;
using ui::TBitmapPtr;

const std::array<std::uint8_t, BarHeight>& BarGradient() {
  // A soft upper half and a dark lower half, with a step between rows 8 and 9.
  static const std::array<std::uint8_t, BarHeight> Levels = {0x6a, 0x62, 0x59, 0x51, 0x49, 0x40, 0x37, 0x2e, 0x15,
                                                             0x12, 0x10, 0x0e, 0x0c, 0x0a, 0x08, 0x06, 0x04, 0x02};
  return Levels;
}

namespace {

// Rows (0-based) of the white line the track draws and the thumb continues.
constexpr int LineTop = 8;
constexpr int LineBottom = 9;

TBitmap GradientBitmap(int Width) {
  TBitmap B(Width, BarHeight);
  for (int Y = 0; Y < BarHeight; ++Y)
    for (int X = 0; X < Width; ++X) B.SetPixel(X, Y, Grey(BarGradient()[Y]));
  return B;
}

int Blend(int Under, int Over, double Alpha) {
  return int(std::lround(Under + (Over - Under) * Alpha));
}

// The button body and the pill span columns 1..19 and rows 2..15 (0-based).
constexpr int BodyLeft = 1, BodyRight = 19, BodyTop = 2, BodyBottom = 15;

// How much of a body pixel is body rather than bar: the four corner pixels
// are rounded off, their neighbours along the edges slightly.
double BodyCoverage(int X, int Y) {
  const bool EdgeX = X == BodyLeft || X == BodyRight;
  const bool EdgeY = Y == BodyTop || Y == BodyBottom;
  if (EdgeX && EdgeY) return 0.25;
  const bool NearX = X == BodyLeft + 1 || X == BodyRight - 1;
  const bool NearY = Y == BodyTop + 1 || Y == BodyBottom - 1;
  if ((EdgeX && NearY) || (EdgeY && NearX)) return 0.75;
  return 1.0;
}

std::array<int, BodyBottom - BodyTop + 1> BodyLevels(bool Highlighted) {
  if (!Highlighted) return {0x62, 0x64, 0x59, 0x4e, 0x43, 0x37, 0x20, 0x13, 0x10, 0x0d, 0x0a, 0x08, 0x05, 0x04};
  // The pill: a bright rim under a lighter top row, then darkening evenly.
  std::array<int, BodyBottom - BodyTop + 1> L{};
  L[0] = 0x7f;
  L[1] = 0xa2;
  for (int I = 2; I <= 12; ++I) L[I] = Blend(0x9b, 0x69, (I - 2) / 10.0);
  L[13] = 0x36;
  return L;
}

// Fraction of pixel (X, Y) inside a shape, by 8 x 8 samples.
double Coverage(int X, int Y, const std::function<bool(double, double)>& Inside) {
  int Hits = 0;
  for (int SY = 0; SY < 8; ++SY)
    for (int SX = 0; SX < 8; ++SX)
      if (Inside(X + (SX + 0.5) / 8, Y + (SY + 0.5) / 8)) ++Hits;
  return Hits / 64.0;
}

double DistanceToSegment(double PX, double PY, double AX, double AY, double BX, double BY) {
  const double DX = BX - AX, DY = BY - AY;
  const double T = std::clamp(((PX - AX) * DX + (PY - AY) * DY) / (DX * DX + DY * DY), 0.0, 1.0);
  return std::hypot(PX - (AX + T * DX), PY - (AY + T * DY));
}

// The glyphs, about 7 x 7 pixels, inside columns 6..14 and rows 4..12.
bool InsideGlyph(TGlyph Glyph, double X, double Y) {
  switch (Glyph) {
    case TGlyph::Play: {
      // A right-pointing triangle: left edge x = 7.5, tip at (14, 8.5).
      if (X < 7.5 || X > 14.0) return false;
      const double Half = 3.5 * (14.0 - X) / 6.5;
      return std::fabs(Y - 8.5) <= Half;
    }
    case TGlyph::Pause:
      // Two bars 2 pixels wide with a 3-pixel gap, their ends softened.
      return Y >= 4.5 && Y <= 11.5 && ((X >= 8.0 && X <= 10.0) || (X >= 13.0 && X <= 15.0));
    case TGlyph::Exit:
      return DistanceToSegment(X, Y, 8.0, 5.5, 14.0, 11.5) <= 1.0 ||
             DistanceToSegment(X, Y, 14.0, 5.5, 8.0, 11.5) <= 1.0;
  }
  return false;
}

TBitmapPtr Share(TBitmap&& B) {
  return std::make_shared<const TBitmap>(std::move(B));
}

}  // namespace

TBitmapPtr BarBackgroundColumn() {
  static const TBitmapPtr Picture = Share(GradientBitmap(1));
  return Picture;
}

TBitmapPtr TrackColumn() {
  static const TBitmapPtr Picture = [] {
    TBitmap B = GradientBitmap(1);
    B.SetPixel(0, LineTop, ui::clWhite);
    B.SetPixel(0, LineBottom, ui::clWhite);
    return Share(std::move(B));
  }();
  return Picture;
}

TBitmapPtr Thumb() {
  static const TBitmapPtr Picture = [] {
    TBitmap B = GradientBitmap(ThumbWidth);
    // Rows 5..12 are the block: lit from the left, shaded on the right.
    static const int Left[] = {0xcf, 0xcd, 0xca, 0xff, 0xff, 0xc7, 0xc4, 0xc2};
    static const int Right[] = {0x6f, 0x68, 0x60, 0xff, 0xff, 0x58, 0x50, 0x48};
    for (int Row = 0; Row < 8; ++Row) {
      const int Y = 5 + Row;
      for (int X = 0; X < ThumbWidth; ++X) B.SetPixel(X, Y, ui::clWhite);
      if (Y == LineTop || Y == LineBottom) continue;
      B.SetPixel(0, Y, Grey(Left[Row]));
      B.SetPixel(ThumbWidth - 1, Y, Grey(Right[Row]));
    }
    return Share(std::move(B));
  }();
  return Picture;
}

TBitmapPtr Button(TGlyph Glyph, bool Highlighted) {
  TBitmap B = GradientBitmap(ButtonWidth);
  const auto Levels = BodyLevels(Highlighted);
  for (int Y = BodyTop; Y <= BodyBottom; ++Y) {
    for (int X = BodyLeft; X <= BodyRight; ++X) {
      const int Bar = BarGradient()[Y];
      const int Body = Blend(Bar, Levels[Y - BodyTop], BodyCoverage(X, Y));
      const double Ink = Coverage(X, Y, [Glyph](double PX, double PY) { return InsideGlyph(Glyph, PX, PY); });
      B.SetPixel(X, Y, Grey(Blend(Body, 0xff, Ink)));
    }
  }
  return Share(std::move(B));
}

namespace {
// The icon on a 16 x 16 grid: the strip's columns.
constexpr int StripLeft = 2;
constexpr int StripWidth = 12;
}  // namespace

TBitmapPtr Icon(int Size) {
  // Sixteen-colour palette entries used.
  const ui::TColor Black = 0x000000, DarkGrey = 0x808080, LightGrey = 0xC0C0C0, Cyan = 0x00FFFF, Teal = 0x008080;
  TBitmap B(Size, Size, Black);
  const int S = Size / 16;  // 1 at 16 x 16, 2 at 32 x 32
  auto Fill = [&](int L, int T, int W, int H, ui::TColor C) {
    for (int Y = T * S; Y < (T + H) * S; ++Y)
      for (int X = L * S; X < (L + W) * S; ++X) B.SetPixel(X, Y, C);
  };
  // The strip with its sprocket holes down both edges.
  Fill(StripLeft, 0, StripWidth, 16, DarkGrey);
  for (int T = 1; T < 16; T += 3) {
    Fill(3, T, 1, 1, LightGrey);
    Fill(12, T, 1, 1, LightGrey);
  }
  // Three frames, each with a darker lower edge.
  for (int T : {1, 6, 11}) {
    Fill(5, T, 6, 4, Cyan);
    Fill(5, T + 3, 6, 1, Teal);
  }
  return Share(std::move(B));
}

std::vector<std::uint8_t> IconAlpha(int Size) {
  const int S = Size / 16;
  std::vector<std::uint8_t> Alpha(std::size_t(Size) * std::size_t(Size), 0);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = StripLeft * S; X < (StripLeft + StripWidth) * S; ++X) Alpha[std::size_t(Y) * Size + X] = 255;
  return Alpha;
}

}  // namespace assets
