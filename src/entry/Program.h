// The program from start to end, on whichever window system and media engine
// the caller set up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Platform.h"

// Runs the player with Arguments (the command line after the program name)
// and returns the exit status: 0 when the user closed the window, 1 when
// playback never started. OnStarted, when given, runs as playback starts,
// before the window is shown.
int RunProgram(ui::IPlatform& Platform, const std::vector<std::string>& Arguments,
               const std::function<void()>& OnStarted = {});

extern const char* const ApplicationTitle;
