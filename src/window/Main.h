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

  // Components, bottom to top.
  ui::TPanel* pnlDisplay;
  ui::TPanel* pnlControls;
  media::TMediaPlayer* wmvPlayer;
  ui::TTimer* timMain;

  void FormCreate(ui::TObject* Sender);
  void FormResize(ui::TObject* Sender);
  void FormKeyPress(ui::TObject* Sender, char& Key);
  void timMainTimer(ui::TObject* Sender);

 private:
  friend class TfrmMainTestAccess;

  void OpenAndPlay(const std::string& Name);
  void ReadTrackLength();
  void NoteActivity();
  void PrepareControlBar();
  void TagButtons();
  void LayoutControlBar();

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
};

// The one player window, once created.
extern TfrmMain* frmMain;

// Whether Name names an entry that exists and is not a directory, taken
// literally (no wildcards), relative to the current directory unless absolute.
bool FileExists(const std::string& Name);
