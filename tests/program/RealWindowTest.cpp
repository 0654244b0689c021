// SPDX-License-Identifier: GPL-2.0-or-later
// The real program in a real window: SDL on a private X server, the libmpv
// engine on real clips, real input through xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "assets/Png.h"
#include "support/Clips.h"
#include "support/Harness.h"
#include "support/RealPlayer.h"
#include "support/VideoPaths.h"

using namespace std::chrono_literals;

using test::SamplePath;
using test::TRealPlayer;
using test::VideoArea1024;

// The tests of the picture and the bar run on both ways to the screen.
class RealWindowPath : public test::TVideoPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, RealWindowPath, test::VideoPaths(), test::VideoPathTestName);

TEST_P(RealWindowPath, PlaysFullScreenAndEscEndsWithStatusZero) {
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "the video does not play";
  P.Input.MouseMove(500, 300);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
}

TEST(RealWindow, ASmallScreenShowsTheInformationBoxAndEndsWithStatusOne) {
  TRealPlayer P(800, 600, {test::ClipPath(test::TClip::Wmv)});
  const std::string Box = P.Input.WaitForWindow("^Information$", 15s);
  ASSERT_FALSE(Box.empty()) << P.Player->Stderr();
  EXPECT_TRUE(P.Player->Running());  // the box waits for its answer
  P.Input.WindowFocus(Box);
  P.Input.Key("Return");
  EXPECT_EQ(P.Player->Wait(10s), 1);
  EXPECT_NE(P.Player->Stderr().find("requires a screen resolution of at least 1024 x 768."), std::string::npos);
}

TEST_P(RealWindowPath, TheBarOnScreenIsTheBarTheHeadlessRenderDraws) {
  for (ui::TSize Size : {ui::TSize{1024, 768}, ui::TSize{1280, 1024}}) {
    SCOPED_TRACE(Size.Width);
    // The same bar, drawn by the headless window system at the start.
    test::TPlayerHarness H(Size);
    H.Media.Length = 20000;
    H.Start();
    H.ShowWindow();
    const ui::TFrame& Expected = H.Platform.Frame();

    TRealPlayer P(Size.Width, Size.Height, {SamplePath()}, "", Env());
    ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
    ASSERT_TRUE(P.WaitBar(true, 10s));
    const test::TScreenImage Shown = P.Grab();
    // Early in the sample the thumb is within the track's first 200 pixels;
    // the readout's text is left aside.
    int Mismatches = 0;
    for (int Y = Size.Height - 18; Y < Size.Height; ++Y)
      for (int X = 0; X < Size.Width; ++X) {
        const bool Thumb = X >= 32 && X < 232;
        const bool Readout = X >= Size.Width - 101 && X < Size.Width - 30;
        if (Thumb || Readout) continue;
        if ((Shown.Pixel(X, Y) & 0xFFFFFF) != Expected.Pixel(X, Y) && ++Mismatches < 5)
          ADD_FAILURE() << "at " << X << "," << Y << std::hex << ": " << Shown.Pixel(X, Y) << " vs "
                        << Expected.Pixel(X, Y);
      }
    EXPECT_EQ(Mismatches, 0);
    if (Size.Width == 1024 && GetParam() == test::TVideoPath::Software) {
      // The picture for the project's front page, once the readout runs.
      std::this_thread::sleep_for(2500ms);
      const test::TScreenImage Later = P.Grab();
      assets::WritePng(std::string(CORVELLE_BUILD_DIR) + "/screenshot.png", Later.Width, Later.Height, Later.Pixels);
    }
    P.Input.Key("Escape");
    EXPECT_EQ(P.Player->Wait(10s), 0);
  }
}

// The picture fills the 1024 x 768 area in the middle of the screen to the
// pixel, on screens whose rows and whose picture place suit the engine's
// converters (1920 x 1080) and on one where neither does (1366 x 768: rows
// of 5464 bytes, the picture 684 bytes in).
TEST_P(RealWindowPath, ThePictureFillsTheMiddleOfScreensOfAnyWidth) {
  for (ui::TSize Size : {ui::TSize{1366, 768}, ui::TSize{1920, 1080}}) {
    SCOPED_TRACE(Size.Width);
    TRealPlayer P(Size.Width, Size.Height, {test::ClipPath(test::TClip::Ramp)}, "", Env());
    ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
    const int Left = (Size.Width - 1024) / 2, Top = (Size.Height - 768) / 2;
    // Away from the pointer in the middle of the screen; the ramp's grey is
    // the same all over the picture, and brightens as it plays. The screen
    // is white before the window shows.
    const int X = Left + 200, Y = Top + 300;
    const auto Playing = [&](const test::TScreenImage& I) {
      const std::uint32_t Level = I.Pixel(X, Y) & 0xFF;
      return Level >= 40 && Level <= 200;
    };
    const test::TScreenImage Shot = test::GrabScreenWhen(P.X.Display(), Playing, 15s);
    ASSERT_TRUE(Playing(Shot));
    const std::uint32_t Grey = Shot.Pixel(X, Y) & 0xFFFFFF;
    const auto At = [&](int PX, int PY) { return Shot.Pixel(PX, PY) & 0xFFFFFF; };
    // The scaler may leave the picture's outermost pixels a level or two
    // off; black stays black.
    const auto Picture = [&](int PX, int PY) {
      return std::abs(int(At(PX, PY) & 0xFF) - int(Grey & 0xFF)) <= 3 && At(PX, PY) % 0x010101 == 0;
    };
    EXPECT_EQ(At(Left - 1, Y), 0u);
    EXPECT_TRUE(Picture(Left, Y)) << std::hex << At(Left, Y);
    EXPECT_TRUE(Picture(Left + 1023, Y)) << std::hex << At(Left + 1023, Y);
    EXPECT_EQ(At(Left + 1024, Y), 0u);
    if (Top > 0) {
      EXPECT_EQ(At(X, Top - 1), 0u);
      EXPECT_TRUE(Picture(X, Top)) << std::hex << At(X, Top);
      EXPECT_TRUE(Picture(X, Top + 767)) << std::hex << At(X, Top + 767);
      EXPECT_EQ(At(X, Top + 768), 0u);
    }
    P.Input.Key("Escape");
    EXPECT_EQ(P.Player->Wait(10s), 0);
  }
}

