// SPDX-License-Identifier: GPL-2.0-or-later
// The player on the headless window system with a fake media engine: a
// temporary working folder with a few media files, and helpers to let time
// pass on the injected clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/FakeMediaDevice.h"
#include "ui/Forms.h"
#include "ui/headless/HeadlessPlatform.h"
#include "window/Main.h"

class TfrmMainTestAccess {
 public:
  explicit TfrmMainTestAccess(TfrmMain& Form) : F(Form) {}
  TPlayState& PlayState() { return F.FPlayState; }
  TPlayState& ResumeState() { return F.FResumeState; }
  bool& AutoHide() { return F.FAutoHide; }
  std::int32_t& LenMinutes() { return F.FLenMinutes; }
  std::int32_t& LenSeconds() { return F.FLenSeconds; }
  std::int32_t& PosMinutes() { return F.FPosMinutes; }
  std::int32_t& PosSeconds() { return F.FPosSeconds; }
  std::int32_t& SliderRange() { return F.FSliderRange; }
  std::int32_t& LastMouseX() { return F.FLastMouseX; }
  std::int32_t& LastMouseY() { return F.FLastMouseY; }
  ui::TDateTime& LastActivity() { return F.FLastActivity; }
  ui::TDateTime& LastSeekMove() { return F.FLastSeekMove; }
  void ReadTrackLength() { F.ReadTrackLength(); }
  void UpdateTrackPosition() { F.UpdateTrackPosition(); }

 private:
  TfrmMain& F;
};

namespace test {

// A fresh temporary folder made the working directory for the object's life,
// holding "video.wmv", "clip.wmv" and a folder "folder.wmv". The fake engine
// does not read the files; they only have to exist.
class TWorkFolder {
 public:
  TWorkFolder();
  ~TWorkFolder();
  const std::string& Path() const { return FPath; }
  // Creates an empty file of that name in the folder.
  void Touch(const std::string& Name);

 private:
  std::string FPath;
  std::string FPrevious;
};

class TPlayerHarness {
 public:
  explicit TPlayerHarness(ui::TSize Screen = {1024, 768});
  ~TPlayerHarness();

  ui::THeadlessPlatform Platform;
  TFakeMedia Media;
  TWorkFolder Folder;

  // Starts the player as the program entry does, up to the event loop: the
  // application titled, the window created (it opens and plays the media).
  TfrmMain& Start(std::vector<std::string> Arguments = {"clip.wmv"});
  TfrmMain& Form() { return *FForm; }
  TfrmMainTestAccess State() { return TfrmMainTestAccess(*FForm); }
  ui::TApplication& App() { return *FApp; }

  // Dispatches what is queued, due timers and a repaint.
  void Process() { FApp->ProcessMessages(); }
  // Moves the clock forward by Ms, stopping at every timer deadline on the
  // way to let it fire.
  void Advance(std::int64_t Ms);
  // Moves the clock to the next timer deadline and lets it fire; returns the
  // time of that tick.
  std::int64_t NextTick();
  // Shows the window as the event loop would, and paints it.
  void ShowWindow();

 private:
  std::unique_ptr<ui::TApplication> FApp;
  TfrmMain* FForm = nullptr;
};

}  // namespace test

namespace test {

// Where things are on the bar, in window pixels, for a client width W and
// height H: the vertical middle of the bar and the places' centres.
struct TBarPoints {
  int W, H;
  int Y() const { return H - 9; }
  int PlayX() const { return 14; }
  int ExitX() const { return W - 18; }
  int TrackX(int Offset) const { return 32 + Offset; }  // Offset from the track's left edge
  int ReadoutX() const { return W - 60; }
};

}  // namespace test
