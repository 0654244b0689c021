// SPDX-License-Identifier: GPL-2.0-or-later
// The screen stays on while the player's window is open, against a real
// idle service on the session bus, the X server's own saver and the
// xscreensaver daemon; and it is let go when the window closes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "support/BarPlaces.h"
#include "support/Clips.h"
#include "support/Compositor.h"
#include "support/IdleService.h"
#include "support/RealPlayer.h"

// After the tests' own headers: Xlib defines None, Bool, Status.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

using namespace std::chrono_literals;

namespace {

// The X server's own saver as a client sees it: its state, read every
// 50 ms, and every notification of it turning on, so that no moment of it
// goes unseen between two readings.
class TServerSaver {
 public:
  // Sets the server's saver to blank after TimeoutSeconds without input,
  // as `xset s TimeoutSeconds 0` does.
  TServerSaver(const std::string& Display, int TimeoutSeconds) {
    FConnection = XOpenDisplay(Display.c_str());
    if (!FConnection) throw std::runtime_error("cannot open " + Display);
    int Error = 0;
    if (!XScreenSaverQueryExtension(FConnection, &FEventBase, &Error))
      throw std::runtime_error("the server has no MIT-SCREEN-SAVER");
    XSetScreenSaver(FConnection, TimeoutSeconds, 0, DontPreferBlanking, AllowExposures);
    XScreenSaverSelectInput(FConnection, DefaultRootWindow(FConnection), ScreenSaverNotifyMask);
    XSync(FConnection, False);
  }
  ~TServerSaver() { XCloseDisplay(FConnection); }
  TServerSaver(const TServerSaver&) = delete;
  TServerSaver& operator=(const TServerSaver&) = delete;

  struct TSeen {
    // Whether the saver was on at any moment.
    bool TurnedOn = false;
    // The longest time without input the server reported, in ms.
    unsigned long LongestIdleMs = 0;
  };

  // Watches for Duration; also takes the notifications queued since the
  // last watch.
  TSeen Watch(std::chrono::milliseconds Duration) {
    TSeen Seen;
    const auto Deadline = std::chrono::steady_clock::now() + Duration;
    do {
      const XScreenSaverInfo Info = Read(Seen.TurnedOn);
      if (Info.state == ScreenSaverOn) Seen.TurnedOn = true;
      Seen.LongestIdleMs = std::max(Seen.LongestIdleMs, Info.idle);
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < Deadline);
    return Seen;
  }

  // Waits until the saver is off (a saver that came on before the player's
  // window did goes off with it), forgetting what it did before.
  bool WaitOff(std::chrono::milliseconds Timeout) {
    return test::WaitUntil(
        [&] {
          bool Ignored = false;
          return Read(Ignored).state != ScreenSaverOn;
        },
        Timeout);
  }

 private:
  // The saver's state now; TurnedOn is set where a notification queued
  // since the last read says it came on.
  XScreenSaverInfo Read(bool& TurnedOn) {
    while (XPending(FConnection)) {
      XEvent Event;
      XNextEvent(FConnection, &Event);
      if (Event.type == FEventBase + ScreenSaverNotify &&
          reinterpret_cast<XScreenSaverNotifyEvent*>(&Event)->state == ScreenSaverOn)
        TurnedOn = true;
    }
    XScreenSaverInfo Info{};
    XScreenSaverQueryInfo(FConnection, DefaultRootWindow(FConnection), &Info);
    return Info;
  }

  ::Display* FConnection = nullptr;
  int FEventBase = 0;
};

// How many times Pattern occurs in Text.
std::size_t Count(const std::string& Text, const std::string& Pattern) {
  const std::regex Re(Pattern);
  return std::size_t(std::distance(std::sregex_iterator(Text.begin(), Text.end(), Re), std::sregex_iterator()));
}

const std::string Inhibited = "inhibited by \"Corvelle Player\" \\([^)]*\\) with \"Presenting a video\"";
const std::string Released = "uninhibited by \"Corvelle Player\"";

// The player ends with status 0 and the idle service hears it let go.
void ExpectEndedAndLetGo(test::TRealPlayer& P, const test::TIdleService& Idle) {
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  EXPECT_TRUE(test::WaitUntil([&] { return Count(Idle.Log(), Released) == 1; }, 5s)) << Idle.Log();
}

#define SKIP_UNLESS_IDLE_SERVICE()                                                                             \
  do {                                                                                                         \
    if (!test::IdleServiceInstalled())                                                                         \
      GTEST_SKIP() << "xscreensaver, dbus-daemon or python3-gi is not installed (scripts/deps installs them)"; \
  } while (false)

}  // namespace

