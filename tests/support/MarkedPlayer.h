// SPDX-License-Identifier: GPL-2.0-or-later
// The real program in a process group of its own under a private X server,
// marked so that every process it starts can be found, for the tests of how
// it starts, ends and what it leaves behind.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ProcessList.h"
#include "support/Xdotool.h"
#include "support/Xvfb.h"

namespace test {

struct TMarkedPlayer {
  TXvfb X;
  TXdotool Input;
  std::string Mark = NewMark();
  std::unique_ptr<TProcess> Player;

  // Starts the player with Arguments in WorkDir; InChild runs in the child
  // after it has made its own process group.
  TMarkedPlayer(const std::vector<std::string>& Arguments, const std::string& WorkDir,
                std::vector<std::string> Extra = {}, bool AsNobody = false, const std::function<void()>& InChild = {})
      : X(1024, 768), Input(X.Display()) {
    Extra.push_back(std::string(MarkVariable) + "=" + Mark);
    Player = std::make_unique<TProcess>(PlayerPath(), Arguments, X.Display(), WorkDir, Extra, AsNobody, [InChild] {
      setpgid(0, 0);
      if (InChild) InChild();
    });
  }

  // Answers the box titled Title (a regular expression) with Key; false when
  // none shows within Timeout.
  bool Answer(const std::string& Title, const std::string& Key = "Return",
              std::chrono::milliseconds Timeout = std::chrono::seconds(15)) {
    const std::string Box = Input.WaitForWindow(Title, Timeout);
    if (Box.empty()) return false;
    Input.WindowFocus(Box);
    Input.Key(Key);
    return true;
  }

  // What is left of the program once it has ended: its processes (its
  // group, or anything carrying its mark) and its windows, for messages;
  // empty when nothing is.
  std::string Leftovers() {
    std::vector<pid_t> Left = ProcessesInGroup(Player->Pid());
    for (pid_t Pid : ProcessesMarked(Mark)) Left.push_back(Pid);
    std::string Text = DescribeProcesses(Left);
    const std::string Tree = WindowTree(X.Display());
    for (const char* Name : {"\"Information\"", "\"Corvelle Player\""})
      if (Tree.find(Name) != std::string::npos) Text += "a window " + std::string(Name) + " is left:\n" + Tree;
    return Text;
  }
};

}  // namespace test
