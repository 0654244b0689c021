// SPDX-License-Identifier: GPL-2.0-or-later
#include "window/Main.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "assets/BarImages.h"

using namespace ui;
using namespace media;

TfrmMain* frmMain = nullptr;

namespace {
// The display panel has this fixed size; FormResize centres it in the client area, and the bar
// hides by itself only when the screen is exactly this size.
constexpr int DisplayWidth = 1024;
constexpr int DisplayHeight = 768;
// The hide and resume delays are checked once per tick, so each can take effect up to one tick
// after it has run out.
constexpr int TickMs = 100;
// TDateTime counts in days, so each delay is held as a fraction of a day; SpanExceeded multiplies
// by MsPerDay to compare them in milliseconds again.
constexpr TDateTime HideDelay = 3000 / MsPerDay;
constexpr TDateTime ResumeDelay = 1000 / MsPerDay;
// Each button's normal and highlighted images carry the same tag (see TagButtons), so a click on
// either one does the same thing in imgButtonDown.
constexpr int TagPlayPause = 1;
constexpr int TagExit = 2;
}  // namespace

bool FileExists(const std::string& Name) {
  struct stat Info;
  return !Name.empty() && stat(Name.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

// The precision in %.02d pads each number to at least two digits: (5, 3, 75, 5) gives "05:03 /
// 75:05". Four ints need at most 50 characters with the separators, so 64 bytes never truncate.
std::string TimeText(int PosMinutes, int PosSeconds, int LenMinutes, int LenSeconds) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.02d:%.02d / %.02d:%.02d", PosMinutes, PosSeconds, LenMinutes, LenSeconds);
  return Text;
}

// Components are created in stacking order, and the handlers are wired last. The form's mouse-move
// handler is shared with pnlDisplay, so pointer movement over the video also counts as activity
// and can bring back a hidden bar.
TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
  Name = "frmMain";
  Caption = "CorvellePlayer";
  BorderStyle = TBorderStyle::bsNone;
  WindowState = TWindowState::wsMaximized;
  FormStyle = TFormStyle::fsStayOnTop;
  Color = clBlack;
  KeyPreview = true;
  Font = TFont{"MS Sans Serif", -11, clBlack};
  Icon = assets::Icon(32);
  SmallIcon = assets::Icon(16);
  SetClientSize(686, 538);

  pnlDisplay = new TPanel(this);
  pnlDisplay->Name = "pnlDisplay";
  pnlDisplay->SetParent(this);
  pnlDisplay->SetBounds(0, 0, DisplayWidth, DisplayHeight);

  pnlControls = new TPanel(this);
  pnlControls->Name = "pnlControls";
  pnlControls->SetParent(this);
  pnlControls->SetBounds(40, 400, 600, assets::BarHeight);
  CreateControlBar();

  wmvPlayer = new TMediaPlayer(this);
  wmvPlayer->Name = "wmvPlayer";
  wmvPlayer->Visible = false;
  // With rewinding off, the position stays at the length at the end, which is what the end check
  // in timMainTimer and the rewind in imgButtonDown compare against.
  wmvPlayer->AutoRewind = false;
  wmvPlayer->Display = pnlDisplay;

  timMain = new TTimer(this);
  timMain->Name = "timMain";
  timMain->SetInterval(TickMs);
  // The timer stays off until FormCreate has set up the state and opened the media.
  timMain->SetEnabled(false);

  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnResize = [this](TObject* S) { FormResize(S); };
  OnKeyPress = [this](TObject* S, char& Key) { FormKeyPress(S, Key); };
  OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { imgButtonMouseMove(S, Sh, X, Y); };
  pnlDisplay->OnMouseMove = OnMouseMove;
  timMain->OnTimer = [this](TObject* S) { timMainTimer(S); };
}

