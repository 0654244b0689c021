#include "window/Main.h"

#include <sys/stat.h>

using namespace ui;
using namespace media;

TfrmMain* frmMain = nullptr;

namespace {
constexpr int DisplayWidth = 1024;
constexpr int DisplayHeight = 768;
constexpr int BarHeight = 18;
constexpr int TickMs = 100;
constexpr TDateTime HideDelay = 3000 / MsPerDay;
constexpr TDateTime ResumeDelay = 1000 / MsPerDay;
}  // namespace

bool FileExists(const std::string& Name) {
  struct stat Info;
  return !Name.empty() && stat(Name.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
  Name = "frmMain";
  Caption = "CorvellePlayer";
  BorderStyle = TBorderStyle::bsNone;
  WindowState = TWindowState::wsMaximized;
  FormStyle = TFormStyle::fsStayOnTop;
  Color = clBlack;
  KeyPreview = true;
  Font = TFont{"MS Sans Serif", -11, clBlack};
  SetClientSize(686, 538);

  pnlDisplay = new TPanel(this);
  pnlDisplay->Name = "pnlDisplay";
  pnlDisplay->SetParent(this);
  pnlDisplay->SetBounds(0, 0, DisplayWidth, DisplayHeight);

  pnlControls = new TPanel(this);
  pnlControls->Name = "pnlControls";
  pnlControls->SetParent(this);
  pnlControls->SetBounds(40, 400, 600, BarHeight);

  wmvPlayer = new TMediaPlayer(this);
  wmvPlayer->Name = "wmvPlayer";
  wmvPlayer->Visible = false;
  wmvPlayer->AutoRewind = false;
  wmvPlayer->Display = pnlDisplay;

  timMain = new TTimer(this);
  timMain->Name = "timMain";
  timMain->SetInterval(TickMs);
  timMain->SetEnabled(false);

  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnResize = [this](TObject* S) { FormResize(S); };
  OnKeyPress = [this](TObject* S, char& Key) { FormKeyPress(S, Key); };
  timMain->OnTimer = [this](TObject* S) { timMainTimer(S); };
}

void TfrmMain::FormCreate(TObject*) {
  SetTop(0);
  SetLeft(0);
  PrepareControlBar();
  FAutoHide = false;
  FPlayState = psPlaying;
  FResumeState = psPlaying;
  pnlDisplay->SetWidth(DisplayWidth);
  pnlDisplay->SetHeight(DisplayHeight);
  TagButtons();
  const std::vector<std::string>& Arguments = Application->Arguments();
  if (Arguments.empty())
    OpenAndPlay("video.wmv");
  else if (Arguments.size() == 1)
    OpenAndPlay(Arguments[0]);
  ReadTrackLength();
  FHideDelay = HideDelay;
  FResumeDelay = ResumeDelay;
  NoteActivity();
  timMain->SetEnabled(true);
}

void TfrmMain::FormResize(TObject*) {
  pnlDisplay->SetLeft((ClientWidth() - pnlDisplay->Width()) / 2);
  pnlDisplay->SetTop((ClientHeight() - pnlDisplay->Height()) / 2);
  FAutoHide = Screen->Width() == DisplayWidth && Screen->Height() == DisplayHeight;
  LayoutControlBar();
}

void TfrmMain::FormKeyPress(TObject*, char& Key) {
  if (Key == 27) Close();
}

void TfrmMain::NoteActivity() { FLastActivity = Now(); }

void TfrmMain::OpenAndPlay(const std::string& Name) {
  if (!FileExists(Name)) {
    ShowInformation("Unable to find \"" + Name + "\".");
    return;
  }
  try {
    wmvPlayer->FileName = Name;
    wmvPlayer->Open();
    wmvPlayer->Play();
    PlaybackStarted = true;
  } catch (...) {
    PlaybackStarted = false;
    ShowInformation("Unable to play \"" + Name + "\".");
  }
}

// Minutes are whole minutes, not wrapped at the hour: a 75-minute video reads
// 75:05, not 15:05.
void TfrmMain::ReadTrackLength() {
  FLenSeconds = (wmvPlayer->TrackLength(0) / 1000) % 60;
  FLenMinutes = wmvPlayer->TrackLength(0) / 1000 / 60;
}

void TfrmMain::PrepareControlBar() { pnlControls->DoubleBuffered = true; }

void TfrmMain::TagButtons() {}

void TfrmMain::LayoutControlBar() {
  pnlControls->SetBounds(0, ClientHeight() - pnlControls->Height(), ClientWidth(), pnlControls->Height());
}

void TfrmMain::timMainTimer(TObject*) {}
