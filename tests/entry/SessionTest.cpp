// SPDX-License-Identifier: GPL-2.0-or-later
// What the program tells the libraries about the session it runs in, and
// how it takes the signals that stop it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "entry/Session.h"
#include "support/Isolated.h"

namespace {

struct TSessionCase {
  const char* Name;
  std::map<std::string, std::string> Env;
  std::set<std::string> Sockets;
  std::map<std::string, std::string> Expected;
};

const std::string NoBus = "unix:path=/dev/null";
const std::string NoSound = "unix:/dev/null";

}  // namespace

// A bus or sound server the desktop names or provides where the libraries
// look is left to them; where there is none, they are told so.
TEST(SessionEnvironment, LeavesTheDesktopsBusAndSoundAndRulesOutMissingOnes) {
  const TSessionCase Cases[] = {
      {"NothingAtAll", {}, {}, {{"DBUS_SESSION_BUS_ADDRESS", NoBus}, {"PULSE_SERVER", NoSound}}},
      {"RuntimeFolderWithoutSockets",
       {{"XDG_RUNTIME_DIR", "/run/user/7"}},
       {},
       {{"DBUS_SESSION_BUS_ADDRESS", NoBus}, {"PULSE_SERVER", NoSound}}},
      {"DesktopSession", {{"XDG_RUNTIME_DIR", "/run/user/7"}}, {"/run/user/7/bus", "/run/user/7/pulse/native"}, {}},
      {"NamedBusAndServer", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/b"}, {"PULSE_SERVER", "tcp:host"}}, {}, {}},
      {"EmptyNamesCountAsUnset",
       {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"PULSE_SERVER", ""}},
       {},
       {{"DBUS_SESSION_BUS_ADDRESS", NoBus}, {"PULSE_SERVER", NoSound}}},
      {"BusOnlySoundFromPulseRuntimePath",
       {{"XDG_RUNTIME_DIR", "/run/user/7"}, {"PULSE_RUNTIME_PATH", "/srv/pa"}},
       {"/run/user/7/bus", "/srv/pa/native"},
       {}},
      {"SystemWideSoundServer", {}, {"/var/run/pulse/native"}, {{"DBUS_SESSION_BUS_ADDRESS", NoBus}}},
  };
  for (const TSessionCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Changes = SessionEnvironment(
        [&](const char* Name) -> const char* {
          auto It = C.Env.find(Name);
          return It == C.Env.end() ? nullptr : It->second.c_str();
        },
        [&](const std::string& Path) { return C.Sockets.count(Path) > 0; });
    EXPECT_EQ(Changes, C.Expected);
  }
}

namespace {

struct TStopCase {
  const char* Name;
  int Signal;
  bool EndsByItself;  // the program returns once asked to stop
  int Status;
};

}  // namespace

// SIGTERM and SIGINT run the stop action on the watcher's thread; a program
// that then ends by itself keeps its status, one that does not (an engine
// that never returns) is ended within the fallback time with the status
// the program reports at that moment.
TEST(StopSignals, RunTheStopActionAndEndAProgramThatDoesNotStop) {
  const TStopCase Cases[] = {
      {"TermEndsByItself", SIGTERM, true, 0},
      {"IntEndsByItself", SIGINT, true, 0},
      {"TermStuck", SIGTERM, false, 7},
      {"IntStuck", SIGINT, false, 7},
  };
  for (const TStopCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const test::TIsolatedRun R = test::RunIsolated(
        [&](std::string&) {
          std::atomic<bool> Asked{false};
          const TStopSignals Signals([&] { Asked = true; }, [] { return 7; }, 300);
          raise(C.Signal);
          const auto Start = std::chrono::steady_clock::now();
          while (!Asked && std::chrono::steady_clock::now() - Start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          if (!Asked) return 3;
          if (!C.EndsByItself) std::this_thread::sleep_for(std::chrono::seconds(5));
          return 0;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(R.ExitedWith(C.Status)) << R.Describe();
    EXPECT_LT(R.Took, std::chrono::seconds(2));
  }
}
