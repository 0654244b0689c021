// The window system the program runs on: SDL2's video, one window, its
// renderer and the system's message boxes.
#pragma once

#include <memory>

#include "ui/Platform.h"

namespace ui {

// IPlatform over SDL2. One instance at a time: it starts SDL's video (and
// nothing else, so that waiting for events blocks instead of polling) and
// quits SDL when it is destroyed. SDL's default of keeping the screen saver
// off while it runs stays in force.
//
// WaitEvent blocks in the window system while the window exists; without a
// window SDL has nothing to wake it and waits by polling every millisecond.
//
// The renderer is SDL's software renderer, presenting the window's own image
// through the window system's shared memory (XShm on X11), which without a
// GPU is the cheapest way to the screen; the environment variable
// SDL_RENDER_DRIVER chooses another, as SDL lets it (SDL_FRAMEBUFFER_ACCELERATION
// the way the software renderer's image reaches the screen).
class TSdlPlatform : public IPlatform {
 public:
  // Throws std::runtime_error when SDL's video cannot start (no display).
  TSdlPlatform();
  ~TSdlPlatform() override;
  TSdlPlatform(const TSdlPlatform&) = delete;
  TSdlPlatform& operator=(const TSdlPlatform&) = delete;

  IClock& Clock() override;
  TSize ScreenSize() override;

  // Throws std::runtime_error when the window or its renderer cannot be made.
  void CreateWindow(const TWindowParams& Params) override;
  void ShowWindow() override;
  void DestroyWindow() override;
  void SetWindowTitle(const std::string& Title) override;
  void SetCursorVisible(bool Visible) override;

  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) override;
  bool PollEvent(TInputEvent& Event) override;
  void Wake() override;

  // Without a window there is nothing to draw on: the canvas then ignores
  // every call.
  ICanvas& BeginFrame() override;
  void EndFrame() override;

  // Returns at once, drawing nothing, when the system has no way to show a
  // box; the framework has written the message to standard error already.
  void ShowMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) override;

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui
