// SPDX-License-Identifier: GPL-2.0-or-later
// The window-system interface the framework runs on.
//
// An abstract interface so that it can be mocked out: the SDL backend
// (ui/sdl) drives a real window; the headless backend (ui/headless) scripts
// the screen, the input and the clock for tests. Nothing outside those two
// folders knows which window system is underneath.
//
// Threads: every call is made on the user-interface thread, except Wake(),
// which any thread may call at any time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/Clock.h"
#include "ui/Types.h"

namespace ui {

// Memory a canvas lends a video source to render its pictures straight
// into: the window's own image, where a picture would otherwise be copied
// to. Rows Stride bytes apart, Width x Height pixels, bgr0. The canvas takes
// the loan back by setting Pixels to null, after which the memory may be
// gone; the source looks before every use.
struct TFrameTarget {
  std::uint8_t* Pixels = nullptr;
  int Stride = 0;
  int Width = 0;
  int Height = 0;
};

class IGlVideoOutput;

// A source of video frames shown inside a panel. Frames are 32-bit pixels,
// bytes blue, green, red, unused ("bgr0"), of the size last asked for with
// SetOutputSize, which the source letterboxes as it sees fit.
class IVideoSource {
 public:
  virtual ~IVideoSource() = default;
  virtual void SetOutputSize(int Width, int Height) = 0;
  // Whether there is a picture to show: FramePixels() would not be null.
  virtual bool HasFrame() const = 0;
  // The newest complete frame, or null while there is none. Valid until the
  // next call into the source. Asking for it ends a loan (LendTarget).
  virtual const std::uint8_t* FramePixels() = 0;
  virtual int FrameWidth() const = 0;
  virtual int FrameHeight() const = 0;
  virtual int FrameStride() const = 0;
  // Changes whenever a new picture is rendered, into FramePixels() or into
  // a lent target.
  virtual std::uint64_t FrameSerial() const = 0;

  // Renders every picture from now on into Target while it is lent and of
  // the output size, instead of the source's own buffer, and the current
  // picture into it at once; null ends a loan. The source keeps its share of
  // Target exactly as long as it renders there, so the lender can tell by
  // the share count whether the loan is still taken. False from a source
  // that renders only into its own buffer (the default): the canvas copies
  // from FramePixels() then.
  virtual bool LendTarget(std::shared_ptr<const TFrameTarget> Target) {
    (void)Target;
    return false;
  }
  // Renders the current picture into the lent target again, after something
  // else was drawn over it there.
  virtual void RenderAgain() {}

  // The GL output the source renders its pictures through, or null (the
  // default). The canvas that owns that output draws the output's picture
  // and asks the source for no pixels; any other canvas uses FramePixels().
  virtual const IGlVideoOutput* GlOutput() const { return nullptr; }
};

// A window's GL video output: a GL context of the video source's own, beside
// the one the canvas draws the window with, and the picture the source
// renders there and the canvas shows. The two contexts share their textures
// and nothing else, so that neither sees the other's state: the canvas's
// drawing layer caches what it last set, and the video renderer (the
// engine's OpenGL render API) leaves viewport, scissor, blend function and
// clear colour as it likes and expects defaults elsewhere.
//
// Threads and GL state: every call is made on the user-interface thread. The
// canvas's context is current on that thread except between MakeCurrent()
// and DoneCurrent(), where the video's is; the source makes its GL calls
// (the engine's render context's creation, rendering and freeing) only in
// there, and leaves the video context's state at GL's defaults apart from
// what the engine's render API excludes. DoneCurrent() makes what was drawn
// complete for the canvas (a fence the canvas's context waits for) before the
// canvas's context is current again.
//
// Lifetime: the output is the window's; every source that renders through it
// is gone before the window is (the window's components go first).
class IGlVideoOutput {
 public:
  virtual ~IGlVideoOutput() = default;
  // Makes the video context current; false when it cannot be, and then
  // nothing is current that the source may use.
  virtual bool MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
  // GL's functions by name, for the video context (and any other context of
  // the window's GL).
  virtual void* ProcAddress(const char* Name) const = 0;
  // The window system's connection, which hardware decoders' interop with
  // GL needs: an X11 Display* or a Wayland wl_display*, the other null.
  virtual void* X11Display() const = 0;
  virtual void* WaylandDisplay() const = 0;
  // Whether the driver renders on the CPU (Mesa's llvmpipe, say), where the
  // path was forced.
  virtual bool SoftwareRenderer() const = 0;
  // With the video context current: the framebuffer object that holds the
  // picture, Width x Height, colour-renderable, rows top first as the
  // canvas shows them (so a renderer that draws the GL way up flips its
  // picture); made again when the size changes. -1 when there is none.
  virtual int PictureFramebuffer(int Width, int Height) = 0;
  // With the video context current: copies the picture into Pixels, bgr0
  // rows Stride bytes apart, top first, for a canvas that cannot show it
  // itself. False when there is no picture of Width x Height.
  virtual bool ReadPicture(std::uint8_t* Pixels, int Stride, int Width, int Height) = 0;
};

// Draws one frame. Rectangles are in window client pixels; nothing is drawn
// outside Clip.
class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual void FillRect(const TRect& R, TColor Color, const TRect& Clip) = 0;
  // Draws Bitmap scaled to Dest (1:1 when Dest has the bitmap's size).
  virtual void DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) = 0;
  // Draws Text with its top-left corner at (X, Y), without background.
  virtual void DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) = 0;
  virtual void DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) = 0;
};

