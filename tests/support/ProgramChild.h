// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program, RunProgram with the real libmpv engine made as the
// program entry makes it, on the headless window system, in an isolated
// child process with a time limit. What it said in boxes, its exit status
// and how far playback got come back to the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Isolated.h"
#include "ui/headless/HeadlessPlatform.h"

namespace test {

struct TProgramChildOptions {
  // The child's working directory; the test's own when empty.
  std::string WorkDir;
  // The child runs as the user "nobody", so that file permissions apply.
  bool AsNobody = false;
  // Once the window waits for input the child either closes it at once
  // (false) or lets the media play on, with the player's tick following it,
  // until the player has reached its end (or EndTimeout passes), and closes
  // it then.
  bool PlayToEnd = false;
  std::chrono::milliseconds EndTimeout{15000};
  // The engine plays this much faster than real time.
  double Speed = 1.0;
  std::chrono::milliseconds Limit{40000};
};

struct TProgramChildRun {
  TIsolatedRun Child;
  std::vector<ui::TMessageRecord> Messages;
  // Whether the window was up when the program first waited for input.
  bool Shown = false;
  // The player's mode, position and length at that moment.
  int Mode = -1;
  std::int32_t Position = -1;
  std::int32_t Length = -1;
  // With PlayToEnd: whether the player reached its end state, and where the
  // player stood when the window was closed.
  bool Ended = false;
  std::int32_t EndPosition = -1;
  std::int32_t EndLength = -1;
};

TProgramChildRun RunProgramChild(const std::vector<std::string>& Arguments, const TProgramChildOptions& Options = {});

}  // namespace test