// The bar's items in their stacking order, bottom first, laid out for a bar
// 600 pixels wide; the anchors carry them to the real width.
void TfrmMain::CreateControlBar() {
  using assets::TGlyph;
  const TMouseMoveEvent ButtonMove = [this](TObject* S, TShiftState Sh, int X, int Y) {
    imgButtonMouseMove(S, Sh, X, Y);
  };
  const TMouseEvent ButtonDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    imgButtonDown(S, B, Sh, X, Y);
  };
  const TMouseMoveEvent SliderMove = [this](TObject* S, TShiftState Sh, int X, int Y) {
    imgSliderMouseMove(S, Sh, X, Y);
  };
  // Every bar image is parented to pnlControls at top 0 and spans the bar's full height; only its
  // left edge, width and anchors differ.
  auto MakeImage = [this](const char* Name, int L, int W, unsigned Anchors, TBitmapPtr Picture) {
    TImage* I = new TImage(this);
    I->Name = Name;
    I->SetParent(pnlControls);
    I->SetBounds(L, 0, W, assets::BarHeight);
    I->SetAnchors(Anchors);
    I->SetPicture(std::move(Picture));
    return I;
  };
  auto MakeButton = [&](const char* Name, int L, unsigned Anchors, TGlyph Glyph, bool Highlighted) {
    TImage* I = MakeImage(Name, L, assets::ButtonWidth, Anchors, assets::Button(Glyph, Highlighted));
    I->OnMouseMove = ButtonMove;
    I->OnMouseDown = ButtonDown;
    return I;
  };
  const unsigned LeftTop = akLeft | akTop, TopRight = akTop | akRight;

  // With this creation order, imgPause_Normal lies above both play images and imgExit_Normal above
  // imgExit_Prelight, so the bar starts with the pause button showing. ShowPlayButton and the
  // mouse-move handler restack the images from then on.
  imgBackground = MakeImage("imgBackground", 0, 600, LeftTop, assets::BarBackgroundColumn());
  // The one-pixel-wide background column is stretched across the whole bar.
  imgBackground->SetAlign(TAlign::alTop);
  imgBackground->Stretch = true;
  imgBackground->OnMouseMove = ButtonMove;
  imgPlay_Normal = MakeButton("imgPlay_Normal", 4, LeftTop, TGlyph::Play, false);
  imgPlay_Prelight = MakeButton("imgPlay_Prelight", 4, LeftTop, TGlyph::Play, true);
  imgPause_Prelight = MakeButton("imgPause_Prelight", 4, LeftTop, TGlyph::Pause, true);
  imgExit_Prelight = MakeButton("imgExit_Prelight", 572, TopRight, TGlyph::Exit, true);
  // The track is anchored on both sides, so it takes up whatever width the bar gains beyond 600.
  // LayoutControlBar measures the slider range from its width.
  imgSliderBackground = MakeImage("imgSliderBackground", 32, 461, LeftTop | akRight, assets::TrackColumn());
  imgSliderBackground->Stretch = true;
  imgSliderBackground->OnMouseMove = SliderMove;
  imgSliderBackground->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    imgSliderBackgroundMouseDown(S, B, Sh, X, Y);
  };
  imgExit_Normal = MakeButton("imgExit_Normal", 572, TopRight, TGlyph::Exit, false);
  imgPause_Normal = MakeButton("imgPause_Normal", 4, LeftTop, TGlyph::Pause, false);
  // The thumb is anchored only on the left; UpdateTrackPosition and imgSliderMouseMove place it by
  // its Left, relative to the track's Left.
  imgSlider = MakeImage("imgSlider", 32, assets::ThumbWidth, LeftTop, assets::Thumb());
  imgSlider->OnMouseMove = SliderMove;

  lblTrackLength = new TLabel(this);
  lblTrackLength->Name = "lblTrackLength";
  lblTrackLength->SetParent(pnlControls);
  lblTrackLength->SetBounds(499, 1, 71, 15);
  lblTrackLength->SetAnchors(TopRight);
  lblTrackLength->Alignment = TAlignment::taRightJustify;
  lblTrackLength->Transparent = true;
  lblTrackLength->SetFont(TFont{"Arial", -12, clWhite});
  lblTrackLength->SetCaption("00:00 / 00:00");
  lblTrackLength->OnMouseMove = ButtonMove;
}

void TfrmMain::FormCreate(TObject*) {
  SetTop(0);
  SetLeft(0);
  PrepareControlBar();
  FAutoHide = false;
  // Playing is assumed before the media is opened, even if opening fails. With two or more
  // arguments, nothing is opened.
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
  // The length is read once, after opening, and is used by every later readout.
  ReadTrackLength();
  FHideDelay = HideDelay;
  FResumeDelay = ResumeDelay;
  // This starts the hide countdown at the moment the window is ready.
  NoteActivity();
  timMain->SetEnabled(true);
}

