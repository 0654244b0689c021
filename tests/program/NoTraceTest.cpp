// SPDX-License-Identifier: GPL-2.0-or-later
// The program leaves nothing behind and reaches no network: it writes no
// file in its home, its configuration, cache, data, state and runtime
// folders or its working directory, and connects nowhere, whatever its
// argument names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Clips.h"
#include "support/Files.h"
#include "support/Isolated.h"
#include "support/ProgramChild.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A new folder among the clips, removed with them.
std::string NewFolder(const std::string& Name) {
  const std::string Path = test::ClipDir() + "/" + Name;
  fs::create_directory(Path);
  return Path;
}

}  // namespace

// Run as an unprivileged user, for whom the read-only working directory is
// really read-only and the home is writable, the player plays video.wmv
// from the working directory to its end and is closed: neither folder
// changes in any way.
TEST(NoTrace, PlayingWritesNoFile) {
  SKIP_UNLESS_NOBODY_POSSIBLE();
  const std::string Home = NewFolder("home"), Work = NewFolder("work");
  ASSERT_EQ(chown(Home.c_str(), test::NobodyUid(), test::NobodyGid()), 0);
  fs::copy_file(test::ClipPath(test::TClip::Wmv), Work + "/video.wmv");
  fs::permissions(Work + "/video.wmv", fs::perms(0444));
  fs::permissions(Work, fs::perms(0555));
  const auto HomeBefore = test::FolderSnapshot(Home), WorkBefore = test::FolderSnapshot(Work);

  std::vector<std::string> Environment;
  for (const char* Name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    Environment.push_back(std::string(Name) + "=" + Home);
  test::TRealPlayer P(1024, 768, {}, Work, Environment, /*AsNobody=*/true);
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  EXPECT_TRUE(P.PictureMoves(test::VideoArea1024)) << "the video does not play";
  EXPECT_TRUE(P.PictureStill(test::VideoArea1024, 10s)) << "the video does not end";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  EXPECT_EQ(P.Player->Stderr(), "");

  EXPECT_EQ(test::FolderSnapshot(Home), HomeBefore);
  EXPECT_EQ(test::FolderSnapshot(Work), WorkBefore);
}

namespace {

// A TCP listener on the loopback interface at a port of the system's choice.
class TListener {
 public:
  TListener() {
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&Address), Size) != 0 || listen(FSocket, 16) != 0 ||
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
      throw std::runtime_error("cannot listen on the loopback interface");
    FPort = ntohs(Address.sin_port);
  }
  ~TListener() { close(FSocket); }
  int Port() const { return FPort; }
  // Whether a connection has reached the listener since the last call.
  bool Reached() {
    const int Connection = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (Connection < 0) return false;
    close(Connection);
    return true;
  }

 private:
  int FSocket = -1;
  int FPort = 0;
};

}  // namespace

// A URL is no file to find, and a playlist naming one is no media to play;
// neither makes the engine reach for the network.
TEST(NoTrace, NoConnectionForAUrlOrAPlaylistNamingOne) {
  TListener Listener;
  const std::string Url = "http://127.0.0.1:" + std::to_string(Listener.Port()) + "/clip.wmv";
  const std::string Playlist = test::ClipDir() + "/remote.wmv";
  std::ofstream(Playlist) << "#EXTM3U\n" << Url << "\n";
  const ui::TMessageRecord NoDevice{ui::TMessageKind::Error, "Corvelle Player", "No MCI device open."};
  struct TCase {
    std::string Argument;
    std::string Said;
  } Cases[] = {{Url, "Unable to find \"" + Url + "\"."}, {Playlist, "Unable to play \"" + Playlist + "\"."}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Argument);
    const test::TProgramChildRun R = test::RunProgramChild({C.Argument});
    ASSERT_TRUE(R.Child.ExitedWith(1)) << R.Child.Describe() << "\n" << R.Child.Stderr;
    EXPECT_EQ(R.Messages,
              (std::vector<ui::TMessageRecord>{{ui::TMessageKind::Information, "Information", C.Said}, NoDevice}));
    EXPECT_FALSE(Listener.Reached());
  }
}
