// SPDX-License-Identifier: GPL-2.0-or-later
// The program's message boxes on Wayland compositors, through Xwayland and
// natively: each appears, centred where the compositor lets a client have
// a say, without a black tiled area around it, and takes Enter, Esc and the
// click on OK. A missing file shows two: the information and the error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/WaylandPlayer.h"
#include "support/Xdotool.h"
#include "ui/Types.h"

using namespace std::chrono_literals;
using test::TCompositorKind;
using test::TStack;

namespace {

struct TBoxCase {
  TCompositorKind Kind;
  TStack Stack;
  int Width, Height;
  // The key that answers the first box; the second is answered by a click,
  // or by the same key where ClickAnswers is false.
  const char* Key;
  // A screen too small to play on: its one box instead of the file's two.
  bool TooSmall;
  // Whether the compositor lets the box be centred: cage puts every window
  // without a parent at its output's top-left corner and stretches it over
  // the output where the window lets it (through Xwayland); weston's kiosk
  // shell gives such a window the whole output, and its desktop shell puts
  // a new Wayland window at a place of its own choosing.
  bool Centred;
  // How far the box's middle may lie from the output's, across and down:
  // sway's title bar, above the box, moves it down by half its height (as
  // libdecor's does natively on mutter, which centres the whole window);
  // weston puts the corner of the frame it draws where the box asked its
  // client area to be, so the box lies the frame's left border (6 pixels)
  // and title bar (27) further right and down.
  int SlackX = 2, SlackY = 15;
  // Whether the first click on the second box answers it: through Xwayland
  // on weston's kiosk shell it reaches no window (Xwayland has its pointer
  // over the root, not the box that replaced the first one, until that
  // press), and only a second click answers it; keys answer it at once.
  bool ClickAnswers = true;
};

// A box's client area on the screen.
struct TPlace {
  bool Found = false;
  int X = 0, Y = 0, W = 0, H = 0;
};

// The smallest rectangle within Within holding every pixel that Pick takes:
// every pixel that is not black for the one window cage shows over its
// black output; on weston, which tells nothing of its Wayland windows and
// gives a box more room than it asked for in its kiosk shell, every pixel
// of the box's face colour, which fills its client area to its edges.
TPlace DrawnPlace(const test::TScreenImage& Image, bool (*Pick)(std::uint32_t Pixel), const TPlace& Within) {
  TPlace P;
  int Left = Image.Width, Top = Image.Height, Right = -1, Bottom = -1;
  for (int Y = std::max(0, Within.Y); Y < std::min(Image.Height, Within.Y + Within.H); ++Y)
    for (int X = std::max(0, Within.X); X < std::min(Image.Width, Within.X + Within.W); ++X)
      if (Pick(Image.Pixel(X, Y) & 0xFFFFFF)) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  if (Right < 0) return P;
  return {true, Left, Top, Right - Left + 1, Bottom - Top + 1};
}

// Whether a box is found on the screen by its face colour: on weston, and
// natively on nested mutter, where libdecor draws a title bar and a shadow
// around it.
bool FoundByFace(TCompositorKind Kind, TStack Stack) {
  return Kind == TCompositorKind::WestonDesktop || Kind == TCompositorKind::WestonKiosk ||
         (Kind == TCompositorKind::MutterNested && Stack == TStack::Native);
}

TPlace PlaceOf(test::TStackPlayer& P, const std::string& Title) {
  const TCompositorKind Kind = P.Compositor()->Kind();
  const test::TScreenImage Screen = P.Grab();
  TPlace Window;
  if (Kind == TCompositorKind::Cage) {
    return DrawnPlace(Screen, [](std::uint32_t Pixel) { return Pixel != 0; },
                      {true, 0, 0, Screen.Width, Screen.Height});
  } else if (P.Stack() != TStack::Native) {
    const std::string Id = test::TXdotool(P.XDisplay()).WaitForWindow("^" + Title + "$", 1s);
    if (Id.empty()) return {};
    const test::TClientWindow W = test::DescribeWindow(P.XDisplay(), std::stoul(Id));
    Window = {W.Exists, W.X, W.Y, W.Width, W.Height};
  } else if (Kind == TCompositorKind::Sway) {
    const test::TCompositor::TSwayWindow W = P.Compositor()->SwayWindow(Title);
    // The content below sway's title bar, inside its 2-pixel border.
    return {W.Found && W.Floating, W.X + 2, W.ContentY, W.Width - 4, W.Y + W.Height - 2 - W.ContentY};
  } else {
    // The output below the desktop shell's 32-pixel panel, whose launcher
    // has pixels of the face colour.
    const int Panel = Kind == TCompositorKind::WestonDesktop ? 32 : 0;
    Window = {true, 0, Panel, Screen.Width, Screen.Height - Panel};
  }
  if (!Window.Found || !FoundByFace(Kind, P.Stack())) return Window;
  return DrawnPlace(
      Screen, [](std::uint32_t Pixel) { return Pixel == ui::clBtnFace; }, Window);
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
    // Centred, once the compositor has put it in its place.
    if (Case.Centred) {
      test::WaitUntil(
          [&] {
            const TPlace Now = PlaceOf(P, Step.Title);
            if (Now.Found) At = Now;
            return std::abs(At.X + At.W / 2 - Case.Width / 2) <= Case.SlackX &&
                   std::abs(At.Y + At.H / 2 - Case.Height / 2) <= Case.SlackY;
          },
          5s);
      EXPECT_NEAR(At.X + At.W / 2, Case.Width / 2, Case.SlackX);
      EXPECT_NEAR(At.Y + At.H / 2, Case.Height / 2, Case.SlackY);
    }
    // OK: 75 x 23, centred across, 12 pixels above the bottom. The click
    // comes once the button is on the screen, as a user's would. The place
    // is taken again meanwhile: a grab may catch the box before it is whole
    // on the screen, with a part of its face only (a 32-pixel square seen).
    int OkX = 0, OkY = 0;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          const TPlace Now = PlaceOf(P, Step.Title);
          if (Now.Found && Now.W < 600 && Now.H < 300) At = Now;
          OkX = At.X + At.W / 2;
          OkY = At.Y + At.H - 12 - 11;
          return (P.Grab().Pixel(OkX - 30, OkY) & 0xFFFFFF) == 0xE1E1E1;
        },
        5s))
        << "the OK button is not drawn: the box at " << At.X << "," << At.Y << " size " << At.W << "x" << At.H;
    Previous = At;
    if (Step.Click && Case.ClickAnswers)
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
                    TBoxCase{TCompositorKind::Cage, TStack::Native, 800, 600, "Return", true, false},
                    TBoxCase{TCompositorKind::WestonDesktop, TStack::Xwayland, 1024, 768, "Return", false, true, 8, 30},
                    TBoxCase{TCompositorKind::WestonDesktop, TStack::Native, 1024, 768, "Escape", false, false},
                    TBoxCase{TCompositorKind::WestonKiosk, TStack::Xwayland, 1024, 768, "Escape", false, false, 2, 15,
                             false},
                    TBoxCase{TCompositorKind::WestonKiosk, TStack::Native, 1024, 768, "Return", false, false},
                    TBoxCase{TCompositorKind::MutterNested, TStack::Xwayland, 1024, 768, "Return", false, true},
                    TBoxCase{TCompositorKind::MutterNested, TStack::Native, 1024, 768, "Escape", false, true},
                    TBoxCase{TCompositorKind::Sway, TStack::Native, 1920, 1080, "Return", false, true},
                    TBoxCase{TCompositorKind::MutterNested, TStack::Xwayland, 1920, 1080, "Escape", false, true}),
    [](const testing::TestParamInfo<TBoxCase>& Info) {
      return std::string(test::CompositorName(Info.param.Kind)) + "_" + test::StackName(Info.param.Stack) + "_" +
             std::to_string(Info.param.Width) + "x" + std::to_string(Info.param.Height);
    });
