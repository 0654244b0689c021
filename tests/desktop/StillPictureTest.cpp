// SPDX-License-Identifier: GPL-2.0-or-later
// The bar hides from the screen, not only in the program, while the picture
// stands still and no new video frame would repaint the window: the real
// program in a real window, the screen read back.
#include <gtest/gtest.h>

#include <chrono>

#include "support/BarPlaces.h"
#include "support/Clips.h"
#include "support/RealPlayer.h"
#include "support/VideoPaths.h"

using namespace std::chrono_literals;
using test::BarY;
using test::Track;
using test::TRealPlayer;
using test::VideoArea1024;

namespace {

void Drag(TRealPlayer& P, int From, int To) {
  P.Input.MouseMove(Track + From, BarY);
  P.Input.Run({"mousedown", "1"});
  P.Input.MouseMove(Track + (From + To) / 2, BarY);
  P.Input.MouseMove(Track + To, BarY);
  P.Input.Run({"mouseup", "1"});
}
}  // namespace

// On both ways to the screen.
class StillPicture : public test::TVideoPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, StillPicture, test::VideoPaths(), test::VideoPathTestName);

TEST_P(StillPicture, TheBarLeavesTheScreenWhenPausedAndAfterADragWhilePaused) {
  TRealPlayer P(1024, 768, {test::SamplePath()}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.WaitBar(true, 10s));
  P.ClickAt(14, BarY);
  ASSERT_TRUE(P.PictureStill(VideoArea1024));
  EXPECT_TRUE(P.WaitBar(false, 6s)) << "paused: the hidden bar is still on the screen";
  P.Input.MouseMove(300, 300);
  ASSERT_TRUE(P.WaitBar(true, 3s));
  Drag(P, 100, 300);
  ASSERT_TRUE(P.PictureStill(VideoArea1024));
  EXPECT_TRUE(P.WaitBar(false, 6s)) << "after a drag while paused: the hidden bar is still on the screen";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}

TEST_P(StillPicture, TheBarLeavesTheScreenAfterADragThatFollowsTheEnd) {
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.PictureMoves(VideoArea1024));
  ASSERT_TRUE(P.PictureStill(VideoArea1024, 10s));
  ASSERT_TRUE(P.WaitBar(true, 3s)) << "the bar is not up at the end";
  Drag(P, 300, 500);
  ASSERT_TRUE(P.PictureStill(VideoArea1024));
  EXPECT_TRUE(P.WaitBar(false, 6s)) << "after a drag that follows the end: the hidden bar is still on the screen";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}
