// SPDX-License-Identifier: GPL-2.0-or-later
// Seeking with a drag: the quick seek while the pointer moves, the exact
// picture of the target once it rests, playback on from exactly there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/BarPlaces.h"
#include "support/Clips.h"
#include "support/Harness.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;
using namespace test;
using ui::TMouseButton;

// The drag seeks quickly; the exact picture the engine brings afterwards is
// put on the screen without any further input, and playback resumes from
// the target itself.
TEST(DragSeek, TheExactPictureFollowsByItselfAndPlaybackGoesOnFromTheTarget) {
  TPlayerHarness H({1024, 768});
  H.Media.Length = 60000;
  TfrmMain& F = H.Start();
  H.ShowWindow();
  H.Process();
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 500, BarY);
  H.Process();
  const std::int32_t Target = std::int32_t(60000LL * 500 / 878);
  ASSERT_EQ(H.Media.Log.back(), "SeekFast " + std::to_string(Target));
  EXPECT_EQ(F.lblTrackLength->Caption(), "00:34 / 01:00");
  // The frame on screen is the exact picture of the target, not its key frame.
  EXPECT_EQ(H.Platform.Frame().Pixel(512, 300), ui::Grey(std::uint8_t(Target / 100)));
  EXPECT_EQ(H.State().PlayState(), psSeeking);
  // The pointer rests with the button held: playback resumes after 1 s, from
  // the target.
  H.Advance(1100);
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  EXPECT_EQ(H.Media.Log.back(), "Play");
  EXPECT_GE(H.Media.Current->Position(), Target);
  EXPECT_LE(H.Media.Current->Position(), Target + 100);
}

// On the real engine and a clip with key frames 10 s apart, a drag while
// paused ends with the exact picture of where the pointer rests on screen.
TEST(DragSeek, OnARealLongGopClipTheExactPictureIsShownAtRest) {
  TRealPlayer P(1024, 768, {ClipPath(TClip::LongGop)});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.WaitBar(true, 10s));
  P.ClickAt(14, 759);  // pause: a drag begun while paused stays where it lands
  P.Input.MouseMove(Track + 100, BarY);
  P.Input.Run({"mousedown", "1"});
  for (int X : {250, 500, 640}) P.Input.MouseMove(Track + X, BarY);
  P.Input.Run({"mouseup", "1"});
  // 640 / 878 of the 20 s clip: 14.58 s, 4.58 s after the key frame at 10 s.
  const double Expected = RampLevel(20.0 * 640 / 878);
  const TScreenImage Picture = GrabScreenWhen(
      P.X.Display(), [&](const TScreenImage& I) { return std::fabs(double(I.Pixel(512, 300) & 0xFF) - Expected) <= 2; },
      10s);
  EXPECT_NEAR(double(Picture.Pixel(512, 300) & 0xFF), Expected, 2);
  // It stays: nothing plays on or falls back to the key frame.
  std::this_thread::sleep_for(500ms);
  EXPECT_NEAR(double(P.Grab().Pixel(512, 300) & 0xFF), Expected, 2);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}
