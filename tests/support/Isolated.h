// SPDX-License-Identifier: GPL-2.0-or-later
// Code under test in a child process of its own, with a time limit: a crash
// shows as the signal that ended the child, a hang as the limit passing (the
// child is then killed), and nothing the code does to the process (global
// state, leaked threads, a changed user) reaches the test.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace test {

struct TIsolatedRun {
  enum TEnd { Exited, Signalled, TimedOut };
  TEnd End = Exited;
  // The exit status for Exited, the signal for Signalled.
  int Status = -1;
  bool CoreDumped = false;
  // What the body put into its Output.
  std::string Output;
  // Everything the child wrote to standard error.
  std::string Stderr;
  std::chrono::milliseconds Took{0};

  bool ExitedWith(int Code) const { return End == Exited && Status == Code; }
  // "exit 1", "signal 11", "timed out", for failure messages.
  std::string Describe() const;
};

// Runs Body in a forked child whose standard input and output are /dev/null
// and whose standard error is captured. Body's return value is the child's
// exit status; what it leaves in Output reaches the parent. An exception
// from Body ends the child with status 125 and its text on standard error.
// The child is killed when Limit passes. Make whatever the body needs that
// the parent keeps (test clips, say) before the call: the child's copy of
// the process state is gone when it ends.
TIsolatedRun RunIsolated(const std::function<int(std::string& Output)>& Body, std::chrono::milliseconds Limit);

// Whether this process can become "nobody": only root can change its user.
// A package build, say, runs the tests as an ordinary user.
bool CanBecomeNobody();

// Skips the current test, saying why, where it would run code as "nobody"
// but cannot (use it in the test's body, before anything else).
#define SKIP_UNLESS_NOBODY_POSSIBLE()                                                        \
  do {                                                                                       \
    if (!test::CanBecomeNobody())                                                            \
      GTEST_SKIP() << "runs the player as the user nobody, which needs root; not root here"; \
  } while (false)

// Makes the calling process the unprivileged user "nobody" for good, so
// that file permissions apply to it; false when that fails.
bool BecomeNobody();
// Nobody's user and group ids.
int NobodyUid();
int NobodyGid();

}  // namespace test
