// SPDX-License-Identifier: GPL-2.0-or-later
// The 100 ms tick: hiding the bar, resuming after a seek, following playback
// and the end of the media.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "assets/BarImages.h"
#include "support/BarPlaces.h"
#include "support/Harness.h"

using namespace test;
using ui::TMouseButton;

namespace {

bool Logged(const TPlayerHarness& H, const std::string& Entry) {
  return std::find(H.Media.Log.begin(), H.Media.Log.end(), Entry) != H.Media.Log.end();
}

void Press(TPlayerHarness& H, int X, int Y = BarY) {
  H.Platform.MouseDown(TMouseButton::mbLeft, X, Y);
  H.Platform.MouseUp(TMouseButton::mbLeft, X, Y);
  H.Process();
}
}  // namespace

TEST(Tick, ADragWhilePlayingResumesHidesAndPlaysToTheEnd) {
  TPlayerHarness H({1024, 768});
  H.Media.Length = 60000;
  TfrmMain& F = H.Start();
  H.Advance(1037);  // off the tick's phase
  // Press on the track and hold the button down without moving.
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 439, BarY);
  H.Process();
  const std::int64_t LastMove = H.Platform.Clock().NowMs();
  EXPECT_EQ(H.Media.Log.back(), "SeekFast 30000");
  EXPECT_EQ(H.State().PlayState(), psSeeking);
  EXPECT_EQ(H.State().ResumeState(), psPlaying);
  EXPECT_EQ(F.ControlAtPos({14, BarY}), F.imgPause_Normal);
  // Playback resumes on the first tick more than 1 s after the last movement:
  // the 10th or 11th, although the button is still held.
  int Ticks = 0;
  std::int64_t At = 0;
  while (!Logged(H, "Play") || H.Media.Log.back() != "Play") {
    At = H.NextTick();
    ++Ticks;
    ASSERT_LT(Ticks, 20);
    if (H.Media.Log.back() != "Play") {
      EXPECT_LE(At - LastMove, 1000);
    }
  }
  EXPECT_GT(At - LastMove, 1000);
  EXPECT_TRUE(Ticks == 10 || Ticks == 11) << Ticks;
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  EXPECT_EQ(F.ControlAtPos({14, BarY}), F.imgPause_Normal);
  // The readout follows, and the bar hides more than 3 s after the movement.
  while (F.pnlControls->Visible()) {
    At = H.NextTick();
    ASSERT_LT(At - LastMove, 3200);
  }
  EXPECT_GT(At - LastMove, 3000);
  EXPECT_LE(At - LastMove, 3100);
  EXPECT_EQ(F.lblTrackLength->Caption(), "00:32 / 01:00");
  // The end: the bar comes back, the play image shows, the window stays.
  H.Platform.MouseUp(TMouseButton::mbLeft, Track + 439, BarY);
  H.Advance(28500);
  EXPECT_EQ(H.State().PlayState(), psEnded);
  EXPECT_EQ(H.State().ResumeState(), psPaused);
  EXPECT_TRUE(F.pnlControls->Visible());
  EXPECT_EQ(H.Media.Log.back(), "Seek 60000");
  EXPECT_EQ(F.ControlAtPos({14, BarY}), F.imgPlay_Normal);
  EXPECT_EQ(F.lblTrackLength->Caption(), "01:00 / 01:00");
  EXPECT_EQ(F.imgSlider->Left(), Track + 878);
  EXPECT_FALSE(H.App().Terminated());
  // Play starts again from the beginning.
  H.Media.Log.clear();
  Press(H, 14);
  EXPECT_EQ(H.Media.Log, (std::vector<std::string>{"Seek 0", "Play"}));
  H.Advance(2000);
  EXPECT_EQ(F.lblTrackLength->Caption(), "00:02 / 01:00");
}

TEST(Tick, APausedPlayerStillHidesTheBar) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  Press(H, 14);
  ASSERT_EQ(H.State().PlayState(), psPaused);
  H.Advance(2900);
  EXPECT_TRUE(F.pnlControls->Visible());
  H.Advance(200);
  EXPECT_FALSE(F.pnlControls->Visible());
}

TEST(Tick, ADragBegunWhilePausedStaysPaused) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  Press(H, 14);
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 200, BarY);
  H.Platform.MouseMove(Track + 250, BarY);
  H.Platform.MouseUp(TMouseButton::mbLeft, Track + 250, BarY);
  H.Process();
  H.Media.Log.clear();
  H.Advance(5000);
  EXPECT_TRUE(H.Media.Log.empty());
  EXPECT_EQ(H.State().PlayState(), psSeeking);
  F.pnlControls->Show();  // the bar hid meanwhile
  EXPECT_EQ(F.ControlAtPos({14, BarY}), F.imgPlay_Normal);
}

