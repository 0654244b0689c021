// The real program in a real window: SDL on a private X server, the libmpv
// engine on real clips, real input through xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/Clips.h"
#include "support/Harness.h"
#include "support/Process.h"
#include "support/ScreenGrab.h"
#include "support/Xdotool.h"
#include "support/Xvfb.h"

using namespace std::chrono_literals;

namespace {

// Sums the differences between two grabs inside a rectangle.
long Difference(const test::TScreenImage& A, const test::TScreenImage& B, const ui::TRect& R) {
  long Sum = 0;
  for (int Y = R.Top; Y < R.Bottom; Y += 4)
    for (int X = R.Left; X < R.Right; X += 4) Sum += std::labs(long(A.Pixel(X, Y) & 0xFF) - long(B.Pixel(X, Y) & 0xFF));
  return Sum;
}

// The player under a private X server of the given size.
struct TRealPlayer {
  test::TXvfb X;
  test::TXdotool Input;
  std::unique_ptr<test::TProcess> Player;

  TRealPlayer(int W, int H, const std::vector<std::string>& Arguments) : X(W, H), Input(X.Display()) {
    Player = std::make_unique<test::TProcess>(test::PlayerPath(), Arguments, X.Display());
  }

  bool WaitForWindow() { return !Input.WaitForWindow("^Corvelle Player$", 15s).empty(); }
  test::TScreenImage Grab() { return test::GrabScreen(X.Display()); }

  // Waits until the picture inside R changes from one grab to the next.
  bool PictureMoves(const ui::TRect& R, std::chrono::milliseconds Timeout = 8s) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    test::TScreenImage Before = Grab();
    while (std::chrono::steady_clock::now() < Deadline) {
      std::this_thread::sleep_for(150ms);
      test::TScreenImage After = Grab();
      if (Difference(Before, After, R) > 0) return true;
      Before = std::move(After);
    }
    return false;
  }

  // Waits until the picture inside R stays the same over half a second.
  bool PictureStill(const ui::TRect& R, std::chrono::milliseconds Timeout = 8s) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < Deadline) {
      const test::TScreenImage Before = Grab();
      std::this_thread::sleep_for(500ms);
      if (Difference(Before, Grab(), R) == 0) return true;
    }
    return false;
  }

  void ClickAt(int PX, int PY) {
    Input.MouseMove(PX, PY);
    Input.Click(1);
  }
};

const ui::TRect VideoArea1024 = ui::TRect::FromBounds(0, 0, 1024, 740);

}  // namespace

TEST(RealWindow, PlaysFullScreenAndEscEndsWithStatusZero) {
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)});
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
