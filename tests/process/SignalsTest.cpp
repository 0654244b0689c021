// SPDX-License-Identifier: GPL-2.0-or-later
// SIGTERM and SIGINT end the program within a second whatever it is doing,
// with the status a close of its window would earn; SIGHUP and SIGQUIT end
// it as the system does. Either way nothing of it outlives it: no process
// (its group, or anything carrying its mark) and no window.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>

#include "support/Clips.h"
#include "support/MarkedPlayer.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;

namespace {

enum class TStage { Box, Playing };

struct TSignalCase {
  const char* Name;
  TStage Stage;
  bool Fifo;  // the box is about a named pipe nobody writes to
  int Signal;
  int Status;  // the exit status, 128 + the signal for a death by it
};

void PrintTo(const TSignalCase& C, std::ostream* Out) {
  *Out << C.Name;
}

const TSignalCase Cases[] = {
    {"TermWhileABoxWaits", TStage::Box, false, SIGTERM, 1},
    {"IntWhileABoxWaits", TStage::Box, false, SIGINT, 1},
    {"TermWhileTheBoxAboutAFifoWaits", TStage::Box, true, SIGTERM, 1},
    {"TermWhilePlaying", TStage::Playing, false, SIGTERM, 0},
    {"IntWhilePlaying", TStage::Playing, false, SIGINT, 0},
    {"HupWhileABoxWaits", TStage::Box, false, SIGHUP, 128 + SIGHUP},
    {"QuitWhileABoxWaits", TStage::Box, false, SIGQUIT, 128 + SIGQUIT},
    {"HupWhilePlaying", TStage::Playing, false, SIGHUP, 128 + SIGHUP},
};

class Signals : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(Signals, EndTheProgramAtOnceAndLeaveNothing) {
  const TSignalCase& C = GetParam();
  const std::string Argument = C.Stage == TStage::Playing ? test::SamplePath()
                               : C.Fifo                   ? test::ClipPath(test::TClip::Fifo)
                                                          : std::string("missing.wmv");
  test::TMarkedPlayer P({Argument}, test::ClipDir());
  if (C.Stage == TStage::Box) {
    ASSERT_FALSE(P.Input.WaitForWindow("^Information$", 15s).empty()) << P.Player->Stderr();
  } else {
    ASSERT_FALSE(P.Input.WaitForWindow("^Corvelle Player$", 15s).empty()) << P.Player->Stderr();
    std::this_thread::sleep_for(1s);  // well into playback
  }
  const auto Sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(P.Player->Pid(), C.Signal), 0);
  const int Status = P.Player->Wait(5s);
  const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Sent);
  std::cout << "[ exit     ] " << C.Name << ": " << Took.count() << " ms\n";
  EXPECT_EQ(Status, C.Status) << P.Player->Stderr();
  EXPECT_LT(Took, 1s);
  EXPECT_EQ(P.Leftovers(), "");
  if (C.Stage == TStage::Box && (C.Signal == SIGTERM || C.Signal == SIGINT)) {
    // The box closed, the next one never showed; both still said their line.
    const std::string Said = C.Fifo ? "Unable to play \"" + Argument + "\"." : "Unable to find \"" + Argument + "\".";
    EXPECT_EQ(P.Player->Stderr(), "CorvellePlayer: " + Said + "\nCorvellePlayer: No MCI device open.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TSignalCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
