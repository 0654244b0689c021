#include <gtest/gtest.h>

#include "entry/CommandLine.h"

using Args = std::vector<std::string>;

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