TEST_P(RealWindowPath, ClicksPauseAndPlayAndExitEndsWithStatusZero) {
  TRealPlayer P(1024, 768, {SamplePath()}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.PictureMoves(VideoArea1024));
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureStill(VideoArea1024)) << "a click on pause did not stop the picture";
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "a click on play did not start it again";
  P.ClickAt(1024 - 18, 759);
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
}

TEST_P(RealWindowPath, ADragOnTheTrackMovesTheThumbAndThePicture) {
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Ramp)}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.WaitBar(true, 10s));
  P.ClickAt(14, 759);  // pause: a drag begun while paused stays where it lands
  P.Input.MouseMove(32 + 100, 759);
  P.Input.Run({"mousedown", "1"});
  for (int X : {200, 400, 600}) P.Input.MouseMove(32 + X, 759);
  P.Input.Run({"mouseup", "1"});
  // The thumb's white block at the pointer: 600 pixels into the track.
  const int ThumbLeft = 32 + 600;
  const test::TScreenImage Shown = test::GrabScreenWhen(P.X.Display(), [&](const test::TScreenImage& I) {
    return (I.Pixel(ThumbLeft + 3, 768 - 18 + 6) & 0xFFFFFF) == 0xFFFFFF &&
           (I.Pixel(ThumbLeft - 1, 768 - 18 + 6) & 0xFFFFFF) != 0xFFFFFF;
  });
  for (int X = ThumbLeft + 1; X < ThumbLeft + 6; ++X)
    EXPECT_EQ(Shown.Pixel(X, 768 - 18 + 6) & 0xFFFFFF, 0xFFFFFFu) << X;
  EXPECT_NE(Shown.Pixel(ThumbLeft + 8, 768 - 18 + 6) & 0xFFFFFF, 0xFFFFFFu);
  // The picture is the one 600 / 878 of the way into the 20 s clip.
  const double Expected = test::RampLevel(20.0 * 600 / 878);
  const test::TScreenImage Picture = test::GrabScreenWhen(P.X.Display(), [&](const test::TScreenImage& I) {
    return std::fabs(double(I.Pixel(512, 300) & 0xFF) - Expected) <= 4;
  });
  EXPECT_NEAR(double(Picture.Pixel(512, 300) & 0xFF), Expected, 4);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}

TEST_P(RealWindowPath, TheBarHidesOnlyOnTheExactScreenAndComesBackWithAMovement) {
  {
    TRealPlayer P(1280, 1024, {SamplePath()}, "", Env());
    ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(P.BarShown(P.Grab())) << "the bar hid on a larger screen";
    P.Input.Key("Escape");
    EXPECT_EQ(P.Player->Wait(10s), 0);
  }
  TRealPlayer P(1024, 768, {SamplePath()}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.WaitBar(true, 5s));
  const auto Shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(P.WaitBar(false, 6s)) << "the bar did not hide";
  EXPECT_GE(std::chrono::steady_clock::now() - Shown, 2000ms);
  P.Input.MouseMove(300, 300);
  EXPECT_TRUE(P.WaitBar(true, 3s)) << "a movement did not bring the bar back";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}

TEST_P(RealWindowPath, AtTheEndTheBarIsUpAndPlayStartsAgain) {
  // The 3 s clip on the exact screen: at its end the picture stands, the bar
  // is up and stays up, more than 3 s after the last pointer activity.
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)}, "", Env());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.PictureMoves(VideoArea1024));
  EXPECT_TRUE(P.PictureStill(VideoArea1024, 10s));
  std::this_thread::sleep_for(3500ms);
  const test::TScreenImage End = P.Grab();
  EXPECT_TRUE(P.BarShown(End)) << "the bar is not up at the end";
  // The standing picture is the clip's last one (a test pattern, nearly all
  // of it coloured), not a cleared or black panel.
  long Dark = 0;
  long Sampled = 0;
  for (int Y = VideoArea1024.Top; Y < VideoArea1024.Bottom; Y += 8)
    for (int X = VideoArea1024.Left; X < VideoArea1024.Right; X += 8, ++Sampled)
      if ((End.Pixel(X, Y) & 0xffffffu) == 0) ++Dark;
  EXPECT_LT(Dark, Sampled / 10) << "no picture stands at the end";
  EXPECT_TRUE(P.Player->Running());
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "play after the end did not start again";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}
