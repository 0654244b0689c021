// SPDX-License-Identifier: GPL-2.0-or-later
// A compositor without a seat: a kiosk or sign with no keyboard, mouse or
// touch screen (weston run headless has none). SDL 2.26's Wayland backend
// crashes while starting there, so the player must not start it: it plays
// through Xwayland where there is one, and otherwise says why it cannot and
// ends with the status a supervisor retries (a seat comes with the first
// input device plugged in).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "support/Clips.h"
#include "support/RealPlayer.h"
#include "support/WaylandPlayer.h"
#include "support/Xdotool.h"

using namespace std::chrono_literals;

namespace {

struct TSeatCase {
  bool Xwayland;
  const char* Name;
};

class NoSeat : public testing::TestWithParam<TSeatCase> {};

}  // namespace

TEST_P(NoSeat, TheWaylandBackendIsNotStartedWithoutASeat) {
  const TSeatCase Case = GetParam();
  const std::string Missing = test::CompositorMissing(test::TCompositorKind::WestonHeadless);
  if (!Missing.empty()) GTEST_SKIP() << Missing;
  // Asked for Wayland explicitly, as a session without Xwayland does.
  test::TStackPlayer P(Case.Xwayland ? test::TStack::Xwayland : test::TStack::Native,
                       test::TCompositorKind::WestonHeadless, 1024, 768);
  P.Start({test::SamplePath()}, {"SDL_VIDEODRIVER=wayland"});
  if (Case.Xwayland) {
    ASSERT_TRUE(P.WaitForWindow("Corvelle Player", 15s)) << P.Player->Stderr();
    EXPECT_TRUE(P.Player->Running()) << P.Player->Stderr();
    kill(P.Player->Pid(), SIGTERM);
    EXPECT_EQ(P.Player->Wait(5s), 0) << P.Player->Stderr();
  } else {
    EXPECT_EQ(P.Player->Wait(10s), 75) << P.Player->Stderr();
    EXPECT_NE(P.Player->Stderr().find("no input devices (no seat)"), std::string::npos) << P.Player->Stderr();
  }
  EXPECT_EQ(P.Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(Wayland, NoSeat,
                         testing::Values(TSeatCase{true, "ThroughXwayland"}, TSeatCase{false, "NoXServer"}),
                         [](const testing::TestParamInfo<TSeatCase>& Info) { return std::string(Info.param.Name); });
