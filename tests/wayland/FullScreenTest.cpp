// SPDX-License-Identifier: GPL-2.0-or-later
// The player's window on Wayland compositors, through their Xwayland and
// natively, as a user sees it: the whole output at 0,0 without a frame,
// nothing of the compositor's own (background, panel) showing, the bar
// along the output's bottom edge, the first click on pause and on exit
// acting, Esc ending it, and a later window kept below where the compositor
// allows it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/RealPlayer.h"
#include "support/WaylandPlayer.h"
#include "support/Xdotool.h"

using namespace std::chrono_literals;
using test::TCompositorKind;
using test::TStack;

namespace {

enum class TEnd { ExitButton, Escape };

// What a later window does to the player.
enum class TLater {
  // It stays below: the compositor keeps the player above (sway its
  // full-screen window, mutter a window in the X11 above state).
  Below,
  // It comes above, and the player is whole again, on top, once it closes:
  // cage shows only its newest window (a kiosk of one program); weston has
  // no "above" state, its desktop shell lowers a full-screen window for the
  // window that takes the focus, and its kiosk shell shows the newest one.
  AboveUntilClosed,
  // It comes above, and a click on the player brings the player back on
  // top: mutter lets a Wayland client neither stay above nor raise itself.
  AboveUntilClicked,
};

struct TScreenCase {
  TCompositorKind Kind;
  TStack Stack;
  int Width, Height;
  TEnd End;
  TLater Later;
};

// The pixels of Image where the compositor shows no window (weston's
// background and panel).
long Uncovered(const test::TCompositor& C, const test::TScreenImage& Image) {
  long Count = 0;
  for (std::uint32_t Pixel : Image.Pixels) Count += C.ShowsNoWindow(Pixel);
  return Count;
}

// Whether the output's top row is black, as the player's background is
// above the centred video where the output is taller than 768 pixels: no
// frame, title bar or panel there.
bool TopRowBlack(const test::TScreenImage& Image) {
  for (int X = 0; X < Image.Width; ++X)
    if ((Image.Pixel(X, 0) & 0xFFFFFF) != 0) return false;
  return true;
}

std::string Describe(const test::TClientWindow& W) {
  std::ostringstream Out;
  Out << "at " << W.X << "," << W.Y << " size " << W.Width << "x" << W.Height << ", states";
  for (const std::string& S : W.States) Out << " " << S;
  return Out.str();
}

class WaylandScreen : public testing::TestWithParam<TScreenCase> {};

}  // namespace