void TfrmMain::FormResize(TObject*) {
  // For example, a 1280 x 1024 client area puts the panel at 128, 128. A client area smaller than
  // the panel gives negative offsets, cropping the panel equally on each side.
  pnlDisplay->SetLeft((ClientWidth() - pnlDisplay->Width()) / 2);
  pnlDisplay->SetTop((ClientHeight() - pnlDisplay->Height()) / 2);
  FAutoHide = Screen->Width() == DisplayWidth && Screen->Height() == DisplayHeight;
  // The bar is laid out before the pointer is updated, because FAutoHide may just have changed.
  LayoutControlBar();
  UpdatePointer();
}

void TfrmMain::FormKeyPress(TObject*, char& Key) {
  // 27 is Esc. KeyPreview lets the form see the key whichever control has focus.
  if (Key == 27) Close();
}

void TfrmMain::NoteActivity() {
  FLastActivity = Now();
}

bool TfrmMain::SpanExceeded(TDateTime Moment, TDateTime Span) const {
  // Both sides are rounded to whole milliseconds first. A gap that computes as 3000.0000001 ms
  // rounds to 3000, so it does not count as exceeding a 3000 ms delay.
  return std::llround((Now() - Moment) * MsPerDay) > std::llround(Span * MsPerDay);
}

// ---- Control bar

// The whole window is composed into one frame before it is shown, so the
// bar's restacking never flickers; the flag records that the bar relies on it.
void TfrmMain::PrepareControlBar() {
  pnlControls->DoubleBuffered = true;
}

void TfrmMain::TagButtons() {
  for (TImage* I : {imgPlay_Normal, imgPlay_Prelight, imgPause_Normal, imgPause_Prelight}) I->Tag = TagPlayPause;
  for (TImage* I : {imgExit_Normal, imgExit_Prelight}) I->Tag = TagExit;
}

void TfrmMain::LayoutControlBar() {
  // The bar is placed along the client area's bottom edge at its own height. The range is measured
  // after the anchors have resized the track: for example, a track 885 wide and a thumb 7 wide
  // give 878.
  pnlControls->SetBounds(0, ClientHeight() - pnlControls->Height(), ClientWidth(), pnlControls->Height());
  FSliderRange = imgSliderBackground->Width() - imgSlider->Width();
}

// The pointer hides with the bar where the bar hides by itself, and shows
// with it; where the bar never hides, the pointer never does either.
void TfrmMain::SetControlsVisible(bool Visible) {
  pnlControls->SetVisible(Visible);
  UpdatePointer();
}

void TfrmMain::UpdatePointer() {
  // The pointer is hidden only while auto-hide is on and the bar is hidden.
  Screen->SetCursorVisible(!FAutoHide || pnlControls->Visible());
}

// ---- Media

void TfrmMain::OpenAndPlay(const std::string& Name) {
  // A missing file is reported without touching the player, and PlaybackStarted is left as it was.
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
  // TrackLength(0) is in milliseconds and is truncated to whole seconds: 4505999 ms gives 4505 s,
  // which is 75 minutes and 5 seconds.
  FLenSeconds = (wmvPlayer->TrackLength(0) / 1000) % 60;
  FLenMinutes = wmvPlayer->TrackLength(0) / 1000 / 60;
}

// ---- Play button and pointer feedback

void TfrmMain::SetPlayState(TPlayState State) {
  // Only paused and playing drive the player. Any other state just redraws the button, and the
  // button then follows the player's actual mode.
  switch (State) {
    case psPaused:
      FPlayState = psPaused;
      wmvPlayer->Pause();
      break;
    case psPlaying:
      FPlayState = psPlaying;
      wmvPlayer->Play();
      break;
    default:
      break;
  }
  ShowPlayButton();
}

