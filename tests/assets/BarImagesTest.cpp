// SPDX-License-Identifier: GPL-2.0-or-later
// The bar's pictures, pixel by pixel where the look depends on it.
#include <gtest/gtest.h>

#include <set>

#include "assets/BarImages.h"

using namespace assets;
using ui::TBitmap;

namespace {
// Only the red channel is read as the grey level; AllGrey checks separately that the button
// pictures are grey.
int Level(const TBitmap& B, int X, int Y) {
  return ui::RedOf(B.Pixel(X, Y));
}

bool AllGrey(const TBitmap& B) {
  for (ui::TColor C : B.Pixels())
    if (ui::RedOf(C) != ui::GreenOf(C) || ui::GreenOf(C) != ui::BlueOf(C)) return false;
  return true;
}
}  // namespace

TEST(BarImages, TheBarTrackAndThumbShareTheGradient) {
  // The bar's eighteen rows from top to bottom; the track and the thumb must repeat them wherever
  // they draw no white.
  const std::array<int, 18> Expected = {0x6a, 0x62, 0x59, 0x51, 0x49, 0x40, 0x37, 0x2e, 0x15,
                                        0x12, 0x10, 0x0e, 0x0c, 0x0a, 0x08, 0x06, 0x04, 0x02};
  const TBitmap& Bar = *BarBackgroundColumn();
  const TBitmap& Track = *TrackColumn();
  const TBitmap& Knob = *Thumb();
  ASSERT_EQ(Bar.Width(), 1);
  ASSERT_EQ(Bar.Height(), 18);
  ASSERT_EQ(Track.Width(), 1);
  ASSERT_EQ(Knob.Width(), 7);
  ASSERT_EQ(Knob.Height(), 18);
  for (int Y = 0; Y < 18; ++Y) {
    SCOPED_TRACE(Y);
    EXPECT_EQ(Level(Bar, 0, Y), Expected[Y]);
    // Rows 9 and 10 (counted from 1) are the track's white line.
    EXPECT_EQ(Level(Track, 0, Y), (Y == 8 || Y == 9) ? 0xff : Expected[Y]);
    // Rows 5 to 12, counted from 0, are the thumb's raised block: rows 8 and 9 and columns 1 to 5
    // are white, column 0 is a light edge and column 6 a darker one.
    const bool Block = Y >= 5 && Y <= 12;
    for (int X = 0; X < 7; ++X) {
      const int L = Level(Knob, X, Y);
      if (!Block)
        EXPECT_EQ(L, Expected[Y]);
      else if (Y == 8 || Y == 9 || (X > 0 && X < 6))
        EXPECT_EQ(L, 0xff);
      else if (X == 0)
        EXPECT_TRUE(L >= 0xc2 && L <= 0xcf) << L;
      else
        EXPECT_TRUE(L >= 0x48 && L <= 0x6f) << L;
    }
  }
}

TEST(BarImages, ButtonsAreGreyGlyphsInsideTheirBoxHighlightedOnALighterPill) {
  for (TGlyph G : {TGlyph::Play, TGlyph::Pause, TGlyph::Exit}) {
    SCOPED_TRACE(int(G));
    const ui::TBitmapPtr NormalPicture = Button(G, false), LitPicture = Button(G, true);
    const TBitmap& Normal = *NormalPicture;
    const TBitmap& Lit = *LitPicture;
    ASSERT_EQ(Normal.Width(), 21);
    ASSERT_EQ(Normal.Height(), 18);
    EXPECT_TRUE(AllGrey(Normal));
    EXPECT_TRUE(AllGrey(Lit));
    // The glyph is what is lighter than any body row: white the same in both,
    // inside columns 7 to 15 and rows 5 to 13 (counted from 1), about 7 x 7.
    int Left = 99, Right = -1, Top = 99, Bottom = -1;
    for (int Y = 0; Y < 18; ++Y)
      for (int X = 0; X < 21; ++X) {
        // A pixel is pure white in the normal picture exactly where it is in the highlighted one,
        // so the glyph is drawn the same in both.
        EXPECT_EQ(Level(Normal, X, Y) == 0xff, Level(Lit, X, Y) == 0xff) << X << "," << Y;
        // 0x70 lies above every gradient level, so only glyph pixels pass.
        if (Level(Normal, X, Y) <= 0x70) continue;
        Left = std::min(Left, X), Right = std::max(Right, X);
        Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
      }
    EXPECT_GE(Left, 6);
    EXPECT_LE(Right, 14);
    EXPECT_GE(Top, 4);
    EXPECT_LE(Bottom, 12);
    EXPECT_GE(Right - Left + 1, 5);
    EXPECT_GE(Bottom - Top + 1, 5);
    // Anti-aliased: some pixels are between body and white.
    int Partial = 0;
    for (int Y = 4; Y <= 12; ++Y)
      for (int X = 6; X <= 14; ++X) Partial += Level(Normal, X, Y) > 0x70 && Level(Normal, X, Y) < 0xf0;
    EXPECT_GT(Partial, 0);
    // The pill's rows, away from the glyph and the rounded corners.
    const int Column = 3;
    // Column 3 lies inside the pill but left of the glyph's box and clear of the rounded corners.
    EXPECT_EQ(Level(Lit, Column, 2), 0x7f);
    EXPECT_EQ(Level(Lit, Column, 3), 0xa2);
    EXPECT_EQ(Level(Lit, Column, 4), 0x9b);
    EXPECT_EQ(Level(Lit, Column, 14), 0x69);
    EXPECT_EQ(Level(Lit, Column, 15), 0x36);
    EXPECT_EQ(Level(Normal, Column, 2), 0x62);
    EXPECT_EQ(Level(Normal, Column, 15), 0x04);
    // The highlight must lighten every body row, 2 to 15, not just the rows sampled above.
    for (int Y = 2; Y <= 15; ++Y) EXPECT_GT(Level(Lit, Column, Y), Level(Normal, Column, Y)) << Y;
    // Outside the body, both are the bar.
    for (int Y : {0, 1, 16, 17}) EXPECT_EQ(Level(Lit, 10, Y), Level(*BarBackgroundColumn(), 0, Y));
    // 0x15 is the bar's row 8 level, so the pill reaches neither edge column.
    EXPECT_EQ(Level(Lit, 0, 8), 0x15);
    EXPECT_EQ(Level(Lit, 20, 8), 0x15);
  }
}

TEST(BarImages, TheIconIsAFilmStripInSixteenColours) {
  for (int Size : {16, 32}) {
    SCOPED_TRACE(Size);
    const ui::TBitmapPtr Picture = Icon(Size);
    const TBitmap& I = *Picture;
    ASSERT_EQ(I.Width(), Size);
    ASSERT_EQ(I.Height(), Size);
    // Every pixel must come from these sixteen colours.
    const std::set<ui::TColor> Palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    int Cyan = 0;
    for (ui::TColor C : I.Pixels()) {
      EXPECT_TRUE(Palette.count(C)) << std::hex << C;
      Cyan += C == 0x00FFFF;
    }
    // More than an eighth of the pixels must be 0x00FFFF: over 32 at 16 pixels and over 128 at 32.
    EXPECT_GT(Cyan, Size * Size / 8);
    EXPECT_EQ(I.Pixel(0, 0), 0x000000u);
  }
}
