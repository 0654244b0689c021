// SPDX-License-Identifier: GPL-2.0-or-later
// The window, the application object that runs it, the screen and the
// message boxes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Platform.h"

namespace ui {

enum class TBorderStyle { bsNone, bsSizeable };
enum class TWindowState { wsNormal, wsMaximized };
enum class TFormStyle { fsNormal, fsStayOnTop };

// The one top-level window. Its bounds are in screen pixels and its client
// area starts at its top-left (it has no border). The system window behind it
// is made on first need (HandleNeeded), at the size the window state gives,
// and shown only by the application's event loop.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  std::string Caption;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  TWindowState WindowState = TWindowState::wsNormal;
  TFormStyle FormStyle = TFormStyle::fsNormal;
  TColor Color = clBtnFace;
  // Every key press goes to OnKeyPress first, whichever control has focus.
  bool KeyPreview = false;
  TFont Font;
  // The window's icon, large (32 x 32) and small (16 x 16).
  TBitmapPtr Icon;
  TBitmapPtr SmallIcon;
  void SetClientSize(int Width, int Height) { SetBounds(Left(), Top(), Width, Height); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnResize;
  TKeyPressEvent OnKeyPress;

  // Makes the system window if there is none yet. A maximised window takes
  // the whole primary screen; the resize this causes runs OnResize.
  void HandleNeeded();
  bool HandleAllocated() const { return FHandle; }
  // Ends the event loop when this is the main window.
  void Close();

  // For the application.
  void DoCreate();
  void WindowResized(int ClientWidth, int ClientHeight);
  void KeyPressed(char Key);

 protected:
  void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) override;
  void Resized() override;

 private:
  bool FHandle = false;
};

class TApplication;
extern TApplication* Application;

// The application object. One exists at a time; constructing it makes it the
// global Application, and it owns the windows created through it.
class TApplication : public TComponent {
 public:
  TApplication(IPlatform& Platform, std::vector<std::string> Arguments);
  ~TApplication() override;

  IPlatform& Platform() { return FPlatform; }
  IClock& Clock() { return FPlatform.Clock(); }
  // Command-line arguments after the program name.
  const std::vector<std::string>& Arguments() const { return FArguments; }

  void Initialize();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Title);

  // Creates a window of class T owned by the application; the first becomes
  // the main window. Runs its OnCreate; a failure escaping OnCreate is shown by
  // HandleException and does not escape here.
  template <class T>
  T* CreateForm() {
    T* Form = new T(this);
    if (!FMainForm) FMainForm = Form;
    Form->DoCreate();
    return Form;
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main window, then dispatches events until it is closed.
  void Run();
  // Dispatches every event that is already waiting, timers that are due and a
  // repaint, then returns. Handlers may call it again from inside.
  void ProcessMessages();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // The framework's default handling of a failure: an error box with the
  // application title as caption and the text with a full stop appended.
  void HandleException(const std::exception& E);

  // Called for every Wake event (a media engine has news); returns an id for
  // RemoveWakeHandler.
  int AddWakeHandler(std::function<void()> Handler);
  void RemoveWakeHandler(int Id);

  // Keeps an event of the main window, or a wake, that came while a modal
  // box was up, for the event loop to dispatch once the box is answered.
  void DeferEvent(const TInputEvent& Event);

  // When the next enabled timer is due; negative when none is.
  std::int64_t NextTimerDeadline() const;

  // For the framework.
  void RegisterTimer(TTimer* Timer);
  void UnregisterTimer(TTimer* Timer);
  void InvalidateWindow() { FNeedsPaint = true; }
  void ControlDestroyed(TControl* Control);

 private:
  void Dispatch(const TInputEvent& Event);
  void DispatchUnguarded(const TInputEvent& Event);
  void DispatchPointer(const TInputEvent& Event);
  void FireDueTimers();
  void PaintIfNeeded();
  void HandleWake();
  bool TakeDeferred(TInputEvent& Event);
  TShiftState CurrentShift(unsigned Modifiers) const;

  IPlatform& FPlatform;
  std::vector<std::string> FArguments;
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FNeedsPaint = true;
  std::vector<TTimer*> FTimers;
  std::map<int, std::function<void()>> FWakeHandlers;
  int FNextWakeId = 1;
  unsigned FButtonsHeld = 0;  // TShiftState ssLeft, ssRight, ssMiddle
  TControl* FCapture = nullptr;
  std::deque<TInputEvent> FDeferred;
};

// The primary screen.
class TScreen {
 public:
  int Width() const;
  int Height() const;
  // Shows or hides the pointer while it is over the application's window.
  void SetCursorVisible(bool Visible);
};
extern TScreen* Screen;

// The information box: titled "Information", with the information icon and an
// "OK" button. Every box also goes to standard error as one line; a line
// that cannot be written (standard error closed, full, a pipe nobody reads)
// is dropped.
void ShowInformation(const std::string& Text);
// The error box: the stop icon and an "OK" button.
void ShowErrorBox(const std::string& Caption, const std::string& Text);

// Writes Text to standard error as one line of the program's, its line
// breaks folded.
void LogMessage(const std::string& Text);

// Asks the program to end as when its main window is closed: a box that is
// up is closed, no further box shows (its line still goes to standard
// error), and the event loop ends. Thread-safe, not async-signal-safe; it
// wakes Platform's event wait when Platform is not null. There is no way back.
void RequestQuit(IPlatform* Platform);
bool QuitRequested();

}  // namespace ui
