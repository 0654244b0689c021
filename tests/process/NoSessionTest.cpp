// Started as a user without a session bus and without a sound server (an
// .xinitrc, su, ssh -X, cron) on a machine where dbus-x11 and PulseAudio are
// installed, the program starts nothing, writes nothing in its home, its
// temporary folder or its runtime folder, and leaves no process, whether it
// plays or only shows its boxes.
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

}  // namespace

TEST(NoSession, StartsNothingWritesNothingAndLeavesNoProcess) {
  for (const char* Program : {"/usr/bin/dbus-launch", "/usr/bin/pulseaudio"})
    if (access(Program, X_OK) != 0)
      GTEST_SKIP() << Program << " is not installed (scripts/deps installs dbus-x11 and pulseaudio)";
  const std::string Home = NobodysFolder("nosession-home", fs::perms(0755));
  const std::string Tmp = NobodysFolder("nosession-tmp", fs::perms(0755));
  const std::string Runtime = NobodysFolder("nosession-run", fs::perms(0700));
  const std::string Work = NobodysFolder("nosession-work", fs::perms(0755));
  // The sample has sound, which goes through ALSA's PulseAudio hook.
  fs::copy_file(test::SamplePath(), Work + "/video.wmv", fs::copy_options::overwrite_existing);
  fs::permissions(Work + "/video.wmv", fs::perms(0644));
  const std::vector<std::string> Environment = {"HOME=" + Home,
                                                "TMPDIR=" + Tmp,
                                                "XDG_RUNTIME_DIR=" + Runtime,
                                                "DBUS_SESSION_BUS_ADDRESS",
                                                "PULSE_SERVER",
                                                "PULSE_RUNTIME_PATH",
                                                "XDG_CONFIG_HOME",
                                                "XDG_CACHE_HOME",
                                                "XDG_DATA_HOME",
                                                "XDG_STATE_HOME"};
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
