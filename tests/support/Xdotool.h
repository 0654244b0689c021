// SPDX-License-Identifier: GPL-2.0-or-later
// Real input for a test display, through xdotool.
//
// Every input call runs xdotool once with DISPLAY set to the given server and
// returns its exit status (0 for success, -1 when it could not be run).
// Windows are found through the X protocol instead: "xdotool search --name" misses names
// stored as UTF8_STRING, which is how SDL's message boxes store theirs.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace test {

class TXdotool {
 public:
  explicit TXdotool(std::string Display) : FDisplay(std::move(Display)) {}

  // Runs xdotool with Args; its standard output goes to Output when given.
  int Run(const std::vector<std::string>& Args, std::string* Output = nullptr) const;

  int MouseMove(int X, int Y) const;
  // Button 1 left, 2 middle, 3 right; Repeat 2 makes a double click.
  int Click(int Button, int Repeat = 1) const;
  // Key is a key name such as "Escape", "Return", "a" or "shift+a".
  int Key(const std::string& Key) const;
  int WindowFocus(const std::string& WindowId) const;
  struct TWindow {
    std::string Id;  // decimal, as xdotool takes it
    std::string Name;
    // Mapped, with every ancestor mapped: on the screen for input to reach.
    bool Viewable = false;
  };
  // Every window below the root, at any depth, with its name (empty if none).
  std::vector<TWindow> Windows() const;
  // Ids of the windows whose name matches the regular expression Name (a
  // search, as xdotool's: "^Title$" for the whole name). A Name that is no
  // valid expression is taken literally. ViewableOnly leaves out windows
  // that are not on the screen.
  std::vector<std::string> SearchName(const std::string& Name, bool ViewableOnly = false) const;
  // Searches until a window matching Name is on the screen (viewable) or
  // Timeout has passed; returns its id or an empty string. A window that
  // exists but is not yet mapped takes no input: a key sent to it is lost.
  std::string WaitForWindow(const std::string& Name, std::chrono::milliseconds Timeout) const;

 private:
  std::string FDisplay;
};

}  // namespace test
