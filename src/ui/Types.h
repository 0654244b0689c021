// SPDX-License-Identifier: GPL-2.0-or-later
// Plain value types shared by the framework, its backends and the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint& O) const { return X == O.X && Y == O.Y; }
  bool operator!=(const TPoint& O) const { return !(*this == O); }
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize& O) const { return Width == O.Width && Height == O.Height; }
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;   // exclusive
  int Bottom = 0;  // exclusive

  static TRect FromBounds(int L, int T, int W, int H) { return {L, T, L + W, T + H}; }
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  TRect Intersect(const TRect& O) const;
  TRect Offset(int Dx, int Dy) const { return {Left + Dx, Top + Dy, Right + Dx, Bottom + Dy}; }
  bool operator==(const TRect& O) const {
    return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom;
  }
};

// 0x00RRGGBB, like the framework's colours; always opaque.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
// The button-face colour panels take by default.
constexpr TColor clBtnFace = 0xF0F0F0;

constexpr std::uint8_t RedOf(TColor C) {
  return (C >> 16) & 0xFF;
}
constexpr std::uint8_t GreenOf(TColor C) {
  return (C >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(TColor C) {
  return C & 0xFF;
}
constexpr TColor Rgb(int R, int G, int B) {
  return (TColor(R & 0xFF) << 16) | (TColor(G & 0xFF) << 8) | TColor(B & 0xFF);
}
constexpr TColor Grey(int Level) {
  return Rgb(Level, Level, Level);
}

// An opaque 24-bit picture held as 0x00RRGGBB pixels, row by row from the top.
// Pictures do not change after they are made; Serial() identifies the content
// so that a renderer may cache what it uploads.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int Width, int Height, TColor Fill = clBlack);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TColor Pixel(int X, int Y) const { return FPixels[std::size_t(Y) * FWidth + X]; }
  void SetPixel(int X, int Y, TColor C);
  const std::vector<TColor>& Pixels() const { return FPixels; }
  std::uint64_t Serial() const { return FSerial; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor> FPixels;
  std::uint64_t FSerial = 0;
};

using TBitmapPtr = std::shared_ptr<const TBitmap>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Which modifier keys and pointer buttons are down, and whether a press is the
// second of a double click.
struct TShiftState {
  enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
  unsigned Bits = 0;
  bool Has(unsigned Flag) const { return (Bits & Flag) != 0; }
  bool operator==(const TShiftState& O) const { return Bits == O.Bits; }
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels, as the framework counts it
  TColor Color = clBlack;
  bool operator==(const TFont& O) const { return Name == O.Name && Height == O.Height && Color == O.Color; }
};

}  // namespace ui
