// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/DisplayLoss.h"

#include <unistd.h>

#include <atomic>

namespace ui {

namespace {
std::atomic<TDisplayLostHandler> Handler{nullptr};
}  // namespace

void SetDisplayLostHandler(TDisplayLostHandler NewHandler) {
  Handler = NewHandler;
}

void DisplayLost() {
  if (const TDisplayLostHandler Installed = Handler.load()) Installed();
  // A handler that returned, or none: Xlib's own answer, status 1, but
  // without running the exit handlers of a process whose threads still run.
  _exit(1);
}

}  // namespace ui
