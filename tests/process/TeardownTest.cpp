// SPDX-License-Identifier: GPL-2.0-or-later
// A window-system error that only says the window is gone does not change
// the status: the window destroyed from outside while playing is the window
// closed, and destroyed right after Esc it leaves Esc's status.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/MarkedPlayer.h"
#include "support/RealPlayer.h"

// Last: its macros (None, Bool, Status) would clash with the others.
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace {

int IgnoreError(::Display*, XErrorEvent*) {
  return 0;
}

// Destroys the window Id (decimal) of Display from another connection; the
// player may have destroyed it itself already.
void DestroyFromOutside(const std::string& Display, const std::string& Id) {
  ::Display* Connection = XOpenDisplay(Display.c_str());
  ASSERT_NE(Connection, nullptr);
  const auto Previous = XSetErrorHandler(IgnoreError);
  XDestroyWindow(Connection, Window(std::stoul(Id)));
  XSync(Connection, False);
  XSetErrorHandler(Previous);
  XCloseDisplay(Connection);
}

}  // namespace

TEST(Teardown, AWindowDestroyedFromOutsideEndsWithTheStatusOfAClose) {
  for (const bool Esc : {false, true, true, true}) {
    SCOPED_TRACE(Esc ? "right after Esc" : "while playing");
    test::TMarkedPlayer P({test::SamplePath()}, "");
    const std::string Window = P.Input.WaitForWindow("^Corvelle Player$", 15s);
    ASSERT_FALSE(Window.empty()) << P.Player->Stderr();
    std::this_thread::sleep_for(1s);
    if (Esc) {
      P.Input.WindowFocus(Window);
      P.Input.Key("Escape");
    }
    DestroyFromOutside(P.X.Display(), Window);
    EXPECT_EQ(P.Player->Wait(5s), 0) << P.Player->Stderr();
    EXPECT_EQ(P.Player->Stderr(), "");
    EXPECT_EQ(P.Leftovers(), "");
  }
}