TEST_P(WaylandScreen, FullScreenWithTheBarAtTheBottomEdgeAndInputActing) {
  const TScreenCase Case = GetParam();
  SKIP_NATIVE_WAYLAND_UNDER_ASAN(Case.Stack);
  const std::string Missing = test::CompositorMissing(Case.Kind);
  if (!Missing.empty()) GTEST_SKIP() << Missing;
  const int W = Case.Width, H = Case.Height;
  test::TStackPlayer P(Case.Stack, Case.Kind, W, H);
  test::TCompositor& C = *P.Compositor();
  P.Start({test::SamplePath()});
  ASSERT_TRUE(P.WaitForWindow("Corvelle Player", 15s)) << P.Player->Stderr() << C.Log();

  // Where the compositor put it.
  if (Case.Kind == TCompositorKind::Sway) {
    test::TCompositor::TSwayWindow Shown;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          Shown = C.SwayWindow("Corvelle Player");
          return Shown.FullScreen && Shown.X == 0 && Shown.Y == 0 && Shown.Width == W && Shown.Height == H &&
                 Shown.ContentY == 0;
        },
        5s))
        << "at " << Shown.X << "," << Shown.Y << " size " << Shown.Width << "x" << Shown.Height << ", content from "
        << Shown.ContentY << ", border " << Shown.Border << (Shown.FullScreen ? ", full screen" : "");
  }
  std::string Id;
  if (Case.Stack == TStack::Xwayland) {
    Id = test::TXdotool(P.XDisplay()).WaitForWindow("^Corvelle Player$", 5s);
    test::TClientWindow Shown;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          Shown = test::DescribeWindow(P.XDisplay(), std::stoul(Id));
          return Shown.X == 0 && Shown.Y == 0 && Shown.Width == W && Shown.Height == H &&
                 Shown.HasState("_NET_WM_STATE_FULLSCREEN");
        },
        5s))
        << Describe(Shown);
  }

  // The bar along the output's bottom edge, and the first click on pause
  // pausing, where the output can be read back.
  const bool Pixels = !P.Grab().Pixels.empty();
  const ui::TRect Middle = ui::TRect::FromBounds(W / 2 - 200, H / 2 - 200, 400, 300);
  const auto BarShown = [&] {
    return test::WaitUntil([&] { return test::ExitButtonAt(P.Grab(), W - 28, H - 18); }, 5s);
  };
  // The whole output, nothing of the compositor's own showing, no frame.
  const auto Whole = [&] {
    test::TScreenImage Shown;
    const bool Held = test::WaitUntil(
        [&] {
          Shown = P.Grab();
          return Uncovered(C, Shown) == 0 && (H <= 768 || TopRowBlack(Shown));
        },
        5s);
    return testing::AssertionResult(Held) << Uncovered(C, Shown) << " pixels of the compositor's own, top row "
                                          << (TopRowBlack(Shown) ? "black" : "not black");
  };
  if (Pixels) {
    EXPECT_TRUE(Whole()) << "the player does not cover the output";
    EXPECT_TRUE(BarShown()) << "the exit button is not at the bottom right of the output";
    P.ClickAt(14, H - 9);
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          const test::TScreenImage Before = P.Grab();
          std::this_thread::sleep_for(400ms);
          return test::Difference(Before, P.Grab(), Middle) == 0;
        },
        4s))
        << "the first click on pause did not pause";
  }

  // A later window. The picture stands (paused): where the later window
  // stays below, the screen above the bar (which may hide) shows what it
  // showed. A window over it changes whole areas (a sum of differences in
  // the millions); a few pixels drawn again a shade off (seen natively on
  // sway) do not count.
  std::unique_ptr<test::TDesktopProgram> Later;
  const ui::TRect AboveBar = ui::TRect::FromBounds(0, 0, W, H - 18);
  constexpr long Covered = 10000;
  const auto Unchanged = [&](const test::TScreenImage& Before) {
    return test::WaitUntil([&] { return test::Difference(Before, P.Grab(), AboveBar) < Covered; }, 3s);
  };
  if (Pixels) {
    const test::TScreenImage Before = P.Grab();
    if (Case.Stack == TStack::Xwayland)
      Later = std::make_unique<test::TDesktopProgram>(
          std::vector<std::string>{"xterm", "-geometry", "60x20+100+100", "-title", "Later"}, P.XDisplay());
    else
      Later = std::make_unique<test::TDesktopProgram>(std::vector<std::string>{"weston-simple-shm"}, "",
                                                      C.ClientEnvironment(false));
    std::this_thread::sleep_for(1500ms);
    if (Case.Later == TLater::AboveUntilClosed) Later.reset();
    if (Case.Later == TLater::AboveUntilClicked) {
      EXPECT_GE(test::Difference(Before, P.Grab(), AboveBar), Covered) << "the later window is not shown";
      P.ClickAt(W / 2, H / 2);
      EXPECT_TRUE(Unchanged(Before)) << "a click on the player did not bring it back above the later window";
    }
    // A movement away from the later window brings the bar back where it
    // hides by itself (on a 1024 x 768 output), if the player is on top.
    P.MoveTo(W - 60, H - 120);
    EXPECT_TRUE(BarShown()) << (Case.Later == TLater::Below ? "a later window came above the player"
                                                            : "the player did not come back after a later window");
    if (Case.Later == TLater::Below) {
      EXPECT_TRUE(Unchanged(Before)) << "a later window shows over the player: "
                                     << test::Difference(Before, P.Grab(), AboveBar) << " changed";
    }
    if (Case.Later == TLater::AboveUntilClosed) {
      EXPECT_TRUE(Whole()) << "after a later window";
    }
  }

  // The end, by the exit button or by Esc (after a click that gives the
  // player the keyboard back from the later window).
  if (Case.End == TEnd::ExitButton) {
    P.ClickAt(W - 18, H - 9);
  } else {
    P.ClickAt(W / 2, H / 2);
    P.Key("Escape");
  }
  EXPECT_EQ(P.Player->Wait(5s), 0) << P.Player->Stderr();
  // Nothing said on the way: no complaint of a library underneath.
  EXPECT_EQ(P.Player->Stderr(), "");
  EXPECT_EQ(P.Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, WaylandScreen,
    testing::Values(
        TScreenCase{TCompositorKind::Sway, TStack::Xwayland, 1024, 768, TEnd::Escape, TLater::Below},
        TScreenCase{TCompositorKind::Sway, TStack::Xwayland, 1920, 1080, TEnd::ExitButton, TLater::Below},
        TScreenCase{TCompositorKind::Sway, TStack::Native, 1024, 768, TEnd::ExitButton, TLater::Below},
        TScreenCase{TCompositorKind::Sway, TStack::Native, 1920, 1080, TEnd::Escape, TLater::Below},
        TScreenCase{TCompositorKind::Cage, TStack::Xwayland, 1024, 768, TEnd::Escape, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::Cage, TStack::Native, 1024, 768, TEnd::ExitButton, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonDesktop, TStack::Xwayland, 1024, 768, TEnd::Escape,
                    TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonDesktop, TStack::Xwayland, 1920, 1080, TEnd::ExitButton,
                    TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonDesktop, TStack::Native, 1024, 768, TEnd::ExitButton,
                    TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonKiosk, TStack::Xwayland, 1024, 768, TEnd::ExitButton,
                    TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonKiosk, TStack::Native, 1024, 768, TEnd::Escape, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::MutterNested, TStack::Xwayland, 1024, 768, TEnd::Escape, TLater::Below},
        TScreenCase{TCompositorKind::MutterNested, TStack::Xwayland, 1920, 1080, TEnd::ExitButton, TLater::Below},
        TScreenCase{TCompositorKind::MutterNested, TStack::Native, 1024, 768, TEnd::Escape, TLater::AboveUntilClicked},
        // The larger output on the others, each mode once.
        TScreenCase{TCompositorKind::Cage, TStack::Xwayland, 1920, 1080, TEnd::ExitButton, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::Cage, TStack::Native, 1920, 1080, TEnd::Escape, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonDesktop, TStack::Native, 1920, 1080, TEnd::Escape, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonKiosk, TStack::Xwayland, 1920, 1080, TEnd::Escape, TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::WestonKiosk, TStack::Native, 1920, 1080, TEnd::ExitButton,
                    TLater::AboveUntilClosed},
        TScreenCase{TCompositorKind::MutterNested, TStack::Native, 1920, 1080, TEnd::ExitButton,
                    TLater::AboveUntilClicked}),
    [](const testing::TestParamInfo<TScreenCase>& Info) {
      return std::string(test::CompositorName(Info.param.Kind)) + "_" + test::StackName(Info.param.Stack) + "_" +
             std::to_string(Info.param.Width) + "x" + std::to_string(Info.param.Height);
    });
