// SPDX-License-Identifier: GPL-2.0-or-later
// Started as a user without a session bus and without a sound server (an
// .xinitrc, su, ssh -X, cron) on a machine where dbus-x11 and PulseAudio are
// installed, the program starts nothing, writes nothing in its home, its
// temporary folder or its runtime folder, and leaves no process, whether it
// plays or only shows its boxes. Where the session does provide them, it
// uses them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/Clips.h"
#include "support/Files.h"
#include "support/Isolated.h"
#include "support/MarkedPlayer.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A folder among the clips that belongs to nobody, with Mode.
std::string NobodysFolder(const std::string& Name, fs::perms Mode) {
  const std::string Path = test::ClipDir() + "/" + Name;
  fs::create_directories(Path);
  if (chown(Path.c_str(), test::NobodyUid(), test::NobodyGid()) != 0) throw std::runtime_error("chown " + Path);
  fs::permissions(Path, Mode);
  return Path;
}

// A user's session without a bus or sound server named: nobody's home,
// temporary and runtime folders, and a working folder with the sample (it
// has sound, which goes through ALSA's PulseAudio hook), named Prefix-*.
struct TNobodysSession {
  std::string Home, Tmp, Runtime, Work;
  std::vector<std::string> Environment;

  explicit TNobodysSession(const std::string& Prefix)
      : Home(NobodysFolder(Prefix + "-home", fs::perms(0755))),
        Tmp(NobodysFolder(Prefix + "-tmp", fs::perms(0755))),
        Runtime(NobodysFolder(Prefix + "-run", fs::perms(0700))),
        Work(NobodysFolder(Prefix + "-work", fs::perms(0755))) {
    fs::copy_file(test::SamplePath(), Work + "/video.wmv", fs::copy_options::overwrite_existing);
    fs::permissions(Work + "/video.wmv", fs::perms(0644));
    Environment = {"HOME=" + Home,
                   "TMPDIR=" + Tmp,
                   "XDG_RUNTIME_DIR=" + Runtime,
                   "DBUS_SESSION_BUS_ADDRESS",
                   "PULSE_SERVER",
                   "PULSE_RUNTIME_PATH",
                   "XDG_CONFIG_HOME",
                   "XDG_CACHE_HOME",
                   "XDG_DATA_HOME",
                   "XDG_STATE_HOME"};
  }
};

}  // namespace

TEST(NoSession, StartsNothingWritesNothingAndLeavesNoProcess) {
  SKIP_UNLESS_NOBODY_POSSIBLE();
  for (const char* Program : {"/usr/bin/dbus-launch", "/usr/bin/pulseaudio"})
    if (access(Program, X_OK) != 0)
      GTEST_SKIP() << Program << " is not installed (scripts/deps installs dbus-x11 and pulseaudio)";
  const TNobodysSession S("nosession");
  const std::string &Home = S.Home, &Tmp = S.Tmp, &Runtime = S.Runtime, &Work = S.Work;
  const std::vector<std::string>& Environment = S.Environment;
  const auto Before = test::FolderSnapshot(Home), TmpBefore = test::FolderSnapshot(Tmp),
             RuntimeBefore = test::FolderSnapshot(Runtime);

  {
    SCOPED_TRACE("playing, closed with Esc");
    test::TMarkedPlayer P({"video.wmv"}, Work, Environment, /*AsNobody=*/true);
    const std::string Window = P.Input.WaitForWindow("^Corvelle Player$", 15s);
    ASSERT_FALSE(Window.empty()) << P.Player->Stderr();
    std::this_thread::sleep_for(2s);
    P.Input.WindowFocus(Window);
    P.Input.Key("Escape");
    EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
    EXPECT_EQ(P.Player->Stderr(), "");
    EXPECT_EQ(P.Leftovers(), "");
  }
  {
    SCOPED_TRACE("a box, then SIGTERM");
    test::TMarkedPlayer P({"missing.wmv"}, Work, Environment, /*AsNobody=*/true);
    ASSERT_FALSE(P.Input.WaitForWindow("^Information$", 15s).empty()) << P.Player->Stderr();
    kill(P.Player->Pid(), SIGTERM);
    EXPECT_EQ(P.Player->Wait(5s), 1);
    EXPECT_EQ(P.Leftovers(), "");
  }
  EXPECT_EQ(test::FolderSnapshot(Home), Before);
  EXPECT_EQ(test::FolderSnapshot(Tmp), TmpBefore);
  EXPECT_EQ(test::FolderSnapshot(Runtime), RuntimeBefore);
}

namespace {

// Runs Program as nobody with Environment and returns what it printed.
std::string RunAsNobody(const std::string& Program, const std::vector<std::string>& Arguments,
                        const std::vector<std::string>& Environment) {
  test::TProcess P(Program, Arguments, "", "", Environment, /*AsNobody=*/true, [] { dup2(2, 1); });
  P.Wait(10s);
  return P.Stderr();
}

}  // namespace

// Where the session provides a bus in its runtime folder and a sound server,
// the program uses them: it is connected to the bus and plays its sound
// through the server while it runs.
TEST(NoSession, TheSessionsBusAndSoundServerAreUsed) {
  SKIP_UNLESS_NOBODY_POSSIBLE();
  for (const char* Program : {"/usr/bin/dbus-daemon", "/usr/bin/pulseaudio", "/usr/bin/pactl", "/usr/bin/dbus-send"})
    if (access(Program, X_OK) != 0)
      GTEST_SKIP() << Program << " is not installed (scripts/deps installs dbus-x11 and pulseaudio)";
  const TNobodysSession S("session");
  const std::string &Runtime = S.Runtime, &Work = S.Work;
  const std::vector<std::string>& Environment = S.Environment;
  test::TProcess Bus("/usr/bin/dbus-daemon",
                     {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + Runtime + "/bus"}, "", "",
                     Environment, true);
  test::TProcess Sound("/usr/bin/pulseaudio",
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
                        "--load=module-null-sink", "--load=module-always-sink"},
                       "", "", Environment, true);
  for (int I = 0; I < 100 && !(fs::exists(Runtime + "/bus") && fs::exists(Runtime + "/pulse/native")); ++I)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(Runtime + "/bus")) << Bus.Stderr();
  ASSERT_TRUE(fs::exists(Runtime + "/pulse/native")) << Sound.Stderr();
  const std::vector<std::string> ListNames = {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                              "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"};
  auto UniqueNames = [&] {
    const std::string Reply = RunAsNobody("/usr/bin/dbus-send", ListNames, Environment);
    int Count = 0;
    for (std::size_t Pos = 0; (Pos = Reply.find("\":1.", Pos)) != std::string::npos; ++Pos) ++Count;
    return Count;
  };
  const int NamesBefore = UniqueNames();

  test::TMarkedPlayer P({"video.wmv"}, Work, Environment, /*AsNobody=*/true);
  const std::string Window = P.Input.WaitForWindow("^Corvelle Player$", 15s);
  ASSERT_FALSE(Window.empty()) << P.Player->Stderr();
  std::this_thread::sleep_for(1s);
  EXPECT_GT(UniqueNames(), NamesBefore) << "the player is not on the session bus";
  const std::string Clients = RunAsNobody("/usr/bin/pactl", {"list", "clients"}, Environment);
  EXPECT_NE(Clients.find("CorvellePlayer"), std::string::npos) << Clients;
  P.Input.WindowFocus(Window);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  EXPECT_EQ(P.Leftovers(), "");
}
