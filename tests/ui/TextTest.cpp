// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ui/Text.h"

namespace ui {
namespace {

TFont Arial(int Height) {
  TFont F;
  F.Name = "Arial";
  F.Height = Height;
  return F;
}

int InkOf(const TTextMask& Mask) {
  int Ink = 0;
  for (std::uint8_t C : Mask.Coverage) Ink += C;
  return Ink;
}

TEST(TextTest, ArialResolvesToItselfOrItsMetricTwin) {
  const std::string File = FontFileFor(Arial(-12));
  ASSERT_FALSE(File.empty());
  const std::string Base = File.substr(File.find_last_of('/') + 1);
  EXPECT_TRUE(Base.find("LiberationSans") == 0 || Base.find("Arial") == 0 || Base.find("arial") == 0) << File;
}

// The control bar is laid out for the readout's width in the framework's
// 12-pixel Arial.
TEST(TextTest, TimeReadoutIsSeventyOnePixelsWide) {
  const TSize Size = MeasureText(Arial(-12), "00:00 / 00:00");
  EXPECT_EQ(Size.Width, 71);
  EXPECT_EQ(Size.Height, 14);
}

TEST(TextTest, EmptyTextHasNoWidthButTheLineHeight) {
  const TSize Line = MeasureText(Arial(-12), "x");
  const TSize Empty = MeasureText(Arial(-12), "");
  EXPECT_EQ(Empty.Width, 0);
  EXPECT_EQ(Empty.Height, Line.Height);
  const TTextMask& Mask = RasterizeText(Arial(-12), "");
  EXPECT_EQ(Mask.Width, 0);
  EXPECT_EQ(Mask.Height, Line.Height);
  EXPECT_TRUE(Mask.Coverage.empty());
}

struct TMaskCase {
  const char* Name;
  const char* Text;
  int Height;
  bool Ink;
};
void PrintTo(const TMaskCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class TextMaskTest : public testing::TestWithParam<TMaskCase> {};

// Every mask has exactly the size MeasureText gives, whatever the glyphs do:
// accents above the ascent, descenders, overhangs, blanks.
TEST_P(TextMaskTest, MaskHasTheMeasuredSize) {
  const TMaskCase& Case = GetParam();
  const TFont Font = Arial(Case.Height);
  const TSize Size = MeasureText(Font, Case.Text);
  const TTextMask& Mask = RasterizeText(Font, Case.Text);
  EXPECT_EQ(Mask.Width, Size.Width);
  EXPECT_EQ(Mask.Height, Size.Height);
  ASSERT_EQ(Mask.Coverage.size(), std::size_t(Size.Width) * Size.Height);
  EXPECT_EQ(InkOf(Mask) > 0, Case.Ink);
  // Cached: the same text in the same font is the same mask.
  EXPECT_EQ(&RasterizeText(Font, Case.Text), &Mask);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextMaskTest,
                         testing::Values(TMaskCase{"TimeReadout", "00:00 / 00:00", -12, true},
                                         TMaskCase{"BelowTheDescent", "(_)", -12, true},
                                         TMaskCase{"AboveTheAscent", "\xC5\xAEg", -12, true},  // U+016E
                                         TMaskCase{"Overhangs", "fj", -12, true},
                                         TMaskCase{"Blanks", "   ", -12, false}, TMaskCase{"LargeEm", "Wg", -30, true},
                                         TMaskCase{"CellHeight", "Wg", 15, true}));

// A tall glyph further on must not push the line down: the first glyph's
// pixels are the same with or without it.
TEST(TextTest, TallGlyphDoesNotMoveTheBaseline) {
  const TTextMask Alone = RasterizeText(Arial(-12), "0");  // a copy: the next call may reuse the cache
  const TTextMask& WithRing = RasterizeText(Arial(-12), "0\xC5\xAE");
  ASSERT_EQ(Alone.Height, WithRing.Height);
  ASSERT_GT(InkOf(Alone), 0);
  for (int Y = 0; Y < Alone.Height; ++Y)
    for (int X = 0; X < Alone.Width - 1; ++X)
      ASSERT_EQ(Alone.Coverage[Y * Alone.Width + X], WithRing.Coverage[Y * WithRing.Width + X]) << X << "," << Y;
}

// A positive height is the cell height: the line is no taller than asked.
TEST(TextTest, PositiveHeightIsTheLineHeight) {
  for (int Cell : {10, 14, 15, 20}) {
    const TSize Size = MeasureText(Arial(Cell), "Wg");
    EXPECT_LE(Size.Height, Cell);
    EXPECT_GE(Size.Height, Cell - 2);
  }
}

// The default family of a fresh TFont, and a name no system has, still give
// a usable font through fontconfig's substitution.
TEST(TextTest, UnknownFamiliesFallBackToADefaultFont) {
  for (const char* Name : {"MS Sans Serif", "No Such Family 7f3a"}) {
    TFont Font;
    Font.Name = Name;
    EXPECT_FALSE(FontFileFor(Font).empty()) << Name;
    EXPECT_GT(MeasureText(Font, "Play").Width, 0) << Name;
  }
}

}  // namespace
}  // namespace ui
