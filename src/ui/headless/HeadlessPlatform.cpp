// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/headless/HeadlessPlatform.h"

#include "ui/Text.h"

namespace ui {

THeadlessPlatform::THeadlessPlatform(TSize Screen) : FScreen(Screen) {}

void THeadlessPlatform::Queue(const TInputEvent& Event) {
  // PollEvent and HasQueuedInput take the same lock, so every touch of FQueue is serialised.
  std::lock_guard<std::mutex> Lock(FQueueLock);
  FQueue.push_back(Event);
}

void THeadlessPlatform::MouseMove(int X, int Y) {
  TInputEvent E;
  E.Kind = TInputKind::MouseMove;
  E.X = X;
  E.Y = Y;
  Queue(E);
}

void THeadlessPlatform::MouseDown(TMouseButton Button, int X, int Y, bool DoubleClick) {
  TInputEvent E;
  E.Kind = TInputKind::MouseDown;
  E.Button = Button;
  E.X = X;
  E.Y = Y;
  E.DoubleClick = DoubleClick;
  Queue(E);
}

void THeadlessPlatform::MouseUp(TMouseButton Button, int X, int Y) {
  TInputEvent E;
  E.Kind = TInputKind::MouseUp;
  E.Button = Button;
  E.X = X;
  E.Y = Y;
  Queue(E);
}

void THeadlessPlatform::KeyPress(char Key) {
  TInputEvent E;
  E.Kind = TInputKind::KeyPress;
  E.Key = Key;
  Queue(E);
}

void THeadlessPlatform::RequestClose() {
  TInputEvent E;
  E.Kind = TInputKind::Close;
  Queue(E);
}

void THeadlessPlatform::ResizeScreen(int Width, int Height) {
  // FScreen changes at once, but FFrame keeps its size until the window is created again; only the
  // Resize event tells the program.
  FScreen = {Width, Height};
  TInputEvent E;
  E.Kind = TInputKind::Resize;
  E.Width = Width;
  E.Height = Height;
  Queue(E);
}

bool THeadlessPlatform::HasQueuedInput() {
  std::lock_guard<std::mutex> Lock(FQueueLock);
  return !FQueue.empty();
}

void THeadlessPlatform::CreateWindow(const TWindowParams& Params) {
  FParams = Params;
  FWindowCreated = true;
  FFrame.Width = Params.Bounds.Width();
  FFrame.Height = Params.Bounds.Height();
  // The frame starts black at the window's client size; creating again discards what was drawn.
  FFrame.Pixels.assign(std::size_t(FFrame.Width) * FFrame.Height, clBlack);
}

void THeadlessPlatform::DestroyWindow() {
  // Params and the last frame stay readable after destruction.
  FWindowCreated = false;
  FWindowShown = false;
}

bool THeadlessPlatform::PollEvent(TInputEvent& Event) {
  std::lock_guard<std::mutex> Lock(FQueueLock);
  if (FQueue.empty()) return false;
  Event = FQueue.front();
  FQueue.pop_front();
  return true;
}

bool THeadlessPlatform::WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) {
  for (;;) {
    // Queued input is taken before the deadline is checked, so an expired deadline gives false
    // only with an empty queue; a negative deadline never expires.
    if (PollEvent(Event)) return true;
    if (DeadlineMs >= 0 && FClock.NowMs() >= DeadlineMs) return false;
    // An OnIdle that returns true goes round again: with deadline 1000500 and the clock at
    // 1000000, one that advances 500 ms makes the next pass return false.
    if (!OnIdle || !OnIdle(DeadlineMs)) {
      // A box that is up is closed first.
      Event = TInputEvent{};
      Event.Kind = TInputKind::Close;
      Event.Box = FBoxShown;
      return true;
    }
  }
}

void THeadlessPlatform::Wake() {
  TInputEvent E;
  E.Kind = TInputKind::Wake;
  Queue(E);
}

bool THeadlessPlatform::AnswerMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) {
  Messages.push_back({Kind, Title, Text});
  // Every box is recorded, whatever its kind, and all get the same answer.
  return AnswerBoxes;
}

void THeadlessPlatform::CreateBoxWindow(const TWindowParams& Params) {
  FBoxParams = Params;
  // Centred on the screen, as the window system's box window is.
  const int W = Params.Bounds.Width(), H = Params.Bounds.Height();
  // With the default 1024x768 screen a 300x200 box gets Left 362, Top 284.
  FBoxParams.Bounds = TRect::FromBounds((FScreen.Width - W) / 2, (FScreen.Height - H) / 2, W, H);
  FBoxShown = true;
  FBoxFrame.Width = W;
  FBoxFrame.Height = H;
  FBoxFrame.Pixels.assign(std::size_t(W) * H, clBlack);
}

