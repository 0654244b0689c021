// SPDX-License-Identifier: GPL-2.0-or-later
// The window system the program runs on: SDL2's video, the main window and
// the box window, and their events. The drawing is the canvas's
// (ui/sdl/SdlCanvas.h). Includes nothing of SDL, so that the program's entry
// can make the platform without SDL's headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ui/Platform.h"
#include "ui/sdl/DisplayLoss.h"

union SDL_Event;

namespace ui {

// What the event translation carries from one SDL event to the next.
struct TSdlInputState {
  // SDL's modifier bits (SDL_Keymod) as of the newest key event. Events take
  // their modifiers from here rather than from SDL_GetModState(), which is
  // the state after everything queued: a shift may be released before the
  // letter it typed is taken.
  unsigned KeyModifiers = 0;
  // The event type registered for IPlatform::Wake; 0 while there is none.
  std::uint32_t WakeType = 0;
};

// The framework's reading of one SDL event.
struct TSdlTranslation {
  // A text event holds at most this many bytes (SDL_TEXTINPUTEVENT_TEXT_SIZE),
  // so it types at most this many characters.
  static constexpr std::size_t MaxEvents = 32;
  // In order: none for an event the framework has no use for, one KeyPress
  // per character of typed text, one event for anything else.
  std::array<TInputEvent, MaxEvents> Events{};
  std::size_t Count = 0;
  // The renderer lost every texture (SDL_RENDER_DEVICE_RESET); the event is
  // an Expose, and the canvas must upload everything again.
  bool TexturesLost = false;
};

// The one translation from SDL's events to the framework's. Pure: it reads
// Event, reads and updates State, and calls nothing of SDL, so that it runs
// without a display. Mouse buttons other than left, right and middle, keys
// without a control character (their characters come as text), characters
// outside the framework's single-byte set and text typed with Alt (a command
// to the system, unless AltGr makes it) give no event.
TSdlTranslation TranslateSdlEvent(const SDL_Event& Event, TSdlInputState& State);

// Which way the main window's pictures go to the screen.
enum class TVideoOutputChoice {
  Software,  // SDL's software renderer into the window's image
  Auto,      // GL where the driver is a hardware one, else software
  Gl,        // GL wherever a context comes up, a software renderer's too
};

// IPlatform over SDL2. One instance at a time: it starts SDL's video (and
// nothing else, so that waiting for events blocks instead of polling) and
// quits SDL when it is destroyed. The screen is kept on while the main
// window is shown (ui/sdl/ScreenKeeper.h), not while SDL alone runs.
//
// WaitEvent blocks in the window system while the window exists; without a
// window SDL has nothing to wake it and waits by polling every millisecond.
//
// The renderer is SDL's software renderer, presenting the window's own image
// through the window system's shared memory (XShm on X11), which without a
// GPU is the cheapest way to the screen; the environment variable
// SDL_RENDER_DRIVER chooses another, as SDL lets it (SDL_FRAMEBUFFER_ACCELERATION
// the way the software renderer's image reaches the screen).
//
// The GL path (Choice Auto or Gl): the main window is drawn by SDL's OpenGL
// renderer, and the video renders through the window's GL video output
// (GlVideoOutput()) on the graphics card, where the driver is a hardware one
// (Auto) or wherever a GL context comes up (Gl). Where the path cannot be
// taken the window is made again for the software path, before it is shown,
// and one line on standard error says why; with Report, also the path taken
// and why. The box window is always software.
class TSdlPlatform : public IPlatform {
 public:
  // Throws std::runtime_error when SDL's video cannot start (no display, or
  // only a Wayland compositor without a seat, on which SDL cannot run).
  // OnDisplayLost ends the process when the connection to the window system
  // is lost later, in any state (ui/sdl/DisplayLoss.h); null ends it with
  // status 1. Choice: the way pictures go to the screen.
  explicit TSdlPlatform(TDisplayLostHandler OnDisplayLost = nullptr,
                        TVideoOutputChoice Choice = TVideoOutputChoice::Software, bool Report = false);
  ~TSdlPlatform() override;
  TSdlPlatform(const TSdlPlatform&) = delete;
  TSdlPlatform& operator=(const TSdlPlatform&) = delete;

  IClock& Clock() override;
  TSize ScreenSize() override;
  // SDL's display 0, the primary monitor on X11.
  TRect ScreenBounds() override;

  // Throws std::runtime_error when the window or its renderer cannot be made.
  void CreateWindow(const TWindowParams& Params) override;
  void ShowWindow() override;
  void DestroyWindow() override;
  void SetWindowTitle(const std::string& Title) override;
  void SetCursorVisible(bool Visible) override;

  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) override;
  bool PollEvent(TInputEvent& Event) override;
  void Wake() override;

  // The main window's GL video output while the window exists on the GL
  // path; null on the software path.
  IGlVideoOutput* GlVideoOutput();

  // Without a window there is nothing to draw on: the canvas then ignores
  // every call.
  ICanvas& BeginFrame() override;
  void EndFrame() override;

  // The box window is a second SDL window with a renderer and canvas of its
  // own, modal for the main window where there is one. Its events are told
  // apart by SDL's window id.
  void CreateBoxWindow(const TWindowParams& Params) override;
  void DestroyBoxWindow() override;
  ICanvas& BeginBoxFrame() override;
  void EndBoxFrame() override;

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui
