// SPDX-License-Identifier: GPL-2.0-or-later
// The program from start to end on the headless window system: what it opens,
// what it says and how it ends, by screen size and command line.
#include <gtest/gtest.h>

#include "entry/Program.h"
#include "support/Harness.h"

using namespace test;
using ui::TMessageKind;
using ui::TMessageRecord;

namespace {

// In the cases below, every run that fails to open a file ends with this error, after any
// information message of its own.
const TMessageRecord NoDevice{TMessageKind::Error, "Corvelle Player", "No MCI device open."};
const char* const TooSmall =
    "This presentation requires a screen resolution of at least 1024 x 768.\n\n"
    "Please increase your screen resolution or run this presentation on another computer.";

TMessageRecord Info(const std::string& Text) {
  return {TMessageKind::Information, "Information", Text};
}

// Status stays -1 until RunProgram returns; Shown is false unless the program reached its first
// idle with the window shown.
struct TRun {
  int Status = -1;
  bool Shown = false;
};

// Runs the program; once it waits for input, the test's script is over and the
// headless system reports the window closed by the user.
TRun RunPlayer(TPlayerHarness& H, const std::vector<std::string>& Arguments) {
  TRun R;
  // Shown is sampled at idle, so a program that fails before it waits for input never sets it.
  H.Platform.OnIdle = [&](std::int64_t) {
    R.Shown = H.Platform.WindowShown();
    return false;
  };
  R.Status = RunProgram(H.Platform, Arguments);
  return R;
}

}  // namespace

// A screen plays only if it is at least 1024 wide and 768 high, so 1280x720 fails on height alone.
// The panel is centred: 1280x1024 gives (1280-1024)/2 = 128 and (1024-768)/2 = 128, and 1366x768
// gives 171 and 0. AutoHide is on only at exactly 1024x768.
TEST(Program, ScreenSizeDecidesWhetherItPlaysAndWhereTheVideoSits) {
  struct TCase {
    int W, H;
    bool Plays;
    int PanelLeft, PanelTop;
    bool AutoHide;
  } Cases[] = {
      {800, 1200, false, 0, 0, false},  {1023, 768, false, 0, 0, false},     {1024, 767, false, 0, 0, false},
      {1280, 720, false, 0, 0, false},  {1024, 768, true, 0, 0, true},       {1280, 1024, true, 128, 128, false},
      {1366, 768, true, 171, 0, false}, {1920, 1080, true, 448, 156, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    TPlayerHarness H({C.W, C.H});
    int PanelLeft = -1, PanelTop = -1;
    bool AutoHide = false;
    // The panel and form are read at idle, once frmMain exists; returning false ends the run.
    H.Platform.OnIdle = [&](std::int64_t) {
      PanelLeft = frmMain->pnlDisplay->Left();
      PanelTop = frmMain->pnlDisplay->Top();
      AutoHide = TfrmMainTestAccess(*frmMain).AutoHide();
      return false;
    };
    const int Status = RunProgram(H.Platform, {});
    if (C.Plays) {
      EXPECT_EQ(Status, 0);
      EXPECT_EQ(H.Media.Log, (std::vector<std::string>{"Open video.wmv", "Play", "Close"}));
      EXPECT_TRUE(H.Platform.Messages.empty());
      EXPECT_EQ(PanelLeft, C.PanelLeft);
      EXPECT_EQ(PanelTop, C.PanelTop);
      EXPECT_EQ(AutoHide, C.AutoHide);
    } else {
      EXPECT_EQ(Status, 1);
      EXPECT_TRUE(H.Media.Log.empty());
      EXPECT_EQ(H.Platform.Messages, std::vector<TMessageRecord>{Info(TooSmall)});
      EXPECT_FALSE(H.Platform.WindowCreated());
    }
  }
}

// Two arguments open nothing and give only NoDevice. An unplayable file is opened, which the log
// records, and then refused. Wildcards are not expanded, and percent signs reach the message
// unformatted.
TEST(Program, CommandLineAndFilesDecideWhatIsOpenedAndSaid) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string OpenFailure;
    std::vector<std::string> Log;
    std::vector<TMessageRecord> Messages;
    int Status;
  } Cases[] = {
      {"no argument plays video.wmv", {}, "", {"Open video.wmv", "Play", "Close"}, {}, 0},
      {"one argument", {"clip.wmv"}, "", {"Open clip.wmv", "Play", "Close"}, {}, 0},
      {"two arguments open nothing", {"clip.wmv", "video.wmv"}, "", {}, {NoDevice}, 1},
      {"missing", {"missing.wmv"}, "", {}, {Info("Unable to find \"missing.wmv\"."), NoDevice}, 1},
      {"directory", {"folder.wmv"}, "", {}, {Info("Unable to find \"folder.wmv\"."), NoDevice}, 1},
      {"wildcards are not expanded", {"*.wmv"}, "", {}, {Info("Unable to find \"*.wmv\"."), NoDevice}, 1},
      {"unplayable",
       {"clip.wmv"},
       "unsupported format",
       {"Open clip.wmv"},
       {Info("Unable to play \"clip.wmv\"."), NoDevice},
       1},
      {"quotes and percent signs go into the message verbatim",
       {"%s \"100%\" %d.wmv"},
       "",
       {},
       {Info("Unable to find \"%s \"100%\" %d.wmv\"."), NoDevice},
       1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPlayerHarness H;
    // An empty OpenFailure lets the harness's Open succeed.
    H.Media.OpenFailure = C.OpenFailure;
    const TRun R = RunPlayer(H, C.Arguments);
    EXPECT_EQ(H.Media.Log, C.Log);
    EXPECT_EQ(H.Platform.Messages, C.Messages);
    EXPECT_EQ(R.Status, C.Status);
    // The window is shown exactly in the runs that end with status 0.
    EXPECT_EQ(R.Shown, C.Status == 0);
  }
}