TEST(Tick, AtTheEndTheBarShowsAndStaysUntilTheEndIsLeft) {
  TPlayerHarness H({1024, 768});
  H.Media.Length = 5000;
  TfrmMain& F = H.Start();
  H.Advance(4000);
  EXPECT_FALSE(F.pnlControls->Visible());
  EXPECT_FALSE(H.Platform.CursorVisible());
  H.Advance(1100);
  EXPECT_EQ(H.State().PlayState(), psEnded);
  EXPECT_TRUE(F.pnlControls->Visible());  // without any pointer movement
  EXPECT_TRUE(H.Platform.CursorVisible());
  H.Advance(10000);
  EXPECT_TRUE(F.pnlControls->Visible());
  // Play leaves the end; a press is no activity, so the next tick hides.
  Press(H, 14);
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  H.NextTick();
  EXPECT_FALSE(F.pnlControls->Visible());
  // The end is found again when the position reaches the length once more.
  H.Media.Log.clear();
  H.Advance(5100);
  EXPECT_EQ(H.State().PlayState(), psEnded);
  EXPECT_EQ(H.Media.Log, std::vector<std::string>{"Seek 5000"});
}

TEST(Tick, AResizeThatEndsAutoHideLeavesAHiddenBarHidden) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  H.Advance(3200);
  ASSERT_FALSE(F.pnlControls->Visible());
  H.Platform.ResizeScreen(1280, 1024);
  H.Platform.MouseMove(600, 600);
  H.Advance(5000);
  EXPECT_FALSE(H.State().AutoHide());
  EXPECT_FALSE(F.pnlControls->Visible());
  EXPECT_TRUE(H.Platform.CursorVisible());  // a pointer that can never come back with the bar stays
}

TEST(Tick, MediaWhoseLastPositionIsNotItsLengthNeverEnds) {
  TPlayerHarness H({1280, 1024});
  H.Media.Length = 3000;
  H.Media.EndShortBy = 1;
  TfrmMain& F = H.Start();
  H.Advance(6000);
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  EXPECT_EQ(F.wmvPlayer->Mode(), media::mpStopped);
  EXPECT_EQ(H.Media.Log, (std::vector<std::string>{"Open clip.wmv", "Play"}));
  EXPECT_EQ(F.lblTrackLength->Caption(), "00:02 / 00:03");
}

TEST(Tick, TheReadoutAndThumbFollowPlayback) {
  TPlayerHarness H({1280, 1024});
  H.Media.Length = 600000;
  TfrmMain& F = H.Start();
  H.Advance(65000);
  EXPECT_EQ(F.lblTrackLength->Caption(), "01:05 / 10:00");
  EXPECT_EQ(F.imgSlider->Left(), Track + 123);  // 65000 / 600000 * 1134 = 122.85
}

// What the screen shows, not only the flag: a bar that hides must leave the
// drawn frame at once, also while the picture stands still and no new video
// frame would repaint the window.
TEST(Tick, TheHiddenBarLeavesTheDrawnFrameWhileThePictureStandsStill) {
  struct TCase {
    const char* Name;
    std::int32_t Length;
    std::function<void(TPlayerHarness&)> Setup;
  };
  const auto Drag = [](TPlayerHarness& H) {
    H.Platform.MouseDown(TMouseButton::mbLeft, Track + 200, BarY);
    H.Platform.MouseMove(Track + 250, BarY);
    H.Platform.MouseUp(TMouseButton::mbLeft, Track + 250, BarY);
    H.Process();
  };
  const TCase Cases[] = {
      {"paused", 600000, [](TPlayerHarness& H) { Press(H, 14); }},
      {"a drag while paused", 600000,
       [&](TPlayerHarness& H) {
         Press(H, 14);
         Drag(H);
       }},
      {"a drag after the end", 2000,
       [&](TPlayerHarness& H) {
         H.Advance(2300);
         ASSERT_EQ(H.State().PlayState(), psEnded);
         Drag(H);
       }},
      {"playing", 600000, [](TPlayerHarness&) {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPlayerHarness H({1024, 768});
    H.Media.Length = C.Length;
    TfrmMain& F = H.Start();
    H.ShowWindow();
    C.Setup(H);
    const ui::TFrame& Frame = H.Platform.Frame();
    // The exit button's normal picture, drawn where the bar lies.
    const ui::TBitmapPtr Exit = assets::Button(assets::TGlyph::Exit, false);
    const auto ExitDrawn = [&] {
      for (int Y = 0; Y < 18; ++Y)
        for (int X = 0; X < Exit->Width(); ++X)
          if (Frame.Pixel(996 + X, 750 + Y) != Exit->Pixel(X, Y)) return false;
      return true;
    };
    ASSERT_TRUE(ExitDrawn());
    H.Advance(3200);
    ASSERT_FALSE(F.pnlControls->Visible());
    EXPECT_FALSE(ExitDrawn()) << "the hidden bar is still drawn";
    // The picture shows through where the bar was: one colour, as above it.
    for (int X : {1, 14, 500, 1006}) EXPECT_EQ(Frame.Pixel(X, BarY), Frame.Pixel(X, 300)) << X;
    // A movement brings it back, drawn.
    H.Platform.MouseMove(600, 300);
    H.Process();
    EXPECT_TRUE(ExitDrawn()) << "the bar shown again is not drawn";
  }
}
