// SPDX-License-Identifier: GPL-2.0-or-later
// The program from start to end, on whichever window system and media engine
// the caller set up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Platform.h"

// The exit statuses: 0 when the user closed the window, 1 when playback
// never started (a permanent fault: the file, the screen size, the
// arguments), ExitNoDisplay when there was no window system to open a
// window on. That one alone may pass by itself (a session still starting),
// so a supervisor retries it and nothing else: it is sysexits.h's EX_TEMPFAIL.
constexpr int ExitNoDisplay = 75;

// Runs the player with Arguments (the command line after the program name)
// and returns the exit status: 0 or 1 as above. OnStarted, when given, runs
// as playback starts, before the window is shown.
int RunProgram(ui::IPlatform& Platform, const std::vector<std::string>& Arguments,
               const std::function<void()>& OnStarted = {});

extern const char* const ApplicationTitle;
