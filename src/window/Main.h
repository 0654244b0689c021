// SPDX-License-Identifier: GPL-2.0-or-later
// The player window: the display panel the video is drawn into, the control
// bar, the player state every handler shares, and all the handlers.
#pragma once

#include <cstdint>
#include <string>

#include "media/MediaPlayer.h"
#include "ui/Clock.h"
#include "ui/Forms.h"

enum TPlayState : std::uint8_t { psPaused = 0, psPlaying = 1, psSeeking = 2, psEnded = 3 };

class TfrmMain : public ui::TForm {
 public:
  explicit TfrmMain(ui::TComponent* Owner);

  // Components in creation order: later ones lie above earlier ones.
  ui::TPanel* pnlDisplay;
  ui::TPanel* pnlControls;
  ui::TImage* imgBackground;
  ui::TImage* imgPlay_Normal;
  ui::TImage* imgPlay_Prelight;
  ui::TImage* imgPause_Prelight;
  ui::TImage* imgExit_Prelight;
  ui::TImage* imgSliderBackground;
  ui::TImage* imgExit_Normal;
  ui::TImage* imgPause_Normal;
  ui::TImage* imgSlider;
  ui::TLabel* lblTrackLength;
  media::TMediaPlayer* wmvPlayer;
  ui::TTimer* timMain;

  void FormCreate(ui::TObject* Sender);
  void FormResize(ui::TObject* Sender);
  void FormKeyPress(ui::TObject* Sender, char& Key);
  void imgButtonDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void imgButtonMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void imgSliderBackgroundMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void imgSliderMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void timMainTimer(ui::TObject* Sender);

 private:
  friend class TfrmMainTestAccess;

  void CreateControlBar();
  void PrepareControlBar();
  void TagButtons();
  void LayoutControlBar();
  void OpenAndPlay(const std::string& Name);
  void ReadTrackLength();
  void NoteActivity();
  void SetPlayState(TPlayState State);
  void ShowPlayButton();
  void UpdateTrackPosition();
  void ShowTimeText();
  void SetControlsVisible(bool Visible);
  void UpdatePointer();
  // Whether more than Span has passed since Moment, counted in whole
  // milliseconds as the clock gives them.
  bool SpanExceeded(ui::TDateTime Moment, ui::TDateTime Span) const;

  TPlayState FPlayState = psPaused;
  TPlayState FResumeState = psPaused;
  bool FAutoHide = false;
  std::int32_t FPosMinutes = 0;
  std::int32_t FPosSeconds = 0;
  std::int32_t FLenMinutes = 0;
  std::int32_t FLenSeconds = 0;
  std::int32_t FLastMouseX = 0;
  std::int32_t FLastMouseY = 0;
  ui::TDateTime FLastActivity = 0;
  ui::TDateTime FLastSeekMove = 0;
  ui::TDateTime FHideDelay = 0;
  ui::TDateTime FResumeDelay = 0;
  std::int32_t FSliderRange = 0;
  // Counts seek movements, so that a movement overtaken by a newer one while
  // events were processed can tell, and drop its stale seek.
  std::uint64_t FSeekMoves = 0;
};

// The one player window, once created.
extern TfrmMain* frmMain;

// Whether Name names an entry that exists and is not a directory, taken
// literally (no wildcards), relative to the current directory unless absolute.
bool FileExists(const std::string& Name);

// The readout's text: minutes and seconds of the position over those of the
// length, each at least two digits.
std::string TimeText(int PosMinutes, int PosSeconds, int LenMinutes, int LenSeconds);
