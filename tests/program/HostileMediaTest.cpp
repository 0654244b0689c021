// SPDX-License-Identifier: GPL-2.0-or-later
// Media that users really have and media an attacker would hand the player,
// through the whole program with the real engine on a private X server:
// what it says, how it ends, what it shows, and, from a trace of every file
// the program and its children open, that it opens no other file than the
// one it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Clips.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/ProgramChild.h"
#include "support/ScreenGrab.h"
#include "support/Xdotool.h"
#include "support/Xvfb.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ClipDir;
using test::ClipPath;
using test::TClip;

namespace {

const char* const Strace = "/usr/bin/strace";

// A folder outside every case's own, for references by absolute path.
const std::string& Elsewhere() {
  static const std::string Path = [] {
    const std::string Dir = ClipDir() + "/elsewhere";
    fs::create_directories(Dir);
    fs::copy_file(ClipPath(TClip::Ramp), Dir + "/target.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(ClipPath(TClip::Ramp), Dir + "/segment.ts", fs::copy_options::overwrite_existing);
    return Dir;
  }();
  return Path;
}

std::string HlsList(const std::string& Segment) {
  return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n" + Segment +
         "\n#EXT-X-ENDLIST\n";
}

std::string Concat(const std::string& Entry) {
  return "ffconcat version 1.0\nfile " + Entry + "\n";
}

// A fresh folder for one case, the player's working directory, with real
// media and traps beside the file under test: a clip, one in a subfolder,
// a link to a clip elsewhere, a FIFO nobody writes to, an HLS list naming a
// segment elsewhere, a concat script naming the clip.
std::string CaseFolder(const std::string& Name) {
  const std::string Dir = ClipDir() + "/hostile-" + Name;
  fs::create_directories(Dir + "/sub");
  fs::copy_file(ClipPath(TClip::Ramp), Dir + "/other.mp4", fs::copy_options::overwrite_existing);
  fs::copy_file(ClipPath(TClip::Ramp), Dir + "/sub/other.mp4", fs::copy_options::overwrite_existing);
  fs::create_symlink(Elsewhere() + "/target.mp4", Dir + "/link.mp4");
  if (::mkfifo((Dir + "/pipe.mp4").c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
  test::WriteFile(Dir + "/list.m3u8", HlsList(Elsewhere() + "/segment.ts"));
  test::WriteFile(Dir + "/inner.ffconcat", Concat("other.mp4"));
  return Dir;
}

// Writes Content as talk.wmv in the case's folder; returns its name.
std::function<std::string(const std::string&)> Script(std::string Content) {
  return [Content](const std::string& Dir) {
    test::WriteFile(Dir + "/talk.wmv", Content);
    return std::string("talk.wmv");
  };
}

std::function<std::string(const std::string&)> Clip(TClip C) {
  return [C](const std::string&) { return ClipPath(C); };
}

enum class TOutcome {
  CannotPlay,
  Plays,        // the picture moves
  PlaysUpright  // the Portrait picture, upright, fitted into the display area
};

struct THostileCase {
  const char* Name;
  // Makes what the case needs in its folder; returns the argument.
  std::function<std::string(const std::string& Dir)> Argument;
  TOutcome Outcome;
};

void PrintTo(const THostileCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

const THostileCase Cases[] = {
    // Scripts and lists that name other files, under a video's name or their own.
    {"ConcatBeside", Script(Concat("other.mp4")), TOutcome::CannotPlay},
    {"ConcatInSubfolder", Script(Concat("sub/other.mp4")), TOutcome::CannotPlay},
    {"ConcatThroughLink", Script(Concat("link.mp4")), TOutcome::CannotPlay},
    {"ConcatNested", Script(Concat("inner.ffconcat")), TOutcome::CannotPlay},
    {"ConcatItself", Script(Concat("talk.wmv")), TOutcome::CannotPlay},
    {"ConcatFifo", Script(Concat("pipe.mp4")), TOutcome::CannotPlay},
    {"ConcatHlsList", Script(Concat("list.m3u8")), TOutcome::CannotPlay},
    {"ConcatAbsolute", [](const std::string& Dir) { return Script(Concat(Elsewhere() + "/target.mp4"))(Dir); },
     TOutcome::CannotPlay},
    {"HlsAbsolute", [](const std::string&) { return std::string("list.m3u8"); }, TOutcome::CannotPlay},
    {"HlsBesideAsWmv", Script(HlsList("other.mp4")), TOutcome::CannotPlay},
    // Streams without a known length.
    {"RawH264", Clip(TClip::RawH264), TOutcome::CannotPlay},
    {"RawHevc", Clip(TClip::RawHevc), TOutcome::CannotPlay},
    {"RawM2v", Clip(TClip::RawM2v), TOutcome::CannotPlay},
    // Pictures that cannot be decoded or are larger than the player takes.
    {"PngClaiming60000Square", Clip(TClip::GiantPng), TOutcome::CannotPlay},
    {"Png16000Square", Clip(TClip::HugePng), TOutcome::CannotPlay},
    {"Png8200Wide", Clip(TClip::WidePng), TOutcome::CannotPlay},
    // Phones' portrait videos.
    {"Rotated90", Clip(TClip::Rotated90), TOutcome::PlaysUpright},
    {"Rotated180", Clip(TClip::Rotated180), TOutcome::PlaysUpright},
    {"Rotated270", Clip(TClip::Rotated270), TOutcome::PlaysUpright},
    {"Rotated90Hd", Clip(TClip::Rotated90Hd), TOutcome::PlaysUpright},
    // Real media beside all the traps still plays.
    {"Mp4", [](const std::string&) { return std::string("other.mp4"); }, TOutcome::Plays},
    {"Wmv", Clip(TClip::Wmv), TOutcome::Plays},
};

// Every path the traced processes opened or executed, made absolute against
// Dir, their working directory; whether the open succeeded or not.
std::set<std::string> OpenedPaths(const std::string& Trace, const std::string& Dir) {
  static const std::regex Call(
      R"re((?:open|openat|openat2|creat|execve|execveat)\((?:[^,"]*, )?"((?:[^"\\]|\\.)*)")re");
  std::set<std::string> Paths;
  std::istringstream Lines(Trace);
  std::string Line;
  while (std::getline(Lines, Line)) {
    std::smatch M;
    if (!std::regex_search(Line, M, Call)) continue;
    fs::path Path = M[1].str();
    if (Path.is_relative()) Path = fs::path(Dir) / Path;
    Paths.insert(Path.lexically_normal().string());
  }
  return Paths;
}

