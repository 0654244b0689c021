// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "entry/CommandLine.h"
#include "support/Files.h"
#include "support/Process.h"

using namespace std::chrono_literals;
using Args = std::vector<std::string>;
using TRequest = TCommandLine::TRequest;

TEST(CommandLine, ARawCommandLineSplitsOnBlanksAndControlsWithQuotesRemoved) {
  const std::pair<const char*, Args> Cases[] = {
      {"player.exe", {"player.exe"}},
      {"player.exe clip.wmv", {"player.exe", "clip.wmv"}},
      {"player.exe  \t clip.wmv\x01\x1fnext", {"player.exe", "clip.wmv", "next"}},
      {"player.exe \"my clip.wmv\"", {"player.exe", "my clip.wmv"}},
      {"player.exe C:\\\"Shows 2024\"\\a.wmv", {"player.exe", "C:\\Shows 2024\\a.wmv"}},
      {"player.exe \"\" clip.wmv", {"player.exe", "clip.wmv"}},  // empty quotes separate
      {"player.exe a\"\"b", {"player.exe", "ab"}},
      {"player.exe \"unterminated name", {"player.exe", "unterminated name"}},
      {"  ", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.first);
    EXPECT_EQ(SplitCommandLine(C.first), C.second);
  }
}

TEST(CommandLine, ArgvDropsTheProgramNameAndEmptyArguments) {
  const char* Argv[] = {"CorvellePlayer", "", "clip.wmv", "", "has space.wmv"};
  EXPECT_EQ(ArgumentsFromArgv(5, Argv), (Args{"clip.wmv", "has space.wmv"}));
  EXPECT_EQ(ArgumentsFromArgv(1, Argv), Args{});
}

// Options come first and the first one decides; "--" ends them; a lone "-"
// and everything after "--" name files; files are passed on as given, for
// the window to count.
TEST(CommandLine, OptionsComeBeforeTheFileAndDoubleDashEndsThem) {
  struct TCase {
    Args Arguments;
    TRequest Request;
    Args Files;
    std::string Option;
  };
  const TCase Cases[] = {
      {{}, TRequest::Play, {}, ""},
      {{"talk.mp4"}, TRequest::Play, {"talk.mp4"}, ""},
      {{"a.wmv", "b.wmv"}, TRequest::Play, {"a.wmv", "b.wmv"}, ""},
      {{"--help"}, TRequest::Help, {}, ""},
      {{"--version"}, TRequest::Version, {}, ""},
      {{"talk.mp4", "--help"}, TRequest::Help, {}, ""},
      {{"--version", "--help"}, TRequest::Version, {}, ""},
      {{"-x"}, TRequest::UnknownOption, {}, "-x"},
      {{"--helpme"}, TRequest::UnknownOption, {}, "--helpme"},
      {{"-x", "--help"}, TRequest::UnknownOption, {}, "-x"},
      {{"--"}, TRequest::Play, {}, ""},
      {{"--", "-x"}, TRequest::Play, {"-x"}, ""},
      {{"--", "--help"}, TRequest::Play, {"--help"}, ""},
      {{"--", "--", "a.wmv"}, TRequest::Play, {"--", "a.wmv"}, ""},
      {{"-"}, TRequest::Play, {"-"}, ""},
  };
  for (const TCase& C : Cases) {
    std::string Name;
    for (const std::string& A : C.Arguments) Name += "[" + A + "]";
    SCOPED_TRACE(Name);
    const TCommandLine Line = ParseCommandLine(C.Arguments);
    EXPECT_EQ(Line.Request, C.Request);
    EXPECT_EQ(Line.Files, C.Files);
    EXPECT_EQ(Line.Option, C.Option);
  }
}

namespace {

struct TRun {
  int Status;
  std::string Out, Err;
};

// Runs the real program with Arguments where there is no display at all,
// its standard output going to Output (a file it creates, or /dev/full).
TRun RunWithoutDisplay(const Args& Arguments, const std::string& Output = "") {
  char Folder[] = "/tmp/corvelle-options-XXXXXX";
  if (!mkdtemp(Folder)) throw std::runtime_error("mkdtemp");
  const std::string Path = Output.empty() ? std::string(Folder) + "/out" : Output;
  test::TProcess P(test::PlayerPath(), Arguments, "", Folder, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, false, [Path] {
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (Fd >= 0) dup2(Fd, 1);
  });
  TRun Run{P.Wait(20s), Output.empty() ? test::ReadFile(Path) : "", P.Stderr()};
  std::remove((std::string(Folder) + "/out").c_str());
  rmdir(Folder);
  return Run;
}

}  // namespace

// --help and --version answer on standard output with status 0 where no
// display could be reached at all (no window is looked for); an unknown
// option is refused on standard error with status 1, playing nothing; after
// "--" a name with a dash is a file, so the program goes on to look for a
// display (75 here).
TEST(CommandLine, HelpAndVersionNeedNoDisplayAndUnknownOptionsAreRefused) {
  const TRun Help = RunWithoutDisplay({"--help"});
  EXPECT_EQ(Help.Status, 0) << Help.Err;
  EXPECT_EQ(Help.Out.rfind("Usage: CorvellePlayer [FILE]\n", 0), 0u) << Help.Out;
  EXPECT_NE(Help.Out.find("--version"), std::string::npos);
  EXPECT_EQ(Help.Err, "");

  const TRun Version = RunWithoutDisplay({"--version"});
  EXPECT_EQ(Version.Status, 0) << Version.Err;
  EXPECT_EQ(Version.Out.substr(0, Version.Out.find('\n')), "CorvellePlayer (Corvelle Player) " CORVELLE_VERSION);
  EXPECT_NE(Version.Out.find("GPL-2.0-or-later"), std::string::npos);
  EXPECT_EQ(Version.Err, "");

  const TRun Unknown = RunWithoutDisplay({"-x"});
  EXPECT_EQ(Unknown.Status, 1);
  EXPECT_EQ(Unknown.Out, "");
  EXPECT_EQ(Unknown.Err.rfind("CorvellePlayer: unrecognized option '-x'\n", 0), 0u) << Unknown.Err;

  const TRun Dashed = RunWithoutDisplay({"--", "-x"});
  EXPECT_EQ(Dashed.Status, 75) << Dashed.Err;
  EXPECT_EQ(Dashed.Out, "");

  // The text cannot be written: that is a failure, and said so.
  const TRun Full = RunWithoutDisplay({"--help"}, "/dev/full");
  EXPECT_EQ(Full.Status, 1);
  EXPECT_EQ(Full.Err, "CorvellePlayer: write error\n");
}
