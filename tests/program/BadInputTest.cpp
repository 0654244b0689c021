// SPDX-License-Identifier: GPL-2.0-or-later
// Bad and odd input through the whole program with the real engine: what the
// program says, in which boxes, and how it ends. Each case runs in a child
// process of its own with a time limit, so a crash or a hang is a failure of
// that case and not of the test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "media/MediaDevice.h"
#include "support/Clips.h"
#include "support/Files.h"
#include "support/ProgramChild.h"
#include "support/RealPlayer.h"

namespace {

namespace fs = std::filesystem;
using test::ClipPath;
using test::TClip;
using ui::TMessageKind;
using ui::TMessageRecord;

// The cases' files, in a folder every user may enter.
const std::string& Scratch() {
  return test::ClipDir();
}

// Copies the Wmv clip to Name in the scratch folder; returns Name.
std::string CopyOfClip(const std::string& Name) {
  fs::copy_file(ClipPath(TClip::Wmv), Scratch() + "/" + Name, fs::copy_options::overwrite_existing);
  return Name;
}

// The first Percent % of the bytes of the 3 s Wmv clip, or of the 20 s
// sample where the cut must still be playing when it is first looked at (a
// tenth of the clip plays for 0.3 s); returns its name.
std::string TruncatedClip(int Percent, bool FromSample = false) {
  const std::string All = test::ReadFile(FromSample ? test::SamplePath() : ClipPath(TClip::Wmv));
  const std::string Name = std::string(FromSample ? "cutsample" : "cut") + std::to_string(Percent) + ".wmv";
  test::WriteFile(Scratch() + "/" + Name, All.substr(0, All.size() * Percent / 100));
  return Name;
}

// An absolute path of exactly 4000 bytes to a copy of the Wmv clip, through
// nested folders whose names stay under the 255-byte limit.
std::string LongPath() {
  std::string Dir = Scratch();
  while (4000 - Dir.size() - 1 > 250) Dir += "/" + std::string(200, 'd');
  fs::create_directories(Dir);
  const std::string Path = Dir + "/" + std::string(4000 - Dir.size() - 1 - 4, 'f') + ".wmv";
  fs::copy_file(ClipPath(TClip::Wmv), Path, fs::copy_options::overwrite_existing);
  return Path;
}

const char* const OddName = "say \"100%\" %s %n  twice.wmv";
const char* const NonUtf8Name = "caf\xe9 \xff\xfe \xc3(.wmv";

enum class TOutcome { Plays, CannotFind, CannotPlay };

struct TBadInput {
  const char* Name;
  // Makes what the case needs and returns the argument, relative to the
  // scratch folder, the child's working directory.
  std::function<std::string()> Argument;
  TOutcome Outcome;
  bool AsNobody = false;
};

void PrintTo(const TBadInput& Case, std::ostream* Out) {
  *Out << Case.Name;
}

const TBadInput Cases[] = {
    {"Missing", [] { return std::string("missing.wmv"); }, TOutcome::CannotFind},
    {"Directory", [] { return ClipPath(TClip::Directory); }, TOutcome::CannotFind},
    {"EmptyFile", [] { return ClipPath(TClip::Empty); }, TOutcome::CannotPlay},
    {"TextFile", [] { return ClipPath(TClip::Text); }, TOutcome::CannotPlay},
    {"RandomBytes", [] { return ClipPath(TClip::Corrupt); }, TOutcome::CannotPlay},
    {"TruncatedTo10Percent", [] { return TruncatedClip(10, true); }, TOutcome::Plays},
    {"TruncatedTo50Percent", [] { return TruncatedClip(50, true); }, TOutcome::Plays},
    {"TruncatedTo99Percent", [] { return TruncatedClip(99, true); }, TOutcome::Plays},
    {"Fifo", [] { return ClipPath(TClip::Fifo); }, TOutcome::CannotPlay},
    {"DeviceNode", [] { return std::string("/dev/zero"); }, TOutcome::CannotPlay},
    {"UnreadableFile",
     [] {
       const std::string Name = CopyOfClip("unreadable.wmv");
       fs::permissions(Scratch() + "/" + Name, fs::perms::none);
       return Name;
     },
     TOutcome::CannotPlay, true},
    {"QuotesPercentsSpaces", [] { return CopyOfClip(OddName); }, TOutcome::Plays},
    {"QuotesPercentsSpacesMissing", [] { return "missing " + std::string(OddName); }, TOutcome::CannotFind},
    {"NonUtf8", [] { return CopyOfClip(NonUtf8Name); }, TOutcome::Plays},
    {"NonUtf8Missing", [] { return "missing " + std::string(NonUtf8Name); }, TOutcome::CannotFind},
    {"Path4000Bytes", LongPath, TOutcome::Plays},
    {"Symlink",
     [] {
       fs::create_symlink(ClipPath(TClip::Wmv), Scratch() + "/link.wmv");
       return std::string("link.wmv");
     },
     TOutcome::Plays},
    {"DanglingSymlink",
     [] {
       fs::create_symlink(Scratch() + "/gone.wmv", Scratch() + "/dangling.wmv");
       return std::string("dangling.wmv");
     },
     TOutcome::CannotFind},
};

const TMessageRecord NoDevice{TMessageKind::Error, "Corvelle Player", "No MCI device open."};

TMessageRecord Info(const std::string& Text) {
  return {TMessageKind::Information, "Information", Text};
}

class BadInput : public ::testing::TestWithParam<TBadInput> {};

// The argument decides the outcome: the media plays (exit 0 once the window
// is closed, nothing said), or the program names the path exactly as given
// in one information box, says that no device is open, and exits with 1
// without a window. Every box is one line on standard error, and nothing
// else is. No case crashes or hangs.
TEST_P(BadInput, SaysWhatWentWrongAndExits) {
  const TBadInput& Case = GetParam();
  if (Case.AsNobody) SKIP_UNLESS_NOBODY_POSSIBLE();
  const std::string Argument = Case.Argument();
  test::TProgramChildOptions Options;
  Options.WorkDir = Scratch();
  Options.AsNobody = Case.AsNobody;
  const test::TProgramChildRun R = test::RunProgramChild({Argument}, Options);

  ASSERT_EQ(R.Child.End, test::TIsolatedRun::Exited) << R.Child.Describe() << "\n" << R.Child.Stderr;
  if (Case.Outcome == TOutcome::Plays) {
    EXPECT_EQ(R.Child.Status, 0);
    EXPECT_TRUE(R.Messages.empty()) << R.Child.Stderr;
    EXPECT_TRUE(R.Shown);
    EXPECT_EQ(R.Mode, media::dmPlaying);
    EXPECT_GT(R.Length, 0);
    EXPECT_EQ(R.Child.Stderr, "");
    return;
  }
  const std::string Said =
      (Case.Outcome == TOutcome::CannotFind ? "Unable to find \"" : "Unable to play \"") + Argument + "\".";
  EXPECT_EQ(R.Child.Status, 1);
  EXPECT_EQ(R.Messages, (std::vector<TMessageRecord>{Info(Said), NoDevice}));
  EXPECT_FALSE(R.Shown);
  EXPECT_EQ(R.Child.Stderr, "CorvellePlayer: " + Said + "\nCorvellePlayer: No MCI device open.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TBadInput>& Info) { return std::string(Info.param.Name); });

}  // namespace

namespace {

// A clip cut short plays what it has and then stands at its end as a whole
// clip does: the player reaches its end state with the position equal to
// the length, says nothing, and the window stays until it is closed.
TEST(TruncatedClip, PlaysToItsEndStateWithoutAWord) {
  for (int Percent : {10, 50, 99}) {
    SCOPED_TRACE(std::to_string(Percent) + " %");
    test::TProgramChildOptions Options;
    Options.WorkDir = Scratch();
    Options.PlayToEnd = true;
    const test::TProgramChildRun R = test::RunProgramChild({TruncatedClip(Percent)}, Options);
    ASSERT_TRUE(R.Child.ExitedWith(0)) << R.Child.Describe() << "\n" << R.Child.Stderr;
    EXPECT_TRUE(R.Ended) << "stopped at " << R.EndPosition << " of " << R.EndLength;
    EXPECT_EQ(R.EndPosition, R.EndLength);
    EXPECT_GT(R.EndLength, 0);
    EXPECT_TRUE(R.Messages.empty());
    EXPECT_EQ(R.Child.Stderr, "");
  }
}

}  // namespace
