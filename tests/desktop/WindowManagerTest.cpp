// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under real window managers, openbox and xfwm4, with a
// panel that reserves the bottom of the screen, started before the player
// or after it (a kiosk's ".xinitrc" may start the manager in the background
// and the player at once): the window stays borderless, full screen and on
// top; a later window that takes the focus stays below it, and the first
// press on the player's buttons acts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "support/BarPlaces.h"
#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;
using test::BarY;
using test::TClientWindow;
using test::TWindowManagerKind;

namespace {

struct TStartOrder {
  TWindowManagerKind Kind;
  bool ManagerFirst;
};

std::string Describe(const TClientWindow& W) {
  std::ostringstream Out;
  Out << "at " << W.X << "," << W.Y << " size " << W.Width << "x" << W.Height << (W.Viewable ? "" : " unmapped")
      << ", frame extents";
  for (long E : W.FrameExtents) Out << " " << E;
  Out << ", states";
  for (const std::string& S : W.States) Out << " " << S;
  return Out.str();
}

// Borderless, covering the 1024 x 768 screen exactly, in the above state.
bool CoversTheScreen(const TClientWindow& W) {
  bool NoFrame = true;
  for (long E : W.FrameExtents) NoFrame = NoFrame && E == 0;
  return W.Exists && W.Viewable && W.X == 0 && W.Y == 0 && W.Width == 1024 && W.Height == 768 && NoFrame &&
         W.HasState("_NET_WM_STATE_ABOVE");
}

// The panel's red anywhere in the bar's rows at the bottom of the screen.
bool PanelShows(const test::TScreenImage& Image) {
  for (int Y = Image.Height - 18; Y < Image.Height; ++Y)
    for (int X = 0; X < Image.Width; X += 7)
      if ((Image.Pixel(X, Y) & 0xFFFFFF) == 0xFF0000) return true;
  return false;
}

class WindowManager : public testing::TestWithParam<TStartOrder> {};

}  // namespace

TEST_P(WindowManager, TheWindowStaysFullScreenOnTopAndTheFirstPressActs) {
  const TStartOrder Order = GetParam();
  const char* Name = test::WindowManagerName(Order.Kind);
  if (!test::WindowManagerInstalled(Order.Kind)) GTEST_SKIP() << Name << " is not installed (scripts/deps)";
  test::TRealPlayer P(1024, 768);
  const std::string Display = P.X.Display();
  std::unique_ptr<test::TWindowManager> Manager;
  std::unique_ptr<test::TStrutPanel> Panel;
  const auto StartDesktop = [&] {
    Manager = std::make_unique<test::TWindowManager>(Order.Kind, Display);
    Panel = std::make_unique<test::TStrutPanel>(Display, 1024, 768);
  };
  if (Order.ManagerFirst) StartDesktop();
  P.Start({test::ClipPath(test::TClip::Long)});
  const std::string Id = P.Input.WaitForWindow("^Corvelle Player$", 15s);
  ASSERT_FALSE(Id.empty()) << P.Player->Stderr();
  const unsigned long Window = std::stoul(Id);
  if (!Order.ManagerFirst) {
    ASSERT_TRUE(P.WaitBar(true, 10s));
    StartDesktop();
  }

  // The manager has taken the window (or made it) as it is: no frame, the
  // whole screen, above the panel; and it stays so.
  TClientWindow Shown;
  const bool Covers = test::WaitUntil(
      [&] {
        Shown = test::DescribeWindow(Display, Window);
        return CoversTheScreen(Shown) && !Shown.FrameExtents.empty();
      },
      10s);
  EXPECT_TRUE(Covers) << Name << ": " << Describe(Shown) << "\n" << Manager->Log();
  std::this_thread::sleep_for(1s);
  Shown = test::DescribeWindow(Display, Window);
  EXPECT_TRUE(CoversTheScreen(Shown)) << Name << ": " << Describe(Shown);
  P.Input.MouseMove(500, 300);  // the bar up, wherever the pointer was
  EXPECT_TRUE(P.WaitBar(true, 5s)) << "the bar is not at the bottom of the screen";
  EXPECT_FALSE(PanelShows(P.Grab())) << "the panel shows above the player";
  EXPECT_TRUE(test::StackedAbove(Display, Window, Panel->Id())) << "the panel lies above the player";

  // A later window takes the focus; the player stays above it.
  test::TDesktopProgram Later({"xterm", "-geometry", "60x20+100+100", "-title", "Later"}, Display);
  const std::string LaterId = P.Input.WaitForWindow("^Later$", 15s);
  ASSERT_FALSE(LaterId.empty()) << Later.Log();
  const auto FocusLeaves = [&] { return test::WaitUntil([&] { return test::FocusedWindow(Display) != Window; }, 5s); };
  const auto TakeFocus = [&] {
    if (!FocusLeaves()) P.Input.Run({"windowactivate", LaterId});
    return FocusLeaves();
  };
  ASSERT_TRUE(TakeFocus()) << "the later window did not take the focus";
  // The manager restacks after it has focused the new window.
  EXPECT_TRUE(test::WaitUntil([&] { return test::StackedAbove(Display, Window, std::stoul(LaterId)); }, 3s))
      << "the later window came above the player: " << Describe(test::DescribeWindow(Display, Window));
  EXPECT_TRUE(test::StackedAbove(Display, Window, Panel->Id())) << "the panel came above the player";
  EXPECT_TRUE(CoversTheScreen(test::DescribeWindow(Display, Window)));

  // One press on pause pauses, although the player had no focus.
  ASSERT_TRUE(P.PictureMoves(test::VideoArea1024));
  P.ClickAt(14, BarY);
  EXPECT_TRUE(P.PictureStill(test::VideoArea1024, 3s)) << "the first press on pause was lost";
  // The same for exit, with the later window focused again.
  P.Input.Run({"windowactivate", LaterId});
  ASSERT_TRUE(TakeFocus());
  P.ClickAt(1024 - 18, BarY);
  EXPECT_EQ(P.Player->Wait(5s), 0) << "the first press on exit was lost";
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, WindowManager,
    testing::Values(TStartOrder{TWindowManagerKind::Openbox, true}, TStartOrder{TWindowManagerKind::Openbox, false},
                    TStartOrder{TWindowManagerKind::Xfwm4, true}, TStartOrder{TWindowManagerKind::Xfwm4, false}),
    [](const testing::TestParamInfo<TStartOrder>& Info) {
      return std::string(test::WindowManagerName(Info.param.Kind)) + (Info.param.ManagerFirst ? "_Before" : "_After");
    });
