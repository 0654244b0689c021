// SPDX-License-Identifier: GPL-2.0-or-later
// What runs on the machine and what a display shows, for tests that check
// that the program leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

// The variable a test sets in the program's environment, with a value of
// its own, to find every process the program started, wherever it went:
// children inherit it, daemons that left the process group too.
extern const char* const MarkVariable;

// A new value for MarkVariable, unique to this call.
std::string NewMark();

// The processes whose environment holds MarkVariable=Mark.
std::vector<pid_t> ProcessesMarked(const std::string& Mark);

// The processes in process group Group.
std::vector<pid_t> ProcessesInGroup(pid_t Group);

// "pid command line" of each process in Pids, one a line, for messages.
std::string DescribeProcesses(const std::vector<pid_t>& Pids);

// The names of the windows of Display, as `xwininfo -root -tree` lists
// them, one a line.
std::string WindowTree(const std::string& Display);

}  // namespace test
