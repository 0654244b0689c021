// SPDX-License-Identifier: GPL-2.0-or-later
// The control bar's layout, stacking and look.
#include <gtest/gtest.h>

#include "assets/BarImages.h"
#include "support/Harness.h"

using namespace test;

// From the table, each length is tied to W: exit left is W - 28, track width is W - 139, the
// readout spans W - 101 to W - 30, and the slider range is W - 146. For W = 1024 these give 996,
// 885, 923 to 994, and 878. The range is 7 less than the track width.
TEST(ControlBar, LayoutFollowsTheWindowWidth) {
  struct TCase {
    int W, H;
    int ExitLeft, TrackLeft, TrackWidth, ReadoutLeft, ReadoutRight, SliderRange;
  } Cases[] = {
      {1024, 768, 996, 32, 885, 923, 994, 878},
      {1280, 1024, 1252, 32, 1141, 1179, 1250, 1134},
      {1366, 768, 1338, 32, 1227, 1265, 1336, 1220},
      {1920, 1080, 1892, 32, 1781, 1819, 1890, 1774},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.W);
    TPlayerHarness H({C.W, C.H});
    TfrmMain& F = H.Start();
    // The bar is the bottom 18 rows across the full width, at top H - 18, which is 750 for a
    // height of 768.
    EXPECT_EQ(F.pnlControls->BoundsRect(), ui::TRect::FromBounds(0, C.H - 18, C.W, 18));
    EXPECT_EQ(F.imgBackground->BoundsRect(), ui::TRect::FromBounds(0, 0, C.W, 18));
    EXPECT_EQ(F.imgExit_Normal->Left(), C.ExitLeft);
    EXPECT_EQ(F.imgExit_Prelight->Left(), C.ExitLeft);
    EXPECT_EQ(F.imgSliderBackground->Left(), C.TrackLeft);
    EXPECT_EQ(F.imgSliderBackground->Width(), C.TrackWidth);
    EXPECT_EQ(F.lblTrackLength->Left(), C.ReadoutLeft);
    EXPECT_EQ(F.lblTrackLength->Left() + F.lblTrackLength->Width(), C.ReadoutRight);
    EXPECT_EQ(H.State().SliderRange(), C.SliderRange);
    EXPECT_EQ(F.imgPlay_Normal->Left(), 4);
    EXPECT_EQ(F.imgSlider->Left(), 32);
  }
}

// After the resize the values match the 1280 row of the table. The display panel sits at (1280 -
// 1024) / 2 = 128, and AutoHide turns off at this size.
TEST(ControlBar, AResizeLaysTheBarOutAgain) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  H.Platform.ResizeScreen(1280, 1024);
  H.Process();
  EXPECT_EQ(F.pnlControls->BoundsRect(), ui::TRect::FromBounds(0, 1006, 1280, 18));
  EXPECT_EQ(F.imgExit_Normal->Left(), 1252);
  EXPECT_EQ(H.State().SliderRange(), 1134);
  EXPECT_EQ(F.pnlDisplay->Left(), 128);
  EXPECT_FALSE(H.State().AutoHide());
}

TEST(ControlBar, AtStartThePauseAndExitImagesAreOnTopAndTheThumbAboveTheTrack) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  const TBarPoints B{1024, 768};
  auto TopAt = [&](int X) { return F.ControlAtPos({X, B.Y()}); };
  // At start the pause and exit images lie over their other images, and the thumb lies over the
  // track.
  EXPECT_EQ(TopAt(B.PlayX()), F.imgPause_Normal);
  EXPECT_EQ(TopAt(B.ExitX()), F.imgExit_Normal);
  EXPECT_EQ(TopAt(B.TrackX(3)), F.imgSlider);
  EXPECT_EQ(TopAt(B.TrackX(100)), F.imgSliderBackground);
  EXPECT_EQ(TopAt(B.ReadoutX()), F.lblTrackLength);
  EXPECT_EQ(TopAt(1), F.imgBackground);
  EXPECT_EQ(F.ControlAtPos({500, 100}), F.pnlDisplay);
  // Play and pause images carry Tag 1 and the exit images carry Tag 2.
  for (ui::TImage* I : {F.imgPlay_Normal, F.imgPlay_Prelight, F.imgPause_Normal, F.imgPause_Prelight})
    EXPECT_EQ(I->Tag, 1) << I->Name;
  for (ui::TImage* I : {F.imgExit_Normal, F.imgExit_Prelight}) EXPECT_EQ(I->Tag, 2) << I->Name;
  EXPECT_EQ(F.lblTrackLength->Caption(), "00:00 / 00:00");
}

TEST(ControlBar, TheBarIsDrawnAlongTheBottomOverTheVideo) {
  TPlayerHarness H({1024, 768});
  H.Start();
  H.ShowWindow();
  const ui::TFrame& Frame = H.Platform.Frame();
  const auto& Gradient = assets::BarGradient();
  const int Top = 768 - 18;
  // Each of the 18 rows is checked: the bar row takes the gradient's grey for that row. At x = 500
  // the track is white on rows 8 and 9 only. At x = 35, which is 32 + 3, the pixel is the thumb's
  // column 3.
  for (int Y = 0; Y < 18; ++Y) {
    SCOPED_TRACE(Y);
    EXPECT_EQ(Frame.Pixel(1, Top + Y), ui::Grey(Gradient[Y]));             // bar
    EXPECT_EQ(Frame.Pixel(500, Top + Y), (Y == 8 || Y == 9) ? ui::clWhite  // track
                                                            : ui::Grey(Gradient[Y]));
    EXPECT_EQ(Frame.Pixel(35, Top + Y), assets::Thumb()->Pixel(3, Y));  // thumb
    // Both buttons are sampled 10 pixels into their images: 4 + 10 for pause and 996 + 10 for
    // exit.
    EXPECT_EQ(Frame.Pixel(4 + 10, Top + Y), assets::Button(assets::TGlyph::Pause, false)->Pixel(10, Y));
    EXPECT_EQ(Frame.Pixel(996 + 10, Top + Y), assets::Button(assets::TGlyph::Exit, false)->Pixel(10, Y));
  }
  // The readout is light text inside its span, and nothing of it outside.
  int Light = 0;
  for (int Y = Top; Y < 768; ++Y)
    for (int X = 917; X < 996; ++X) {  // from the track's end to the exit button
      const bool IsLight = ui::RedOf(Frame.Pixel(X, Y)) > 0xc0;
      Light += IsLight;
      if (IsLight) {
        EXPECT_TRUE(X >= 923 && X < 994) << X << "," << Y;
      }
    }
  // More than 40 light pixels prove the text is drawn at all.
  EXPECT_GT(Light, 40);
  // The row just above the bar differs from the gradient's top row, so the bar does not reach past
  // its 18 rows.
  EXPECT_NE(Frame.Pixel(500, Top - 1), ui::Grey(Gradient[0]));
}
