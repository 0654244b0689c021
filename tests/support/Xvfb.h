// SPDX-License-Identifier: GPL-2.0-or-later
// A private X server for a test.
//
// Each test that needs a display starts its own, at the screen size it needs.
// The server picks a free display number itself (-displayfd, the lowest free
// one), so servers of tests running in parallel never clash. Its root is
// white and it draws no cursor, so that grabs show only what windows drew.
//
// The server dies with the thread that started it (so that a crashed or
// killed test leaves none behind): make it on the test's own thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

class TXvfb {
 public:
  // Starts Xvfb with one screen of Width x Height at 24 bits and waits until
  // it accepts connections. Throws std::runtime_error, with the server's own
  // messages, when it does not come up within a few seconds.
  TXvfb(int Width, int Height);
  // Another X server started and watched the same way: the program Exe with
  // Arguments, to which "-displayfd" is added; Width x Height is the screen
  // it is set up to have.
  TXvfb(const std::string& Exe, const std::vector<std::string>& Arguments, int Width, int Height);
  // Stops the server and waits for it.
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // The display name, e.g. ":93".
  const std::string& Display() const { return FDisplay; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Points DISPLAY of this process at the server, for libraries that read it.
  void SetDisplayEnv() const;

 private:
  void Start(const std::string& Exe, const std::vector<std::string>& Arguments, const std::string& What);
  pid_t FPid = -1;
  std::string FDisplay;
  std::string FLogPath;
  int FWidth;
  int FHeight;
};

}  // namespace test
