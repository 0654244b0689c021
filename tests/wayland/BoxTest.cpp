// SPDX-License-Identifier: GPL-2.0-or-later
// The program's message boxes on Wayland compositors, through Xwayland and
// natively: each appears, centred where the compositor lets a client have
// a say, without a black tiled area around it, and takes Enter, Esc and the
// click on OK. A missing file shows two: the information and the error.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/WaylandPlayer.h"
#include "support/Xdotool.h"

using namespace std::chrono_literals;
using test::TCompositorKind;
using test::TStack;

namespace {

struct TBoxCase {
  TCompositorKind Kind;
  TStack Stack;
  int Width, Height;
  // The key that answers the first box; the second is answered by a click.
  const char* Key;
  // A screen too small to play on: its one box instead of the file's two.
  bool TooSmall;
  // Whether the compositor lets the box be centred: cage puts every window
  // without a parent at its output's top-left corner and stretches it over
  // the output where the window lets it (through Xwayland).
  bool Centred;
};

// A box's client area on the screen.
struct TPlace {
  bool Found = false;
  int X = 0, Y = 0, W = 0, H = 0;
};

// The smallest rectangle holding every pixel that is not black: the one
// window cage shows over its black output.
TPlace DrawnPlace(const test::TScreenImage& Image) {
  TPlace P;
  int Left = Image.Width, Top = Image.Height, Right = -1, Bottom = -1;
  for (int Y = 0; Y < Image.Height; ++Y)
    for (int X = 0; X < Image.Width; ++X)
      if (Image.Pixel(X, Y) & 0xFFFFFF) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  if (Right < 0) return P;
  return {true, Left, Top, Right - Left + 1, Bottom - Top + 1};
}

TPlace PlaceOf(test::TStackPlayer& P, const std::string& Title) {
  if (P.Compositor()->Kind() == TCompositorKind::Cage) return DrawnPlace(P.Grab());
  if (P.Stack() != TStack::Native) {
    const std::string Id = test::TXdotool(P.XDisplay()).WaitForWindow("^" + Title + "$", 1s);
    if (Id.empty()) return {};
    const test::TClientWindow W = test::DescribeWindow(P.XDisplay(), std::stoul(Id));
    return {W.Exists, W.X, W.Y, W.Width, W.Height};
  }
  const test::TCompositor::TSwayWindow W = P.Compositor()->SwayWindow(Title);
  // The content below sway's title bar, inside its 2-pixel border.
  return {W.Found && W.Floating, W.X + 2, W.ContentY, W.Width - 4, W.Y + W.Height - 2 - W.ContentY};
}

class WaylandBox : public testing::TestWithParam<TBoxCase> {};

}  // namespace

TEST_P(WaylandBox, AppearsCentredAndIsAnswered) {
  const TBoxCase Case = GetParam();
  SKIP_NATIVE_WAYLAND_UNDER_ASAN(Case.Stack);
  const std::string Missing = test::CompositorMissing(Case.Kind);
  if (!Missing.empty()) GTEST_SKIP() << Missing;
  test::TStackPlayer P(Case.Stack, Case.Kind, Case.Width, Case.Height);
  P.Start({test::ClipDir() + "/missing.wmv"});
  struct TStep {
    const char* Title;
    bool Click;
  };
  std::vector<TStep> Steps = {{"Information", false}, {"Corvelle Player", true}};
  if (Case.TooSmall) Steps = {{"Information", false}};
  // Each box has a size of its own (its text): the next box is there once
  // the place has changed.
  TPlace Previous;
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Title);
    ASSERT_TRUE(P.WaitForWindow(Step.Title, 15s)) << P.Player->Stderr();
    TPlace At;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          At = PlaceOf(P, Step.Title);
          return At.Found && At.W < 600 && At.H < 300 && (At.W != Previous.W || At.H != Previous.H);
        },
        5s))
        << "no box alone on the screen: at " << At.X << "," << At.Y << " size " << At.W << "x" << At.H;
    // Centred (sway's title bar, above the box, moves it down by half its
    // height).
    if (Case.Centred) {
      EXPECT_NEAR(At.X + At.W / 2, Case.Width / 2, 2);
      EXPECT_NEAR(At.Y + At.H / 2, Case.Height / 2, 15);
    }
    Previous = At;
    // OK: 75 x 23, centred across, 12 pixels above the bottom. The click
    // comes once the button is on the screen, as a user's would.
    const int OkX = At.X + At.W / 2, OkY = At.Y + At.H - 12 - 11;
    EXPECT_TRUE(test::WaitUntil([&] { return (P.Grab().Pixel(OkX - 30, OkY) & 0xFFFFFF) == 0xE1E1E1; }, 5s))
        << "the OK button is not drawn";
    if (Step.Click)
      P.ClickAt(OkX, OkY);
    else
      P.Key(Case.Key);
  }
  EXPECT_EQ(P.Player->Wait(10s), 1) << P.Player->Stderr();
  EXPECT_EQ(P.Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, WaylandBox,
    testing::Values(TBoxCase{TCompositorKind::Sway, TStack::Xwayland, 1024, 768, "Return", false, true},
                    TBoxCase{TCompositorKind::Sway, TStack::Native, 1024, 768, "Escape", false, true},
                    TBoxCase{TCompositorKind::Cage, TStack::Xwayland, 1024, 768, "Escape", false, false},
                    TBoxCase{TCompositorKind::Cage, TStack::Native, 1024, 768, "Return", false, false},
                    TBoxCase{TCompositorKind::Cage, TStack::Native, 800, 600, "Return", true, false}),
    [](const testing::TestParamInfo<TBoxCase>& Info) {
      return std::string(test::CompositorName(Info.param.Kind)) + "_" + test::StackName(Info.param.Stack) + "_" +
             std::to_string(Info.param.Width) + "x" + std::to_string(Info.param.Height);
    });
