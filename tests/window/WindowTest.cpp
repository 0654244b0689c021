// SPDX-License-Identifier: GPL-2.0-or-later
// The player window on the headless window system with the fake engine.
#include <gtest/gtest.h>

#include "support/Harness.h"

using namespace test;

TEST(Window, LengthReadsAsWholeMinutesAndSeconds) {
  struct TCase {
    std::int32_t LengthMs;
    std::int32_t Minutes, Seconds;
  } Cases[] = {
      {999, 0, 0},
      {59 * 60000 + 59000, 59, 59},
      {60 * 60000, 60, 0},  // whole minutes: an hour is 60:00, not 00:00
      {75 * 60000 + 5000, 75, 5},
      {61 * 60000 + 5999, 61, 5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.LengthMs);
    TPlayerHarness H;
    H.Media.Length = C.LengthMs;
    H.Start();
    EXPECT_EQ(H.State().LenMinutes(), C.Minutes);
    EXPECT_EQ(H.State().LenSeconds(), C.Seconds);
  }
}

TEST(Window, CreationStartsPlaybackAndTheTimer) {
  TPlayerHarness H;
  TfrmMain& F = H.Start();
  EXPECT_TRUE(media::PlaybackStarted);
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  EXPECT_EQ(H.State().ResumeState(), psPlaying);
  EXPECT_TRUE(F.timMain->Enabled());
  EXPECT_EQ(F.timMain->Interval(), 100u);
  EXPECT_EQ(H.State().LastActivity(), ui::Now());
}

TEST(Window, AFailedOpenLeavesTheTimerOffAndShowsTheErrorBox) {
  TPlayerHarness H;
  H.Media.OpenFailure = "broken";
  TfrmMain& F = H.Start();
  EXPECT_FALSE(media::PlaybackStarted);
  EXPECT_FALSE(F.timMain->Enabled());
  ASSERT_EQ(H.Platform.Messages.size(), 2u);
  EXPECT_EQ(H.Platform.Messages[1].Kind, ui::TMessageKind::Error);
  EXPECT_EQ(H.Platform.Messages[1].Title, "Corvelle Player");
  EXPECT_EQ(H.Platform.Messages[1].Text, "No MCI device open.");
}

TEST(Window, TheVideoFillsThePanelCentredOnBlack) {
  TPlayerHarness H({1280, 1024});
  H.Start();
  H.ShowWindow();
  const ui::TFrame& Frame = H.Platform.Frame();
  ASSERT_EQ(Frame.Width, 1280);
  ASSERT_EQ(Frame.Height, 1024);
  // The fake engine's picture at position 0 is black, so move it on first.
  H.Advance(5000);
  H.App().InvalidateWindow();
  H.Process();
  const ui::TColor Video = ui::Grey(50);  // one level per 100 ms of media
  EXPECT_EQ(Frame.Pixel(128, 128), Video);
  EXPECT_EQ(Frame.Pixel(128 + 1023, 128 + 767), Video);
  EXPECT_EQ(Frame.Pixel(127, 128), ui::clBlack);
  EXPECT_EQ(Frame.Pixel(128, 127), ui::clBlack);
  EXPECT_EQ(Frame.Pixel(128 + 1024, 500), ui::clBlack);
}

// A primary monitor to the right of another: the window lies on it, and the
// pointer still works in the window's own coordinates.
TEST(Window, TheWindowCoversThePrimaryScreenWhereverItLies) {
  TPlayerHarness H({1024, 768});
  H.Platform.SetScreenOrigin({1280, 0});
  TfrmMain& F = H.Start();
  H.ShowWindow();
  EXPECT_EQ(H.Platform.WindowParams().Bounds, ui::TRect::FromBounds(1280, 0, 1024, 768));
  EXPECT_EQ(F.Left(), 1280);
  EXPECT_EQ(F.pnlDisplay->Left(), 0);
  EXPECT_TRUE(H.State().AutoHide());
  H.Platform.MouseMove(14, 759);
  H.Process();
  EXPECT_EQ(H.State().LastMouseX(), 1280 + 14);  // screen coordinates
  H.Platform.MouseDown(ui::TMouseButton::mbLeft, 14, 759);
  H.Platform.MouseUp(ui::TMouseButton::mbLeft, 14, 759);
  H.Process();
  EXPECT_EQ(H.State().PlayState(), psPaused);
}
