// SPDX-License-Identifier: GPL-2.0-or-later
// The real program as a child process of a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test {

class TProcess {
 public:
  // Starts Program with Arguments in WorkDir (when not empty), with DISPLAY
  // set to Display (unset when empty) and the Extra "NAME=value" variables
  // (a bare "NAME" unsets NAME); its standard error goes to a file read by
  // Stderr(). AsNobody runs it as the unprivileged user "nobody", for whom
  // file permissions apply. InChild, when given, runs in the child last
  // before the program starts, with its standard streams set up, to change
  // them or the process (a group of its own, say).
  TProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Display,
           const std::string& WorkDir = "", const std::vector<std::string>& Extra = {}, bool AsNobody = false,
           const std::function<void()>& InChild = {});
  // Kills the process if it still runs.
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Waits until the process ends or Timeout passes; returns its exit status,
  // 128 + the signal if a signal ended it, or -1 if it still runs.
  int Wait(std::chrono::milliseconds Timeout);
  bool Running();
  pid_t Pid() const { return FPid; }
  std::string Stderr() const;

 private:
  pid_t FPid = -1;
  int FStatus = -1;
  std::string FStderrPath;
};

// Runs Program (looked up on the PATH) with Arguments to its end, with
// DISPLAY set to Display unless that is empty and the Extra "NAME=value"
// variables set; its standard input is /dev/null and its standard output
// goes to Output when given. Returns its exit status, or -1 when it could not
// be run or did not exit normally.
int RunCommand(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Display,
               std::string* Output = nullptr, const std::vector<std::string>& Extra = {});

// For a child just forked from the test process (Parent), before it runs a
// server or daemon: it gets SIGTERM when the test process ends, so that a
// crashed or timed-out test leaves none behind, reads /dev/null and writes
// its output to LogFd. Async-signal-safe; false when Parent is gone already.
bool AttachChildToTest(pid_t Parent, int LogFd);
// The null-terminated array of pointers into Strings that exec takes.
std::vector<char*> CStrings(std::vector<std::string>& Strings);

// The program's path found on the PATH; empty when it is not there.
std::string FindProgram(const std::string& Name);

// The path of the program under test.
const char* PlayerPath();

}  // namespace test