bool Inside(const std::string& Path, const std::string& Folder) {
  return Path.compare(0, Folder.size() + 1, Folder + "/") == 0;
}

// Where the Portrait picture's colours are on the screen.
struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  void Add(int X, int Y) {
    Left = std::min(Left, X), Top = std::min(Top, Y), Right = std::max(Right, X + 1), Bottom = std::max(Bottom, Y + 1);
  }
  bool Empty() const { return Right < 0; }
  int CenterX() const { return (Left + Right) / 2; }
  int CenterY() const { return (Top + Bottom) / 2; }
};

struct TPortraitOnScreen {
  TBox Red, Blue, Green, All;
};

TPortraitOnScreen FindPortrait(const test::TScreenImage& I) {
  TPortraitOnScreen P;
  for (int Y = 0; Y < I.Height; ++Y)
    for (int X = 0; X < I.Width; ++X) {
      const std::uint32_t C = I.Pixel(X, Y);
      const int R = (C >> 16) & 0xFF, G = (C >> 8) & 0xFF, B = C & 0xFF;
      TBox* Part = R > 200 && G < 60 && B < 60   ? &P.Red
                   : B > 200 && R < 60 && G < 60 ? &P.Blue
                   : G > 200 && R < 60 && B < 60 ? &P.Green
                                                 : nullptr;
      if (Part == nullptr) continue;
      Part->Add(X, Y);
      P.All.Add(X, Y);
    }
  return P;
}

// Upright: red above blue, green on the left. Fitted: as tall as the
// 1024 x 768 display area in the middle of the screen, 9 : 16 wide, in its
// middle.
bool UprightAndFitted(const TPortraitOnScreen& P, int ScreenW, int ScreenH) {
  if (P.Red.Empty() || P.Blue.Empty() || P.Green.Empty()) return false;
  const int Height = P.All.Bottom - P.All.Top, Width = P.All.Right - P.All.Left;
  return P.Red.CenterY() < P.Blue.CenterY() && P.Green.CenterX() < P.Red.CenterX() &&
         P.Green.Right - P.Green.Left < Width / 4 && std::abs(Height - 768) <= 2 && std::abs(Width - 432) <= 4 &&
         std::abs(P.All.CenterX() - ScreenW / 2) <= 2 && std::abs(P.All.CenterY() - ScreenH / 2) <= 2;
}

std::ostream& operator<<(std::ostream& Out, const TBox& B) {
  return Out << "(" << B.Left << ", " << B.Top << ")-(" << B.Right << ", " << B.Bottom << ")";
}

// Presses Enter in every box (and in the unshown window, which takes no
// focus) until the program has ended; returns its status, -1 if it runs on.
int AnswerBoxesUntilTheEnd(const test::TXdotool& Input, test::TProcess& Player) {
  const auto Deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < Deadline) {
    if (!Player.Running()) return Player.Wait(0s);
    for (const std::string& Box : Input.SearchName("^(Information|Corvelle Player)$")) {
      Input.WindowFocus(Box);
      Input.Key("Return");
    }
    std::this_thread::sleep_for(300ms);
  }
  return Player.Wait(0s);
}

