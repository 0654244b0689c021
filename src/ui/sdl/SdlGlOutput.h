// SPDX-License-Identifier: GPL-2.0-or-later
// The GL path of the SDL backend: the video's own GL context
// (IGlVideoOutput), in which the video source renders each picture into a
// texture, and the main window drawn by SDL's OpenGL renderer, whose context
// shares textures with the video's and draws that texture like any other.
// Private to ui/sdl: the platform makes the output on first need (the media
// device is made, and renders its first picture, before the main window
// exists), hands it to the device through TSdlPlatform::GlVideoOutput() and
// to the canvas, and gives it the main window's renderer once that exists.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "ui/Platform.h"
#include "ui/sdl/SdlCanvas.h"

namespace ui {

struct TGlFunctions;

class TSdlGlOutput : public IGlVideoOutput {
 public:
  // The output: the video context, made on a window of its own that is never
  // shown, and checked before anything is shown: OpenGL 2.1 or later with
  // framebuffer objects, a picture rendered into a texture without a GL
  // error. RequireHardware refuses Mesa's and the other software renderers.
  // Null, with Why, where the path cannot be taken; GlRenderer is the
  // driver's renderer string where one was read.
  static std::unique_ptr<TSdlGlOutput> Make(bool RequireHardware, std::string& Why, std::string& GlRenderer);
  // Whether a GL_RENDERER string names a renderer that runs on the CPU.
  static bool IsSoftwareRenderer(const std::string& GlRenderer);
  // Asks SDL for the GL the path needs (OpenGL 2.1 or later with its
  // compatibility profile, which SDL's renderer asks for itself and would
  // otherwise make the window again for, losing what was said on it;
  // double-buffered; EGL on X11, which hardware decoders' interop needs),
  // before a window is made with SDL_WINDOW_OPENGL.
  static void PrepareWindow();

  // Teardown order: the renderer's part (DetachRenderer), the picture's
  // framebuffer and texture, the video context, its window.
  ~TSdlGlOutput() override;
  TSdlGlOutput(const TSdlGlOutput&) = delete;
  TSdlGlOutput& operator=(const TSdlGlOutput&) = delete;

  // SDL's OpenGL renderer for Window (made after PrepareWindow()), its
  // context sharing textures with the video's, the swap synchronised to the
  // display where the driver allows it; pictures go to its textures from now
  // on. Null, with Why, when it cannot be made or fails to show a picture.
  // The caller owns the renderer and calls DetachRenderer() before
  // destroying it.
  SDL_Renderer* MakeRenderer(SDL_Window* Window, std::string& Why);
  // Releases everything of the renderer's; pictures go to a texture of the
  // video context's own again.
  void DetachRenderer();
  bool SwapSynchronised() const { return FSwapSync; }
  const std::string& GlRenderer() const { return FGlRenderer; }

  bool MakeCurrent() override;
  void DoneCurrent() override;
  void* ProcAddress(const char* Name) const override;
  void* X11Display() const override;
  void* WaylandDisplay() const override;
  bool SoftwareRenderer() const override { return IsSoftwareRenderer(FGlRenderer); }
  int PictureFramebuffer(int Width, int Height) override;
  bool ReadPicture(std::uint8_t* Pixels, int Stride, int Width, int Height) override;

  // For the canvas: the renderer's texture holding the picture when it is
  // Width x Height and was rendered there, else null (a source then renders
  // it again). Valid until the next-but-one size change.
  SDL_Texture* Picture(int Width, int Height) const;

 private:
  TSdlGlOutput();
  // The framebuffer over Texture (GL_TEXTURE_2D) in the video context, which
  // is current; false when it is not complete.
  bool MakeFramebuffer(unsigned Texture);
  void ReleasePicture();

  std::unique_ptr<TGlFunctions> FGl;
  std::unique_ptr<SDL_Window, TSdlDeleter> FHome;  // the video context's window, never shown
  SDL_GLContext FContext = nullptr;                // the video's
  std::string FGlRenderer;
  bool FCurrent = false;
  // The main window's renderer, while attached, and its context.
  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;
  SDL_GLContext FCanvasContext = nullptr;
  bool FSwapSync = false;
  // The picture: Width x Height, in the renderer's texture FPicture while
  // there is a renderer, else in the video context's own texture FOwn; the
  // video context's framebuffer over it.
  TSdlTexturePtr FPicture;
  TSdlTexturePtr FRetired;  // the one before a size change, for a frame still recorded
  unsigned FOwn = 0;
  unsigned FFramebuffer = 0;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace ui
