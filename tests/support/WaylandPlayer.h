// SPDX-License-Identifier: GPL-2.0-or-later
// The real player on one of the display stacks a desktop runs it on: a
// plain X server, a Wayland compositor's Xwayland (SDL's first choice where
// both are there), or the compositor itself (SDL_VIDEODRIVER=wayland, what a
// session without Xwayland gets). Started in a process group of its own and
// marked, so that every process it leaves can be found.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/Compositor.h"
#include "support/Process.h"
#include "support/ProcessList.h"
#include "support/ScreenGrab.h"
#include "support/Xvfb.h"

// Skips a test of the player run natively on Wayland in a build with
// AddressSanitizer: SDL's Wayland backend draws through Mesa, whose LLVM
// compiler registers its unwind tables with libgcc, which allocates while
// holding its unwinder lock; the sanitizer's full unwinding of that
// allocation (the build's fast_unwind_on_malloc=0) takes the same lock, and
// the player deadlocks before its first picture. The same tests run in the
// normal build.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_NATIVE_WAYLAND_UNDER_ASAN(Stack)                                                             \
  do {                                                                                                    \
    if ((Stack) == test::TStack::Native)                                                                  \
      GTEST_SKIP() << "the sanitized player deadlocks in the sanitizer's unwinder under Mesa's compiler"; \
  } while (false)
#else
#define SKIP_NATIVE_WAYLAND_UNDER_ASAN(Stack) (void)(Stack)
#endif

namespace test {

enum class TStack {
  X11,       // a plain X server (Xvfb), no compositor
  Xwayland,  // the compositor's Xwayland, through SDL's X11 backend
  Native,    // the compositor itself, through SDL's Wayland backend
};

const char* StackName(TStack Stack);
inline void PrintTo(TStack Stack, std::ostream* Out) {
  *Out << StackName(Stack);
}

class TStackPlayer {
 public:
  // Starts the display: Xvfb for X11, else the compositor of Kind, with
  // Xwayland for the Xwayland stack. Throws std::runtime_error (with the
  // compositor's log) when it does not come up.
  TStackPlayer(TStack Stack, TCompositorKind Kind, int Width, int Height);
  // Starts the player with Arguments and Extra "NAME=value" variables.
  void Start(const std::vector<std::string>& Arguments, const std::vector<std::string>& Extra = {});

  // Waits until a window titled Title is shown: on the X server, or among
  // the compositor's windows natively (on cage, which shows one window at a
  // time, any window drawn; on weston and nested mutter, a window in the
  // middle of the output; on headless mutter, the player still running
  // after a while).
  bool WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout);
  // A press and release of the left button at (X, Y) on the screen, through
  // xdotool on an X server (natively on cage, on the X server cage runs
  // on; on weston and nested mutter, on the X server each runs on, in both
  // modes), through a virtual pointer natively on sway.
  void ClickAt(int X, int Y);
  // The pointer to (X, Y), the same ways.
  void MoveTo(int X, int Y);
  // A key, e.g. "Escape", the same ways (wtype's virtual keyboard on sway).
  void Key(const std::string& Name);
  // What the screen shows: the X server's root, or the compositor's output.
  TScreenImage Grab();

  // Ends the display outright: Xvfb or the compositor killed.
  void KillDisplay();

  // The processes the player left behind, for messages; empty for none.
  std::string Leftovers();

  TStack Stack() const { return FStack; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TCompositor* Compositor() { return FCompositor.get(); }
  // The X display the player uses; empty natively.
  std::string XDisplay() const;

  std::unique_ptr<TProcess> Player;
  std::string Mark = NewMark();

  // Ends the player before the copies it was given (Start) go.
  ~TStackPlayer();

 private:
  // The files among Arguments, copied where the user nobody can read them
  // when the player runs as nobody: the build folder may be closed to
  // others (a checkout in a private temporary folder, say).
  std::vector<std::string> ReadableByNobody(const std::vector<std::string>& Arguments);
  std::string InputDisplay() const;
  TStack FStack;
  int FWidth, FHeight;
  std::unique_ptr<TXvfb> FX;
  std::unique_ptr<TCompositor> FCompositor;
  std::string FCopies;  // the folder of those copies; empty while there is none
};

}  // namespace test