void TfrmMain::ShowPlayButton() {
  // While seeking, the player's mode says nothing about what follows, so the button shows the
  // state playback will return to: pause when it will resume playing.
  if (FPlayState == psSeeking) {
    if (FResumeState == psPaused)
      imgPlay_Normal->BringToFront();
    else if (FResumeState == psPlaying)
      imgPause_Normal->BringToFront();
  } else {
    switch (wmvPlayer->Mode()) {
      case mpStopped:
      case mpPaused:
        imgPlay_Normal->BringToFront();
        break;
      case mpPlaying:
        imgPause_Normal->BringToFront();
        break;
      default:
        break;
    }
  }
  // Bringing the normal exit image forward also drops any exit highlight, so every call ends with
  // no button highlighted.
  imgExit_Normal->BringToFront();
}

void TfrmMain::imgButtonDown(TObject* Sender, TMouseButton, TShiftState, int, int) {
  const TComponent* Image = dynamic_cast<TComponent*>(Sender);
  if (!Image) return;
  switch (Image->Tag) {
    case TagPlayPause:
      if (wmvPlayer->Mode() == mpPlaying) {
        SetPlayState(psPaused);
      } else if (wmvPlayer->Mode() == mpPaused || wmvPlayer->Mode() == mpStopped) {
        // At the end the position is pinned at the length, so playing again starts over from the
        // beginning. In any other mode a click does nothing.
        if (wmvPlayer->TrackLength(0) == wmvPlayer->Position()) wmvPlayer->SetPosition(0);
        SetPlayState(psPlaying);
      }
      break;
    case TagExit:
      Close();
      break;
    default:
      break;
  }
}

void TfrmMain::imgButtonMouseMove(TObject* Sender, TShiftState, int X, int Y) {
  TControl* Control = dynamic_cast<TControl*>(Sender);
  if (!Control) return;
  // Screen coordinates give the same point for an unmoved pointer, whichever control reports it
  // after the images are restacked.
  const TPoint P = Control->ClientToScreen({X, Y});
  // A movement event without movement is no activity.
  if (P.X == FLastMouseX && P.Y == FLastMouseY) return;
  FLastMouseX = P.X;
  FLastMouseY = P.Y;
  NoteActivity();
  // A hovered button's highlighted image is raised. Any other sender, such as the background,
  // label, form or display, restores the normal images.
  if (Sender == imgPause_Normal || Sender == imgPause_Prelight)
    imgPause_Prelight->BringToFront();
  else if (Sender == imgPlay_Normal || Sender == imgPlay_Prelight)
    imgPlay_Prelight->BringToFront();
  else if (Sender == imgExit_Normal || Sender == imgExit_Prelight)
    imgExit_Prelight->BringToFront();
  else
    ShowPlayButton();
  // This is the only place a hidden bar comes back on pointer movement; slider movement alone does
  // not reshow it.
  if (FAutoHide && !pnlControls->Visible()) SetControlsVisible(true);
}

// ---- Time readout and seek slider

void TfrmMain::ShowTimeText() {
  lblTrackLength->SetCaption(TimeText(FPosMinutes, FPosSeconds, FLenMinutes, FLenSeconds));
}

void TfrmMain::UpdateTrackPosition() {
  FPosSeconds = (wmvPlayer->Position() / 1000) % 60;
  FPosMinutes = wmvPlayer->Position() / 1000 / 60;
  ShowTimeText();
  const int TrackLeft = imgSliderBackground->Left();
  if (wmvPlayer->Position() == 0) {
    imgSlider->SetLeft(TrackLeft);
    return;
  }
  const std::int32_t Length = wmvPlayer->TrackLength(0);
  const std::int32_t Position = wmvPlayer->Position();
  // A device that reports a position without a length has no ratio to show.
  if (Length <= 0) {
    imgSlider->SetLeft(TrackLeft);
    return;
  }
  // For example, position 1500 of 3000 with a range of 878 gives an offset of 439.0, so the thumb
  // sits 439 pixels from the track's left edge.
  const long double Offset = (static_cast<long double>(Position) / Length) * FSliderRange;
  // Round to nearest, ties to even (the default rounding mode).
  imgSlider->SetLeft(TrackLeft + int(std::llrint(Offset)));
}

void TfrmMain::imgSliderBackgroundMouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int X, int Y) {
  // Only a left-button press seeks, and it jumps the thumb through the same path as a drag.
  if (Shift.Has(TShiftState::ssLeft)) imgSliderMouseMove(Sender, Shift, X, Y);
}

