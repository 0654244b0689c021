// SPDX-License-Identifier: GPL-2.0-or-later
// The real program on Xorg with two monitors (the dummy video driver, set
// up with xrandr): the secondary 1280 x 1024 at the origin, the primary
// 1024 x 768 to its right. The window covers the primary, wherever it lies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/Process.h"
#include "support/RealPlayer.h"
#include "support/ScreenGrab.h"
#include "support/Xdotool.h"

using namespace std::chrono_literals;

namespace {

struct TDesktop {
  const char* Name;
  bool WithManager;
};

class PrimaryMonitor : public testing::TestWithParam<TDesktop> {};

}  // namespace

TEST_P(PrimaryMonitor, TheWindowCoversThePrimaryMonitorAwayFromTheOrigin) {
  if (test::FindProgram("xrandr").empty() || access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
    GTEST_SKIP() << "Xorg's dummy driver and xrandr (xserver-xorg-video-dummy, x11-xserver-utils) are not installed";
  test::TXorgDummy X({{0, 0, 1280, 1024, false}, {1280, 0, 1024, 768, true}});
  std::unique_ptr<test::TWindowManager> Manager;
  if (GetParam().WithManager)
    Manager = std::make_unique<test::TWindowManager>(test::TWindowManagerKind::Openbox, X.Display());
  test::TXdotool Input(X.Display());
  // The pointer on the secondary monitor, out of the way of the grabs: Xorg
  // draws it into the screen.
  Input.MouseMove(100, 100);
  test::TProcess Player(test::PlayerPath(), {test::ClipPath(test::TClip::Long)}, X.Display());
  const std::string Id = Input.WaitForWindow("^Corvelle Player$", 15s);
  ASSERT_FALSE(Id.empty()) << Player.Stderr() << X.Monitors();
  test::TClientWindow Shown;
  const bool OnPrimary = test::WaitUntil(
      [&] {
        Shown = test::DescribeWindow(X.Display(), std::stoul(Id));
        return Shown.Viewable && Shown.X == 1280 && Shown.Y == 0 && Shown.Width == 1024 && Shown.Height == 768;
      },
      5s);
  EXPECT_TRUE(OnPrimary) << "the window is at " << Shown.X << "," << Shown.Y << " size " << Shown.Width << "x"
                         << Shown.Height << "\n"
                         << X.Monitors();
  // The bar along the primary's bottom edge, its exit button at the right.
  const test::TScreenImage Image = test::GrabScreenWhen(
      X.Display(), [](const test::TScreenImage& I) { return test::ExitButtonAt(I, 1280 + 1024 - 28, 768 - 18); });
  EXPECT_TRUE(test::ExitButtonAt(Image, 1280 + 1024 - 28, 768 - 18)) << "the bar is not along the primary's bottom";
  Input.Key("Escape");
  EXPECT_EQ(Player.Wait(10s), 0) << Player.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktop, PrimaryMonitor, testing::Values(TDesktop{"Bare", false}, TDesktop{"Openbox", true}),
                         [](const testing::TestParamInfo<TDesktop>& Info) { return std::string(Info.param.Name); });