// The session bus's idle service is told, in the program's own name, and
// the X server's saver (whose timer also drives the monitor's power levels,
// DPMS) is held off besides: with a 1-s timeout it never comes on while the
// video plays, stands paused or stands at its end, though the server counts
// well over 1 s without input between the player's resets of it (every 5 s,
// so each watch of 4 s or more holds a stretch of 2 s). It comes back once
// the player is gone.
TEST(ScreenSaver, TheServersSaverStaysOffPlayingPausedAndAtTheEnd) {
  SKIP_UNLESS_IDLE_SERVICE();
  test::TRealPlayer P(1024, 768);
  test::TIdleService Idle(P.X.Display());
  TServerSaver Saver(P.X.Display(), 1);
  P.Start({test::ClipPath(test::TClip::Wmv)}, "", Idle.ClientEnvironment());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(Saver.WaitOff(5s)) << "the saver that came on before the window stayed on";
  // Playing, 3 s, then at the end.
  EXPECT_TRUE(P.PictureMoves(test::VideoArea1024)) << "not playing";
  const TServerSaver::TSeen Playing = Saver.Watch(6s);
  EXPECT_FALSE(Playing.TurnedOn) << "the saver came on while playing or at the end";
  EXPECT_GT(Playing.LongestIdleMs, 1500u) << "the saver's timer was not held off, only reset";
  // Played again from the start and paused at once.
  P.ClickAt(14, test::BarY);
  P.ClickAt(14, test::BarY);
  EXPECT_TRUE(P.PictureStill(test::VideoArea1024)) << "not paused";
  const TServerSaver::TSeen Paused = Saver.Watch(4s);
  EXPECT_FALSE(Paused.TurnedOn) << "the saver came on while paused";
  EXPECT_GT(Paused.LongestIdleMs, 1500u);

  const std::string Log = Idle.Log();
  EXPECT_EQ(Count(Log, Inhibited), 1u) << Log;
  EXPECT_EQ(Count(Log, "My SDL application|Playing a game"), 0u) << Log;
  P.Input.Key("Escape");
  ExpectEndedAndLetGo(P, Idle);
  EXPECT_TRUE(Saver.Watch(4s).TurnedOn) << "the saver stayed off after the player ended";
}

// xscreensaver blanks after its own timeout and reads neither the X
// server's saver nor, within the 50 s between its bus service's reminders,
// the bus's inhibit: with an 8-s timeout it never blanks while the window
// is open, playing and then standing at the end for longer than that.
TEST(ScreenSaver, XscreensaverNeverBlanksWhileTheWindowIsOpen) {
  SKIP_UNLESS_IDLE_SERVICE();
  test::TRealPlayer P(1024, 768);
  test::TIdleService Idle(P.X.Display(), 8);
  P.Start({test::ClipPath(test::TClip::Wmv)}, "", Idle.ClientEnvironment());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(test::WaitUntil([&] { return Count(Idle.Log(), Inhibited) == 1; }, 5s)) << Idle.Log();
  const std::size_t Before = Count(Idle.Log(), "xscreensaver: [0-9:]+: blanking");
  std::this_thread::sleep_for(12s);
  const std::string Log = Idle.Log();
  EXPECT_EQ(Count(Log, "xscreensaver: [0-9:]+: blanking"), Before) << Log;
  P.Input.Key("Escape");
  ExpectEndedAndLetGo(P, Idle);
}

namespace {
// Esc: in the tests above.
enum class TWayOut { ExitButton, Terminate };
class LetsGo : public testing::TestWithParam<TWayOut> {};
}  // namespace

// However the window closes, the idle service hears that the player lets
// the screen go, and the X server's saver runs again.
TEST_P(LetsGo, TheScreenWhenTheWindowCloses) {
  SKIP_UNLESS_IDLE_SERVICE();
  test::TRealPlayer P(1024, 768);
  test::TIdleService Idle(P.X.Display());
  TServerSaver Saver(P.X.Display(), 1);
  P.Start({test::ClipPath(test::TClip::Wmv)}, "", Idle.ClientEnvironment());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(test::WaitUntil([&] { return Count(Idle.Log(), Inhibited) == 1; }, 5s)) << Idle.Log();
  ASSERT_TRUE(Saver.WaitOff(5s));
  switch (GetParam()) {
    case TWayOut::ExitButton:
      P.ClickAt(1024 - 18, test::BarY);
      break;
    case TWayOut::Terminate:
      kill(P.Player->Pid(), SIGTERM);
      break;
  }
  ExpectEndedAndLetGo(P, Idle);
  EXPECT_TRUE(Saver.Watch(3s).TurnedOn) << "the saver stayed off after the player ended";
}