void TfrmMain::imgSliderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  // Movement counts as activity even without a button held, but it seeks only while the left
  // button is down.
  NoteActivity();
  if (!Shift.Has(TShiftState::ssLeft)) return;
  FLastSeekMove = Now();
  // The resume state is taken only from paused or playing. Repeated moves keep the state captured
  // before seeking, and a seek after the end keeps the paused state the end set.
  if (FPlayState == psPaused || FPlayState == psPlaying) FResumeState = FPlayState;
  FPlayState = psSeeking;
  TPoint P{X, Y};
  // Points reported by the thumb are moved into track coordinates, so P.X is always measured from
  // the track's left edge and places the thumb's left edge.
  if (Sender == imgSlider) P = imgSliderBackground->ScreenToClient(imgSlider->ClientToScreen(P));
  const int TrackLeft = imgSliderBackground->Left();
  // The counter moves on before ProcessMessages, which may run newer movements inside this one.
  const std::uint64_t ThisMove = ++FSeekMoves;
  std::int32_t Target;
  if (P.X < 0) {
    imgSlider->SetLeft(TrackLeft);
    // The thumb is repainted before the seek, which can be slow.
    Application->ProcessMessages();
    Target = 0;
  } else if (P.X > FSliderRange) {
    imgSlider->SetLeft(TrackLeft + FSliderRange);
    Application->ProcessMessages();
    // Dragging to the far right stops one millisecond short of the length, so the timer's end
    // check is not triggered by a seek.
    Target = wmvPlayer->TrackLength(0) - 1;
  } else {
    imgSlider->SetLeft(TrackLeft + P.X);
    Application->ProcessMessages();
    const long double Ratio = FSliderRange > 0 ? static_cast<long double>(P.X) / FSliderRange : 0.0L;
    // For example, P.X 439 of 878 on a 3000 ms track gives 1500; fractions are truncated toward
    // zero.
    Target = std::int32_t(std::trunc(wmvPlayer->TrackLength(0) * Ratio));
  }
  // A newer movement ran to completion while events were processed: its seek
  // and readout are the current ones; this one's are stale.
  if (ThisMove != FSeekMoves) return;
  // The quick seek keeps the picture up with the pointer on media with far
  // apart key frames; the exact picture follows by itself once the pointer
  // rests, and playback resumes from exactly the target.
  wmvPlayer->SetPositionFast(Target);
  // The readout shows where the player actually landed, which may differ from Target.
  FPosSeconds = (wmvPlayer->Position() / 1000) % 60;
  FPosMinutes = wmvPlayer->Position() / 1000 / 60;
  ShowTimeText();
}

// ---- Periodic tick

void TfrmMain::timMainTimer(TObject*) {
  // Hide the bar after a while without pointer activity, except at the end.
  if (FAutoHide && SpanExceeded(FLastActivity, FHideDelay)) {
    // Together the branches hide the bar in every state but psEnded. At psEnded it hides only
    // while the player reports playing.
    if (FPlayState != psSeeking && wmvPlayer->Mode() == mpPlaying)
      SetControlsVisible(false);
    else if (FPlayState != psEnded)
      SetControlsVisible(false);
  }
  // Resume a seek begun while playing once the pointer has rested.
  if (FPlayState == psSeeking && FResumeState == psPlaying && SpanExceeded(FLastSeekMove, FResumeDelay)) {
    FResumeState = psPlaying;
    FPlayState = psPlaying;
    wmvPlayer->Play();
    ShowPlayButton();
  }
  // Follow playback.
  if (wmvPlayer->Mode() == mpPlaying) UpdateTrackPosition();
  // The end of the media.
  const std::int32_t Length = wmvPlayer->TrackLength(0);
  const std::int32_t Position = wmvPlayer->Position();
  // The psEnded guard makes this run once for each arrival at the end. The paused resume state
  // keeps a later seek from starting playback again.
  if (Length == Position && FPlayState != psEnded) {
    FResumeState = psPaused;
    FPlayState = psEnded;
    ShowPlayButton();
    if (FAutoHide) SetControlsVisible(true);
    // Pinning the position at exactly the length keeps imgButtonDown's rewind check true. The
    // ratio of 1 then puts the thumb at the far right of the track.
    wmvPlayer->SetPosition(Length);
    UpdateTrackPosition();
  }
}
