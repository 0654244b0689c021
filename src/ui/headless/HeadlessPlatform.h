// SPDX-License-Identifier: GPL-2.0-or-later
// A window system that exists only in memory, for tests.
//
// The screen size is whatever the test sets; input is what the test queues;
// the clock moves only when the test advances it; every message box is
// recorded and answered at once; each frame is composed in software into an
// RGB image the test can read back.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/Platform.h"
#include "ui/headless/ManualClock.h"

namespace ui {

struct TMessageRecord {
  TMessageKind Kind;
  std::string Title;
  std::string Text;
  bool operator==(const TMessageRecord& O) const { return Kind == O.Kind && Title == O.Title && Text == O.Text; }
};

// A composed frame: 0x00RRGGBB pixels, row by row.
struct TFrame {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;
  TColor Pixel(int X, int Y) const { return Pixels[std::size_t(Y) * Width + X]; }
};

class THeadlessPlatform : public IPlatform, private ICanvas {
 public:
  explicit THeadlessPlatform(TSize Screen = {1024, 768});

  TManualClock& ManualClock() { return FClock; }
  void SetScreenSize(TSize Size) { FScreen = Size; }
  // Where the primary screen lies among the monitors; the origin unless set.
  void SetScreenOrigin(TPoint Origin) { FScreenOrigin = Origin; }

  // Input, in window client pixels, taken in the order queued.
  void Queue(const TInputEvent& Event);
  void MouseMove(int X, int Y);
  void MouseDown(TMouseButton Button, int X, int Y, bool DoubleClick = false);
  void MouseUp(TMouseButton Button, int X, int Y);
  void KeyPress(char Key);
  void RequestClose();
  // The screen and the window take a new size, as when the display changes.
  void ResizeScreen(int Width, int Height);
  bool HasQueuedInput();

  // Called when WaitEvent finds nothing queued and its deadline not reached:
  // it may queue input or move the clock. Without it, or when it returns
  // false, WaitEvent reports a Close (of the box window while one is up), so
  // an event loop in a test always ends.
  std::function<bool(std::int64_t DeadlineMs)> OnIdle;

  std::vector<TMessageRecord> Messages;
  // False: the framework shows its own box in the box window, whose input
  // the test queues with Box set (from OnIdle) and whose frame it reads.
  bool AnswerBoxes = true;
  bool BoxWindowShown() const { return FBoxShown; }
  const TWindowParams& BoxParams() const { return FBoxParams; }
  const TFrame& BoxFrame() const { return FBoxFrame; }
  bool WindowCreated() const { return FWindowCreated; }
  bool WindowShown() const { return FWindowShown; }
  const TWindowParams& WindowParams() const { return FParams; }
  const std::string& WindowTitle() const { return FParams.Title; }
  bool CursorVisible() const { return FCursorVisible; }
  const TFrame& Frame() const { return FFrame; }
  int FramesPresented() const { return FFramesPresented; }

  // IPlatform
  IClock& Clock() override { return FClock; }
  TSize ScreenSize() override { return FScreen; }
  TRect ScreenBounds() override {
    return TRect::FromBounds(FScreenOrigin.X, FScreenOrigin.Y, FScreen.Width, FScreen.Height);
  }
  void CreateWindow(const TWindowParams& Params) override;
  void ShowWindow() override { FWindowShown = true; }
  void DestroyWindow() override;
  void SetWindowTitle(const std::string& Title) override { FParams.Title = Title; }
  void SetCursorVisible(bool Visible) override { FCursorVisible = Visible; }
  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) override;
  bool PollEvent(TInputEvent& Event) override;
  void Wake() override;
  ICanvas& BeginFrame() override;
  void EndFrame() override { ++FFramesPresented; }
  bool AnswerMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) override;
  void CreateBoxWindow(const TWindowParams& Params) override;
  void DestroyBoxWindow() override { FBoxShown = false; }
  ICanvas& BeginBoxFrame() override;
  void EndBoxFrame() override {}

 private:
  // ICanvas
  void FillRect(const TRect& R, TColor Color, const TRect& Clip) override;
  void DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) override;
  void DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) override;
  void DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) override;
  TRect Visible(const TRect& R, const TRect& Clip) const;

  TManualClock FClock;
  TSize FScreen;
  TPoint FScreenOrigin{0, 0};
  std::mutex FQueueLock;
  std::deque<TInputEvent> FQueue;
  bool FWindowCreated = false;
  bool FWindowShown = false;
  bool FCursorVisible = true;
  TWindowParams FParams;
  TFrame FFrame;
  int FFramesPresented = 0;
  bool FBoxShown = false;
  TWindowParams FBoxParams;
  TFrame FBoxFrame;
  // The frame the canvas draws on: the window's or the box's.
  TFrame* FTarget = &FFrame;
};

}  // namespace ui
