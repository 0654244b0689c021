// What the program tells the libraries about the session it runs in.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "entry/Session.h"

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