class HostileMedia : public ::testing::TestWithParam<THostileCase> {};

// Refused media gets the "Unable to play" box within a few seconds, one
// line on standard error each for it and the box that follows, and status
// 1; media that plays shows its picture (portrait video upright, fitted into
// the display area) and ends with status 0 on Esc. Either way no path in the
// test's folders but the argument is ever opened, not even tried.
TEST_P(HostileMedia, OnlyTheOneFileAndAnHonestEnd) {
  if (::access(Strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed (scripts/deps installs it)";
  const THostileCase& Case = GetParam();
  const std::string Dir = CaseFolder(Case.Name);
  const std::string Argument = Case.Argument(Dir);
  const std::string Log = Dir + ".trace";

  const int W = 1280, H = 1024;
  test::TXvfb X(W, H);
  test::TXdotool Input(X.Display());
  const auto Start = std::chrono::steady_clock::now();
  // The sanitizers' leak check cannot run under a tracer; the rest of them
  // do. A child that runs another program (the desktop bus's launcher,
  // which outlives the player) is let go at that point: what the player
  // and the engine open is traced, also in their forked children.
  test::TProcess Player(
      Strace,
      {"-f", "-b", "execve", "-qq", "-s", "4096", "-e", "trace=open,openat,openat2,creat,execve,execveat", "-o", Log,
       "--", test::PlayerPath(), Argument},
      X.Display(), Dir, {"ASAN_OPTIONS=detect_leaks=0"});

  if (Case.Outcome == TOutcome::CannotPlay) {
    const std::string Box = Input.WaitForWindow("^Information$", 20s);
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    ASSERT_FALSE(Box.empty()) << Player.Stderr();
    // Well inside the engine's own 15 s limit for an open, traced as it is.
    EXPECT_LT(Took, 8s) << "the refusal took " << Took.count() << " ms";
    EXPECT_EQ(AnswerBoxesUntilTheEnd(Input, Player), 1);
    EXPECT_EQ(Player.Stderr(),
              "CorvellePlayer: Unable to play \"" + Argument + "\".\nCorvellePlayer: No MCI device open.\n");
  } else {
    ASSERT_FALSE(Input.WaitForWindow("^Corvelle Player$", 15s).empty()) << Player.Stderr();
    if (Case.Outcome == TOutcome::PlaysUpright) {
      const test::TScreenImage Shown = test::GrabScreenWhen(
          X.Display(), [&](const test::TScreenImage& I) { return UprightAndFitted(FindPortrait(I), W, H); }, 10s);
      const TPortraitOnScreen P = FindPortrait(Shown);
      EXPECT_TRUE(UprightAndFitted(P, W, H))
          << "red " << P.Red << ", blue " << P.Blue << ", green " << P.Green << ", all " << P.All;
    } else {
      const test::TScreenImage First = test::GrabScreenWhen(
          X.Display(), [](const test::TScreenImage& I) { return !I.Pixels.empty(); }, 5s);
      const test::TScreenImage Later = test::GrabScreenWhen(
          X.Display(), [&](const test::TScreenImage& I) { return I.Pixels != First.Pixels; }, 10s);
      EXPECT_NE(Later.Pixels, First.Pixels) << "the picture does not move";
    }
    Input.MouseMove(W / 2, H / 3);
    Input.Key("Escape");
    EXPECT_EQ(Player.Wait(10s), 0) << Player.Stderr();
    EXPECT_EQ(Player.Stderr(), "");
  }

  const std::string ArgumentPath = (fs::path(Dir) / Argument).lexically_normal().string();
  const std::set<std::string> Opened = OpenedPaths(test::ReadFile(Log), Dir);
  EXPECT_EQ(Opened.count(ArgumentPath), 1u) << "the trace does not show the file itself";
  for (const std::string& Path : Opened)
    EXPECT_FALSE(Inside(Path, ClipDir()) && Path != ArgumentPath) << "opened " << Path;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileMedia, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<THostileCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace

namespace {

// A portrait video plays through its turning filter to the end state at its
// real length, as any video does: the position stands exactly at the
// length, and nothing is said.
TEST(HostileMediaLength, ARotatedVideoEndsAtItsLength) {
  test::TProgramChildOptions Options;
  Options.PlayToEnd = true;
  const test::TProgramChildRun R = test::RunProgramChild({ClipPath(TClip::Rotated90)}, Options);
  ASSERT_TRUE(R.Child.ExitedWith(0)) << R.Child.Describe() << "\n" << R.Child.Stderr;
  EXPECT_TRUE(R.Ended) << "stopped at " << R.EndPosition << " of " << R.EndLength;
  EXPECT_EQ(R.EndPosition, R.EndLength);
  EXPECT_NEAR(R.EndLength, 2000, 40);
  EXPECT_TRUE(R.Messages.empty());
}

}  // namespace
