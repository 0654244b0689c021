// SPDX-License-Identifier: GPL-2.0-or-later
// The display going away under the player: an X server ending, or a Wayland
// compositor (and with it its Xwayland) ending, as after a crash or a
// restart of the session. The player can show nothing any more; it must end
// within 2 s, in whatever state it is, with the status a supervisor retries
// (75), and leave no process behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/BarPlaces.h"
#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/RealPlayer.h"
#include "support/WaylandPlayer.h"

using namespace std::chrono_literals;
using test::TStack;

namespace {

// The states the player is caught in when its display is killed. Box is the information box that a
// missing file brings up.
enum class TState { Playing, Paused, Ended, Box };

// Names a state for the generated test names. The return after the switch is reached only by a
// value outside the enum.
const char* StateName(TState State) {
  switch (State) {
    case TState::Playing:
      return "Playing";
    case TState::Paused:
      return "Paused";
    case TState::Ended:
      return "Ended";
    case TState::Box:
      return "Box";
  }
  return "?";
}

struct TLossCase {
  TStack Stack;
  TState State;
  // Read only for the Wayland stacks. The X11 cases keep this default, and their names say Xvfb
  // instead.
  test::TCompositorKind Kind = test::TCompositorKind::Sway;  // for the Wayland stacks
};

class DisplayLoss : public testing::TestWithParam<TLossCase> {};

}  // namespace

TEST_P(DisplayLoss, EndsWithStatus75WithinTwoSecondsAndLeavesNothing) {
  const TLossCase Case = GetParam();
  SKIP_NATIVE_WAYLAND_UNDER_ASAN(Case.Stack);
  const test::TCompositorKind Kind = Case.Kind;
  // Xvfb needs no compositor, so only the Wayland stacks are skipped when the compositor is not
  // available.
  if (Case.Stack != TStack::X11) {
    const std::string Missing = test::CompositorMissing(Kind);
    if (!Missing.empty()) GTEST_SKIP() << Missing;
  }
  test::TStackPlayer P(Case.Stack, Kind, 1024, 768);
  switch (Case.State) {
    case TState::Playing:
    case TState::Paused:
      P.Start({test::SamplePath()});
      break;
    case TState::Ended:
      P.Start({test::ClipPath(test::TClip::Wmv)});  // 3 s
      break;
    case TState::Box:
      P.Start({test::ClipDir() + "/missing.wmv"});
      break;
  }
  // A missing file first shows the information box; every other state waits for the player's own
  // window.
  const std::string Title = Case.State == TState::Box ? "Information" : "Corvelle Player";
  ASSERT_TRUE(P.WaitForWindow(Title, 15s)) << P.Player->Stderr();
  if (Case.State == TState::Paused) {
    // Pause, once the bar is on the screen, and see the picture stand.
    EXPECT_TRUE(test::WaitUntil([&] { return test::ExitButtonAt(P.Grab(), 1024 - 28, 768 - 18); }, 5s))
        << "no bar at the bottom of the screen";
    // The pause button, at the left end of the bar.
    P.ClickAt(14, test::BarY);
    // Two grabs half a second apart, after the click has had half a second to act, must match,
    // since a playing picture would differ between them. An empty grab would match trivially,
    // hence the assertion first.
    std::this_thread::sleep_for(500ms);
    const test::TScreenImage Before = P.Grab();
    std::this_thread::sleep_for(500ms);
    const test::TScreenImage After = P.Grab();
    ASSERT_FALSE(Before.Pixels.empty());
    EXPECT_EQ(Before.Pixels, After.Pixels) << "the click on pause did not pause";
  } else {
    // Ended waits 4 s so that the 3-second clip has run out; the other states wait 1 s for
    // playback or the box to settle.
    std::this_thread::sleep_for(Case.State == TState::Ended ? 4s : 1s);
  }
  // The player must still be running when the display goes, or the status checked below would not
  // come from the loss.
  ASSERT_TRUE(P.Player->Running()) << P.Player->Stderr();

  // Wait is given exactly the 2 s the player is allowed.
  P.KillDisplay();
  EXPECT_EQ(P.Player->Wait(2s), 75) << P.Player->Stderr();
  EXPECT_NE(P.Player->Stderr().find("The display has gone away"), std::string::npos) << P.Player->Stderr();
  EXPECT_EQ(P.Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, DisplayLoss,
    testing::Values(TLossCase{TStack::X11, TState::Playing}, TLossCase{TStack::X11, TState::Paused},
                    TLossCase{TStack::X11, TState::Ended}, TLossCase{TStack::X11, TState::Box},
                    TLossCase{TStack::Xwayland, TState::Playing}, TLossCase{TStack::Xwayland, TState::Paused},
                    TLossCase{TStack::Xwayland, TState::Ended}, TLossCase{TStack::Xwayland, TState::Box},
                    TLossCase{TStack::Native, TState::Playing}, TLossCase{TStack::Native, TState::Paused},
                    TLossCase{TStack::Native, TState::Ended}, TLossCase{TStack::Native, TState::Box},
                    TLossCase{TStack::Native, TState::Playing, test::TCompositorKind::Mutter},
                    TLossCase{TStack::Native, TState::Box, test::TCompositorKind::Mutter},
                    TLossCase{TStack::Xwayland, TState::Playing, test::TCompositorKind::WestonDesktop},
                    TLossCase{TStack::Native, TState::Box, test::TCompositorKind::WestonDesktop},
                    TLossCase{TStack::Xwayland, TState::Box, test::TCompositorKind::WestonKiosk},
                    TLossCase{TStack::Native, TState::Paused, test::TCompositorKind::WestonKiosk},
                    TLossCase{TStack::Xwayland, TState::Playing, test::TCompositorKind::MutterNested},
                    TLossCase{TStack::Xwayland, TState::Box, test::TCompositorKind::MutterNested},
                    TLossCase{TStack::Native, TState::Paused, test::TCompositorKind::MutterNested}),
    [](const testing::TestParamInfo<TLossCase>& Info) {
      // X11 cases carry the default Sway kind, so their names use Xvfb instead of a compositor's
      // name.
      return std::string(Info.param.Stack == TStack::X11 ? "Xvfb" : test::CompositorName(Info.param.Kind)) + "_" +
             test::StackName(Info.param.Stack) + "_" + StateName(Info.param.State);
    });