TEST(Program, OddButExistingNamesArePassedToTheEngineUnchanged) {
  TPlayerHarness H;
  const std::string Name = "a \"quoted\" 100% name.wmv";
  // The name exists in the harness folder, so it is opened exactly as given, with its quotes and
  // percent sign intact.
  H.Folder.Touch(Name);
  const TRun R = RunPlayer(H, {Name});
  EXPECT_EQ(H.Media.Log, (std::vector<std::string>{"Open " + Name, "Play", "Close"}));
  EXPECT_EQ(R.Status, 0);
}

TEST(Program, EscEndsThePlayerAndOtherKeysDoNothing) {
  TPlayerHarness H;
  // 27 is Escape; 'x' follows it only to prove the loop stopped.
  std::vector<char> Keys = {'\r', ' ', 'q', 27, 'x'};
  std::size_t Sent = 0;
  // Each idle sends one key and returns true to keep the loop running; once the keys run out,
  // returning false would end it.
  H.Platform.OnIdle = [&](std::int64_t) {
    if (Sent == Keys.size()) return false;
    H.Platform.KeyPress(Keys[Sent++]);
    return true;
  };
  EXPECT_EQ(RunProgram(H.Platform, {"clip.wmv"}), 0);
  // The loop asked for a fourth key after Enter, Space and 'q', and ended on
  // Esc before asking for a fifth.
  EXPECT_EQ(Sent, 4u);
}

TEST(Program, TheWindowIsBorderlessOnTopAndCoversTheScreen) {
  TPlayerHarness H({1280, 1024});
  ui::TWindowParams Params;
  H.Platform.OnIdle = [&](std::int64_t) {
    Params = H.Platform.WindowParams();
    return false;
  };
  RunProgram(H.Platform, {});
  EXPECT_EQ(Params.Title, "Corvelle Player");
  EXPECT_TRUE(Params.Borderless);
  EXPECT_TRUE(Params.StayOnTop);
  // The bounds are the whole 1280x1024 screen, not only the centred 1024x768 panel.
  EXPECT_EQ(Params.Bounds, ui::TRect::FromBounds(0, 0, 1280, 1024));
}
