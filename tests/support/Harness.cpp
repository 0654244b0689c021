// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Harness.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "entry/Program.h"
#include "media/MediaPlayer.h"

namespace test {

TWorkFolder::TWorkFolder() {
  // A working-directory path longer than this buffer makes the constructor throw.
  char Previous[4096];
  if (!getcwd(Previous, sizeof Previous)) throw std::runtime_error("getcwd");
  FPrevious = Previous;
  std::string Template = (std::filesystem::temp_directory_path() / "corvelle-work-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so Template then holds the created folder's path.
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp");
  FPath = Template;
  if (chdir(FPath.c_str()) != 0) throw std::runtime_error("chdir");
  // Created by relative name inside the new folder, so tests can pass bare names such as the
  // default "clip.wmv".
  Touch("video.wmv");
  Touch("clip.wmv");
  mkdir("folder.wmv", 0755);
}

TWorkFolder::~TWorkFolder() {
  // Leaves the folder before removing it; a failure is only reported because the destructor must
  // not throw.
  if (chdir(FPrevious.c_str()) != 0) std::perror("chdir");
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

void TWorkFolder::Touch(const std::string& Name) {
  if (FILE* F = std::fopen((FPath + "/" + Name).c_str(), "w")) std::fclose(F);
}

TPlayerHarness::TPlayerHarness(ui::TSize Screen) : Platform(Screen) {
  // The factory goes in before any form exists, so the player only ever gets fakes; Wake posts a
  // platform wake-up so a pending SeekFast picture gets pumped.
  Media.Install(Platform.Clock());
  Media.Wake = [this] { Platform.Wake(); };
  media::PlaybackStarted = false;
}

TPlayerHarness::~TPlayerHarness() {
  // The application goes first, while Platform and Media still exist; then the global form pointer
  // is cleared and the factory that refers to Media removed.
  FApp.reset();
  frmMain = nullptr;
  media::SetMediaDeviceFactory(nullptr);
}

TfrmMain& TPlayerHarness::Start(std::vector<std::string> Arguments) {
  FApp = std::make_unique<ui::TApplication>(Platform, std::move(Arguments));
  FApp->Initialize();
  FApp->SetTitle(ApplicationTitle);
  FForm = FApp->CreateForm<TfrmMain>();
  frmMain = FForm;
  return *FForm;
}

void TPlayerHarness::Advance(std::int64_t Ms) {
  ui::TManualClock& Clock = Platform.ManualClock();
  // Example: clock 1000, Ms 500, timers due at 1200 and 1400: stops at 1200, 1400, then 1500,
  // processing at each.
  const std::int64_t End = Clock.NowMs() + Ms;
  Process();
  for (;;) {
    const std::int64_t Next = FApp->NextTimerDeadline();
    // A negative deadline means no timer is pending.
    if (Next < 0 || Next > End) break;
    Clock.AdvanceTo(Next);
    Process();
  }
  Clock.AdvanceTo(End);
  Process();
}

std::int64_t TPlayerHarness::NextTick() {
  const std::int64_t Next = FApp->NextTimerDeadline();
  Platform.ManualClock().AdvanceTo(Next);
  Process();
  return Next;
}

void TPlayerHarness::ShowWindow() {
  // The form's handle is made first, so the platform has a window to show and invalidate.
  FForm->HandleNeeded();
  Platform.ShowWindow();
  FApp->InvalidateWindow();
  Process();
}

}  // namespace test
