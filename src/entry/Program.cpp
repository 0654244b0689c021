// SPDX-License-Identifier: GPL-2.0-or-later
#include "entry/Program.h"

#include <cstdio>

#include "media/MediaPlayer.h"
#include "window/Main.h"

const char* const ApplicationTitle = "Corvelle Player";

namespace {
constexpr int MinScreenWidth = 1024;
constexpr int MinScreenHeight = 768;
}  // namespace

int RunProgram(ui::IPlatform& Platform, const std::vector<std::string>& Arguments,
               const std::function<void()>& OnStarted) {
  // Cleared first, so that only the main form's creation below can set it, also when this runs
  // more than once in one process.
  media::PlaybackStarted = false;
  ui::TApplication App(Platform, Arguments);
  App.Initialize();
  // Checked after Initialize, before any form exists: a screen narrower or lower than the minimum
  // gets the message box and status 1, with no window made.
  if (ui::Screen->Width() < MinScreenWidth || ui::Screen->Height() < MinScreenHeight) {
    char Text[256];
    std::snprintf(Text, sizeof Text,
                  "This presentation requires a screen resolution of at least %d x %d.\n\n"
                  "Please increase your screen resolution or run this presentation on another computer.",
                  MinScreenWidth, MinScreenHeight);
    ui::ShowInformation(Text);
    return 1;
  }
  App.SetTitle(ApplicationTitle);
  frmMain = App.CreateForm<TfrmMain>();
  const bool Started = media::PlaybackStarted;
  if (Started) {
    if (OnStarted) OnStarted();
    // The event loop runs only once playback has started; otherwise the status is 1 at once.
    App.Run();
  }
  frmMain = nullptr;
  return Started ? 0 : 1;
}