INSTANTIATE_TEST_SUITE_P(ScreenSaver, LetsGo, testing::Values(TWayOut::ExitButton, TWayOut::Terminate),
                         [](const testing::TestParamInfo<TWayOut>& Info) -> std::string {
                           return Info.param == TWayOut::ExitButton ? "ExitButton" : "Terminate";
                         });

namespace {
enum class TBus { WithIdleService, WithoutBus };
class OnWayland : public testing::TestWithParam<TBus> {};
}  // namespace

// sway holds idle off for a surface that has an idle inhibitor. SDL makes
// one only where no idle service on the bus took its inhibit (desktops with
// such a service, and the compositors that read no bus, are common
// together); the program makes its own either way. Held while the video
// plays and after its end, gone with the window.
TEST_P(OnWayland, TheCompositorHoldsIdleOffWhileTheWindowIsOpen) {
  const std::string Missing = test::CompositorMissing(test::TCompositorKind::Sway);
  if (!Missing.empty()) GTEST_SKIP() << Missing;
  const bool WithIdleService = GetParam() == TBus::WithIdleService;
  if (WithIdleService) SKIP_UNLESS_IDLE_SERVICE();
  // Without Xwayland: the player comes to it as a Wayland client.
  test::TCompositor Sway(test::TCompositorKind::Sway, 1280, 1024, false);
  std::vector<std::string> Environment = Sway.ClientEnvironment(true);
  // In a sanitized build: SDL draws with Mesa's software GL on Wayland, and
  // LLVM, registering the code it compiles for it, allocates inside the
  // unwinder that a full unwind on every allocation
  // (tests/sanitizers/SanitizerOptions.cpp) is running: the player would
  // deadlock before its window shows. Its memory is still checked, its
  // leaks not (their suppressions need the full stacks). Ignored elsewhere.
  Environment.push_back("ASAN_OPTIONS=fast_unwind_on_malloc=1:detect_leaks=0");
  // The bus service wants an X display to name, though it blanks nothing.
  std::unique_ptr<test::TXvfb> ServiceDisplay;
  std::unique_ptr<test::TIdleService> Idle;
  if (WithIdleService) {
    ServiceDisplay = std::make_unique<test::TXvfb>(640, 480);
    Idle = std::make_unique<test::TIdleService>(ServiceDisplay->Display());
    for (const std::string& Variable : Idle->ClientEnvironment()) Environment.push_back(Variable);
  } else {
    Environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null");
  }
  const auto Started = std::chrono::steady_clock::now();
  test::TProcess Player(test::PlayerPath(), {test::ClipPath(test::TClip::Wmv)}, "", "", Environment);
  const auto Held = [&](std::string& Tree) {
    Tree = Sway.Swaymsg({"-t", "get_tree"});
    return Tree.find("\"app_id\": \"CorvellePlayer\"") != std::string::npos &&
           Tree.find("\"inhibit_idle\": true") != std::string::npos;
  };
  std::string Tree;
  ASSERT_TRUE(test::WaitUntil([&] { return Held(Tree); }, 15s)) << Tree << Player.Stderr() << Sway.Log();
  if (Idle) {
    EXPECT_EQ(Count(Idle->Log(), Inhibited), 1u) << Idle->Log();
  }
  // Past the 3-s clip's end.
  std::this_thread::sleep_until(Started + 4s);
  EXPECT_TRUE(Held(Tree)) << Tree;
  kill(Player.Pid(), SIGTERM);
  EXPECT_EQ(Player.Wait(10s), 0) << Player.Stderr();
  Tree = Sway.Swaymsg({"-t", "get_tree"});
  EXPECT_EQ(Tree.find("\"inhibit_idle\": true"), std::string::npos) << Tree;
  if (Idle) {
    EXPECT_TRUE(test::WaitUntil([&] { return Count(Idle->Log(), Released) == 1; }, 5s)) << Idle->Log();
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenSaver, OnWayland, testing::Values(TBus::WithIdleService, TBus::WithoutBus),
                         [](const testing::TestParamInfo<TBus>& Info) -> std::string {
                           return Info.param == TBus::WithIdleService ? "WithIdleService" : "WithoutBus";
                         });