ICanvas& THeadlessPlatform::BeginFrame() {
  // The frame is not cleared: drawing lands on what the last frame left, and every canvas call
  // goes to whichever frame was begun last.
  FTarget = &FFrame;
  return *this;
}

ICanvas& THeadlessPlatform::BeginBoxFrame() {
  FTarget = &FBoxFrame;
  return *this;
}

TRect THeadlessPlatform::Visible(const TRect& R, const TRect& Clip) const {
  // Clipped to the target's own bounds as well, so the drawing loops never index outside Pixels; a
  // disjoint result is the empty rect and the loops do not run.
  return R.Intersect(Clip).Intersect(TRect::FromBounds(0, 0, FTarget->Width, FTarget->Height));
}

void THeadlessPlatform::FillRect(const TRect& R, TColor Color, const TRect& Clip) {
  const TRect V = Visible(R, Clip);
  for (int Y = V.Top; Y < V.Bottom; ++Y)
    for (int X = V.Left; X < V.Right; ++X) FTarget->Pixels[std::size_t(Y) * FTarget->Width + X] = Color;
}

// Nearest-neighbour scaling: the bar's pictures are stretched from one
// column, where nearest is exact.
void THeadlessPlatform::DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) {
  if (Bitmap.Empty() || Dest.IsEmpty()) return;
  const TRect V = Visible(Dest, Clip);
  for (int Y = V.Top; Y < V.Bottom; ++Y) {
    // The product is taken in long long so two int sizes multiplied do not overflow; a
    // one-pixel-high bitmap gives SY 0 on every row.
    const int SY = int((long long)(Y - Dest.Top) * Bitmap.Height() / Dest.Height());
    for (int X = V.Left; X < V.Right; ++X) {
      const int SX = int((long long)(X - Dest.Left) * Bitmap.Width() / Dest.Width());
      FTarget->Pixels[std::size_t(Y) * FTarget->Width + X] = Bitmap.Pixel(SX, SY);
    }
  }
}

void THeadlessPlatform::DrawText(const TFont& Font, const std::string& Text, int X0, int Y0, const TRect& Clip) {
  const TTextMask& Mask = RasterizeText(Font, Text);
  const TRect V = Visible(TRect::FromBounds(X0, Y0, Mask.Width, Mask.Height), Clip);
  for (int Y = V.Top; Y < V.Bottom; ++Y) {
    for (int X = V.Left; X < V.Right; ++X) {
      const unsigned A = Mask.Coverage[std::size_t(Y - Y0) * Mask.Width + (X - X0)];
      if (!A) continue;
      TColor& P = FTarget->Pixels[std::size_t(Y) * FTarget->Width + X];
      // Blends each channel by coverage with rounding: A 255 gives Over exactly, and A 128 over
      // black with Over 255 gives (32640 + 127) / 255 = 128.
      auto Mix = [A](unsigned Under, unsigned Over) { return (Over * A + Under * (255 - A) + 127) / 255; };
      P = Rgb(Mix(RedOf(P), RedOf(Font.Color)), Mix(GreenOf(P), GreenOf(Font.Color)),
              Mix(BlueOf(P), BlueOf(Font.Color)));
    }
  }
}

void THeadlessPlatform::DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) {
  const std::uint8_t* Pixels = Source.FramePixels();
  // A source without pixels draws nothing and leaves the target as it was.
  if (!Pixels || Dest.IsEmpty()) return;
  const int W = Source.FrameWidth(), H = Source.FrameHeight(), Stride = Source.FrameStride();
  const TRect V = Visible(Dest, Clip);
  for (int Y = V.Top; Y < V.Bottom; ++Y) {
    const std::uint8_t* Row = Pixels + std::size_t((long long)(Y - Dest.Top) * H / Dest.Height()) * Stride;
    for (int X = V.Left; X < V.Right; ++X) {
      // The source holds 4 bytes a pixel, rows Stride bytes apart, in blue, green, red order; the
      // fourth byte is not read.
      const std::uint8_t* Px = Row + 4 * std::size_t((long long)(X - Dest.Left) * W / Dest.Width());
      FTarget->Pixels[std::size_t(Y) * FTarget->Width + X] = Rgb(Px[2], Px[1], Px[0]);
    }
  }
}

}  // namespace ui
