// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ProcessList.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "support/Files.h"

namespace test {

// Finds a test's processes and windows for its messages. Tests put MarkVariable=<mark> into a
// program's environment, and children that keep their environment carry it too. ProcessesMarked
// scans each process's environ for it. ProcessesInGroup reads each stat file for the process
// group. DescribeProcesses turns pids into command lines, and WindowTree captures xwininfo's list
// of windows on a display.
const char* const MarkVariable = "CORVELLE_TEST_MARK";

namespace {

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> Pids;
  DIR* Proc = opendir("/proc");
  if (!Proc) return Pids;
  while (dirent* Entry = readdir(Proc)) {
    char* End = nullptr;
    const long Pid = std::strtol(Entry->d_name, &End, 10);
    // Only names made entirely of digits are processes; names such as "self" or "sys" fail the End
    // check.
    if (Pid > 0 && *End == '\0') Pids.push_back(pid_t(Pid));
  }
  closedir(Proc);
  return Pids;
}

std::string ProcFile(pid_t Pid, const char* Name) {
  return ReadFile("/proc/" + std::to_string(Pid) + "/" + Name);
}

}  // namespace

std::string NewMark() {
  static std::atomic<int> Count{0};
  // Combines the pid with a counter, for example "4321-1" and then "4321-2", so marks differ
  // between calls and between test processes running at the same time.
  return std::to_string(getpid()) + "-" + std::to_string(++Count);
}

std::vector<pid_t> ProcessesMarked(const std::string& Mark) {
  const std::string Wanted = std::string(MarkVariable) + "=" + Mark;
  std::vector<pid_t> Found;
  for (pid_t Pid : AllProcesses()) {
    const std::string Environment = ProcFile(Pid, "environ");
    std::size_t Pos = 0;
    while (Pos < Environment.size()) {
      const std::size_t End = Environment.find('\0', Pos);
      // Whole entries are compared, so the mark "4321-1" does not match "4321-10".
      if (Environment.compare(Pos, (End == std::string::npos ? Environment.size() : End) - Pos, Wanted) == 0) {
        Found.push_back(Pid);
        break;
      }
      if (End == std::string::npos) break;
      Pos = End + 1;
    }
  }
  return Found;
}

std::vector<pid_t> ProcessesInGroup(pid_t Group) {
  std::vector<pid_t> Found;
  for (pid_t Pid : AllProcesses()) {
    // "pid (comm) state ppid pgrp ...": comm may hold anything but ends at
    // the last ')'.
    const std::string Stat = ProcFile(Pid, "stat");
    const std::size_t Close = Stat.rfind(')');
    if (Close == std::string::npos) continue;
    char State = 0;
    // After the ')' come the state, the parent and the group, in that order. Zombies are left out
    // because they have already ended.
    long Parent = 0, ItsGroup = 0;
    if (std::sscanf(Stat.c_str() + Close + 1, " %c %ld %ld", &State, &Parent, &ItsGroup) == 3 && ItsGroup == Group &&
        State != 'Z')
      Found.push_back(Pid);
  }
  return Found;
}

std::string DescribeProcesses(const std::vector<pid_t>& Pids) {
  std::string Text;
  for (pid_t Pid : Pids) {
    std::string Command = ProcFile(Pid, "cmdline");
    // cmdline separates arguments with NULs, which are turned into spaces so the text can be read.
    for (char& C : Command)
      if (C == '\0') C = ' ';
    Text += std::to_string(Pid) + " " + Command + "\n";
  }
  return Text;
}

std::string WindowTree(const std::string& Display) {
  // 2>&1 keeps xwininfo's errors, such as a display that cannot be opened, in the returned text.
  const std::string Command = "DISPLAY=" + Display + " xwininfo -root -tree 2>&1";
  std::string Out;
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Buffer[4096];
    std::size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Out.append(Buffer, N);
    pclose(Pipe);
  }
  return Out;
}

}  // namespace test
