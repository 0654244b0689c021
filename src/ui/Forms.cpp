// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Forms.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "ui/Dialogs.h"

namespace ui {

TApplication* Application = nullptr;

namespace {
TScreen TheScreen;

// One line for standard error: the box's text with its line breaks folded.
std::string OneLine(const std::string& Text) {
  std::string Line;
  bool PendingSpace = false;
  for (char C : Text) {
    if (C == '\n' || C == '\r') {
      PendingSpace = !Line.empty();
      continue;
    }
    if (PendingSpace) Line += ' ';
    PendingSpace = false;
    Line += C;
  }
  return Line;
}

}  // namespace

// One write of the whole line where it fits the pipe, so that lines of
// several processes do not mix; what cannot be written is dropped.
void LogMessage(const std::string& Text) {
  const std::string Line = "CorvellePlayer: " + OneLine(Text) + "\n";
  std::size_t Done = 0;
  while (Done < Line.size()) {
    const ssize_t N = write(STDERR_FILENO, Line.data() + Done, Line.size() - Done);
    if (N > 0)
      Done += std::size_t(N);
    else if (N < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

namespace {

std::atomic<bool> Quitting{false};

void ShowBox(TMessageKind Kind, const std::string& Title, const std::string& Text) {
  LogMessage(Text);
  if (Quitting) return;
  IPlatform& Platform = Application->Platform();
  if (Platform.AnswerMessageBox(Kind, Title, Text)) return;
  TMessageForm Box(Kind, Title, Text);
  try {
    Box.ShowModal(Platform);
  } catch (const std::exception&) {
    // No window for the box: the line on standard error is all there is.
  }
}

}  // namespace

void RequestQuit(IPlatform* Platform) {
  Quitting = true;
  if (Platform) Platform->Wake();
}

bool QuitRequested() {
  return Quitting;
}

TScreen* Screen = &TheScreen;

int TScreen::Width() const {
  return Application->Platform().ScreenSize().Width;
}
int TScreen::Height() const {
  return Application->Platform().ScreenSize().Height;
}
void TScreen::SetCursorVisible(bool Visible) {
  Application->Platform().SetCursorVisible(Visible);
}

void ShowInformation(const std::string& Text) {
  ShowBox(TMessageKind::Information, "Information", Text);
}

void ShowErrorBox(const std::string& Caption, const std::string& Text) {
  ShowBox(TMessageKind::Error, Caption, Text);
}

// ---- TForm

TForm::TForm(TComponent* Owner) : TControl(Owner) {}

TForm::~TForm() {
  // The components go while the window they lie in is still whole.
  DestroyComponents();
  if (FHandle && Application) Application->Platform().DestroyWindow();
}

void TForm::HandleNeeded() {
  if (FHandle) return;
  IPlatform& Platform = Application->Platform();
  TRect Bounds = BoundsRect();
  // Maximised, the window covers the primary screen, wherever that lies
  // among the monitors.
  if (WindowState == TWindowState::wsMaximized) Bounds = Platform.ScreenBounds();
  TWindowParams Params;
  Params.Title = Application->Title().empty() ? Caption : Application->Title();
  Params.Bounds = Bounds;
  Params.Borderless = BorderStyle == TBorderStyle::bsNone;
  Params.StayOnTop = FormStyle == TFormStyle::fsStayOnTop;
  Params.Icon = Icon;
  Params.SmallIcon = SmallIcon;
  Platform.CreateWindow(Params);
  SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  FHandle = true;
  // The window has taken its real size: always one resize, also when the
  // size happens to be the one it had.
  if (OnResize) OnResize(this);
}

void TForm::Close() {
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::DoCreate() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (const std::exception& E) {
    Application->HandleException(E);
  }
}

void TForm::WindowResized(int ClientWidth, int ClientHeight) {
  SetBounds(Left(), Top(), ClientWidth, ClientHeight);
}

void TForm::Resized() {
  if (FHandle && OnResize) OnResize(this);
}

void TForm::KeyPressed(char Key) {
  if (KeyPreview && OnKeyPress) OnKeyPress(this, Key);
}

void TForm::Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) {
  Canvas.FillRect(Rect, Color, Clip);
}

// ---- TApplication

TApplication::TApplication(IPlatform& Platform, std::vector<std::string> Arguments)
    : TComponent(nullptr), FPlatform(Platform), FArguments(std::move(Arguments)) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetTitle(const std::string& Title) {
  FTitle = Title;
  if (FMainForm && FMainForm->HandleAllocated()) FPlatform.SetWindowTitle(Title);
}

void TApplication::Run() {
  if (!FMainForm || FTerminated) return;
  FMainForm->HandleNeeded();
  FPlatform.ShowWindow();
  FNeedsPaint = true;
  PaintIfNeeded();
  while (!FTerminated) {
    if (Quitting) {
      FMainForm->Close();
      break;
    }
    TInputEvent Event;
    if (TakeDeferred(Event) || FPlatform.WaitEvent(NextTimerDeadline(), Event)) Dispatch(Event);
    if (FTerminated) break;
    ProcessMessages();
  }
}

void TApplication::ProcessMessages() {
  TInputEvent Event;
  while (!FTerminated && (TakeDeferred(Event) || FPlatform.PollEvent(Event))) Dispatch(Event);
  if (FTerminated) return;
  FireDueTimers();
  PaintIfNeeded();
}

void TApplication::HandleException(const std::exception& E) {
  std::string Text = E.what();
  if (Text.empty() || Text.back() != '.') Text += '.';
  ShowErrorBox(FTitle, Text);
}

int TApplication::AddWakeHandler(std::function<void()> Handler) {
  const int Id = FNextWakeId++;
  FWakeHandlers[Id] = std::move(Handler);
  return Id;
}

void TApplication::RemoveWakeHandler(int Id) {
  FWakeHandlers.erase(Id);
}

void TApplication::DeferEvent(const TInputEvent& Event) {
  // Wakes fold into one: each only says that there is news.
  if (Event.Kind == TInputKind::Wake)
    for (const TInputEvent& Held : FDeferred)
      if (Held.Kind == TInputKind::Wake) return;
  FDeferred.push_back(Event);
}

bool TApplication::TakeDeferred(TInputEvent& Event) {
  if (FDeferred.empty()) return false;
  Event = FDeferred.front();
  FDeferred.pop_front();
  return true;
}

void TApplication::RegisterTimer(TTimer* Timer) {
  FTimers.push_back(Timer);
}

void TApplication::UnregisterTimer(TTimer* Timer) {
  FTimers.erase(std::remove(FTimers.begin(), FTimers.end(), Timer), FTimers.end());
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (FCapture == Control) FCapture = nullptr;
  if (FMainForm == Control) FMainForm = nullptr;
}

std::int64_t TApplication::NextTimerDeadline() const {
  std::int64_t Next = -1;
  for (const TTimer* Timer : FTimers) {
    const std::int64_t D = Timer->Deadline();
    if (D >= 0 && (Next < 0 || D < Next)) Next = D;
  }
  return Next;
}

void TApplication::FireDueTimers() {
  const std::int64_t NowMs = Clock().NowMs();
  // A handler may free or disable timers, or run this again from inside.
  const std::vector<TTimer*> Snapshot = FTimers;
  for (TTimer* Timer : Snapshot) {
    if (FTerminated) return;
    if (std::find(FTimers.begin(), FTimers.end(), Timer) == FTimers.end()) continue;
    const std::int64_t D = Timer->Deadline();
    if (D < 0 || D > NowMs) continue;
    try {
      Timer->Fire(NowMs);
    } catch (const std::exception& E) {
      HandleException(E);
    }
  }
}

void TApplication::PaintIfNeeded() {
  if (!FNeedsPaint || !FMainForm || !FMainForm->HandleAllocated()) return;
  FNeedsPaint = false;
  ICanvas& Canvas = FPlatform.BeginFrame();
  const TRect Clip = TRect::FromBounds(0, 0, FMainForm->Width(), FMainForm->Height());
  FMainForm->PaintTree(Canvas, {0, 0}, Clip);
  FPlatform.EndFrame();
}

void TApplication::HandleWake() {
  std::vector<std::function<void()>> Handlers;
  for (auto& Entry : FWakeHandlers) Handlers.push_back(Entry.second);
  for (auto& Handler : Handlers) Handler();
}

TShiftState TApplication::CurrentShift(unsigned Modifiers) const {
  return {FButtonsHeld | Modifiers};
}

namespace {
unsigned ButtonBit(TMouseButton Button) {
  switch (Button) {
    case TMouseButton::mbLeft:
      return TShiftState::ssLeft;
    case TMouseButton::mbRight:
      return TShiftState::ssRight;
    case TMouseButton::mbMiddle:
      return TShiftState::ssMiddle;
  }
  return 0;
}
}  // namespace

// A failure escaping a handler goes to the default handling and the loop goes
// on, as the framework promises; it never ends the program.
void TApplication::Dispatch(const TInputEvent& Event) {
  try {
    DispatchUnguarded(Event);
  } catch (const std::exception& E) {
    HandleException(E);
  }
}

void TApplication::DispatchUnguarded(const TInputEvent& Event) {
  // A late event of a box that is gone.
  if (Event.Box) return;
  switch (Event.Kind) {
    case TInputKind::MouseMove:
    case TInputKind::MouseDown:
    case TInputKind::MouseUp:
      DispatchPointer(Event);
      break;
    case TInputKind::KeyPress:
      if (FMainForm) FMainForm->KeyPressed(Event.Key);
      break;
    case TInputKind::Close:
      if (FMainForm) FMainForm->Close();
      break;
    case TInputKind::Resize:
      if (FMainForm) FMainForm->WindowResized(Event.Width, Event.Height);
      break;
    case TInputKind::Expose:
      FNeedsPaint = true;
      break;
    case TInputKind::Wake:
      if (Quitting && FMainForm) {
        FMainForm->Close();
        break;
      }
      HandleWake();
      break;
  }
}

// The pointer's events go to the topmost visible control under it, or, from a
// left press to its release, to the control the press went to, with
// coordinates relative to that control even outside it.
void TApplication::DispatchPointer(const TInputEvent& Event) {
  if (!FMainForm) return;
  const TPoint Screen = FMainForm->ClientToScreen({Event.X, Event.Y});
  TControl* Target = FCapture ? FCapture : FMainForm->ControlAtPos({Event.X, Event.Y});
  if (!Target) return;
  const TPoint Local = Target->ScreenToClient(Screen);
  switch (Event.Kind) {
    case TInputKind::MouseMove:
      if (Target->OnMouseMove) Target->OnMouseMove(Target, CurrentShift(Event.Modifiers), Local.X, Local.Y);
      break;
    case TInputKind::MouseDown: {
      FButtonsHeld |= ButtonBit(Event.Button);
      if (Event.Button == TMouseButton::mbLeft) FCapture = Target;
      TShiftState Shift = CurrentShift(Event.Modifiers);
      if (Event.DoubleClick) Shift.Bits |= TShiftState::ssDouble;
      if (Target->OnMouseDown) Target->OnMouseDown(Target, Event.Button, Shift, Local.X, Local.Y);
      break;
    }
    case TInputKind::MouseUp:
      FButtonsHeld &= ~ButtonBit(Event.Button);
      if (Event.Button == TMouseButton::mbLeft) FCapture = nullptr;
      if (Target->OnMouseUp) Target->OnMouseUp(Target, Event.Button, CurrentShift(Event.Modifiers), Local.X, Local.Y);
      break;
    default:
      break;
  }
}

}  // namespace ui