enum class TInputKind {
  MouseMove,  // X, Y
  MouseDown,  // Button, X, Y, DoubleClick
  MouseUp,    // Button, X, Y
  KeyPress,   // Key: the character of the key (27 for Esc)
  Close,      // the system's command to close the window (or the box window)
  Resize,     // Width, Height: the window's new client size
  Expose,     // the window's content was lost and must be drawn again
  Wake,       // Wake() was called
};

struct TInputEvent {
  TInputKind Kind = TInputKind::Wake;
  int X = 0;  // window client pixels
  int Y = 0;
  TMouseButton Button = TMouseButton::mbLeft;
  bool DoubleClick = false;
  char Key = 0;
  unsigned Modifiers = 0;  // TShiftState ssShift, ssAlt, ssCtrl
  int Width = 0;
  int Height = 0;
  // Input, a close or an expose of the box window rather than the main one.
  bool Box = false;
};

enum class TMessageKind { Information, Error };

struct TWindowParams {
  std::string Title;
  TRect Bounds;  // screen pixels
  bool Borderless = true;
  bool StayOnTop = true;
  TBitmapPtr Icon;       // 32 x 32, may be null
  TBitmapPtr SmallIcon;  // 16 x 16, may be null
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  virtual IClock& Clock() = 0;

  // The whole primary screen in pixels, not the part left free by task bars.
  virtual TSize ScreenSize() = 0;
  // Where the primary screen lies among all monitors: its top-left need not
  // be the origin. Its size is ScreenSize().
  virtual TRect ScreenBounds() {
    const TSize Size = ScreenSize();
    return TRect::FromBounds(0, 0, Size.Width, Size.Height);
  }

  // Creates the one window, hidden, with the client size of Params.Bounds.
  // Later changes of its client size come as Resize events.
  virtual void CreateWindow(const TWindowParams& Params) = 0;
  virtual void ShowWindow() = 0;
  virtual void DestroyWindow() = 0;
  virtual void SetWindowTitle(const std::string& Title) = 0;
  virtual void SetCursorVisible(bool Visible) = 0;

  // Takes the next event. Blocks until one arrives, Wake() is called or the
  // clock reaches DeadlineMs (no deadline when negative). Returns false when
  // it returns without an event.
  virtual bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) = 0;
  // Takes the next event without waiting.
  virtual bool PollEvent(TInputEvent& Event) = 0;
  // Makes a waiting or the next WaitEvent return a Wake event. Thread-safe.
  virtual void Wake() = 0;

  // One frame: everything drawn between the two calls is shown at once.
  virtual ICanvas& BeginFrame() = 0;
  virtual void EndFrame() = 0;

  // Message boxes. The framework draws its boxes itself, in the box window
  // below. A platform that answers boxes on its own, such as a test's that
  // records them, does it here and returns true; the framework then shows
  // nothing. The window system's platform answers none.
  virtual bool AnswerMessageBox(TMessageKind, const std::string& /*Title*/, const std::string& /*Text*/) {
    return false;
  }

  // The box window: one at a time, besides the main window, for a modal box.
  // It has a caption bar with Params.Title and the client size of
  // Params.Bounds, lies centred on the primary screen above every other
  // window (the main window's own, where there is one), is shown at once and
  // takes the keyboard. Its input, close and expose events come from
  // WaitEvent and PollEvent with Box set; the main window's events go on
  // coming, for the framework to hold back while the box is up. Throws
  // std::runtime_error when it cannot be made.
  virtual void CreateBoxWindow(const TWindowParams& Params) = 0;
  virtual void DestroyBoxWindow() = 0;
  // One frame of the box window, as BeginFrame and EndFrame for the main one.
  virtual ICanvas& BeginBoxFrame() = 0;
  virtual void EndBoxFrame() = 0;
};

}  // namespace ui
