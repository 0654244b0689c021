// SPDX-License-Identifier: GPL-2.0-or-later
// sway, headless, as the Wayland compositor of a test whose idle inhibition
// (zwp_idle_inhibit_manager_v1) it reports through its IPC: the tree's
// views carry "inhibit_idle".
//
// sway refuses to run as root; where the test runs as root it runs as the
// user "nobody", in a runtime folder of that user's. It ends with the
// object, its folder removed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/Desktop.h"

namespace test {

// Whether sway and swaymsg are installed (scripts/deps).
bool IdleCompositorInstalled();

class TIdleCompositor {
 public:
  // One output of Width x Height. Returns once sway answers on its IPC;
  // throws std::runtime_error, with its log, when not within 15 s.
  TIdleCompositor(int Width, int Height);
  ~TIdleCompositor();
  TIdleCompositor(const TIdleCompositor&) = delete;
  TIdleCompositor& operator=(const TIdleCompositor&) = delete;

  // The variables that lead a Wayland client to it (and to no X server).
  std::vector<std::string> ClientEnvironment() const;
  // `swaymsg -t get_tree`: every output, workspace and view as JSON.
  std::string Tree() const;
  std::string Log() const { return FProgram->Log(); }

 private:
  std::string IpcSocket() const;
  std::string FFolder;
  std::unique_ptr<TDesktopProgram> FProgram;
};

}  // namespace test
