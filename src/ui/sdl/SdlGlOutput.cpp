// SPDX-License-Identifier: GPL-2.0-or-later
// The GL path. Two contexts on the one window, sharing textures: SDL's
// OpenGL renderer's, which draws the frame (the bar's images and text, the
// fills, the picture's texture) and caches the GL state it set; and the
// video's, in which the source's renderer draws each picture into a
// framebuffer object over the picture's texture. Neither context's state is
// touched by the other's user, so neither has to save or restore anything.
// GL functions are looked up through SDL (the driver's library is SDL's to
// load), never linked.
#include "ui/sdl/SdlGlOutput.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ui {

// GL's functions, looked up (GL 1.1's by their declarations' types: they
// have no pointer types of their own).
struct TGlFunctions {
  decltype(&::glGetString) GetString = nullptr;
  decltype(&::glGetError) GetError = nullptr;
  decltype(&::glGetIntegerv) GetIntegerv = nullptr;
  decltype(&::glFlush) Flush = nullptr;
  decltype(&::glFinish) Finish = nullptr;
  decltype(&::glPixelStorei) PixelStorei = nullptr;
  decltype(&::glReadPixels) ReadPixels = nullptr;
  decltype(&::glGenTextures) GenTextures = nullptr;
  decltype(&::glDeleteTextures) DeleteTextures = nullptr;
  decltype(&::glBindTexture) BindTexture = nullptr;
  decltype(&::glTexImage2D) TexImage2D = nullptr;
  decltype(&::glTexParameteri) TexParameteri = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  // GL 3.2 or ARB_sync; without them DoneCurrent finishes instead.
  PFNGLFENCESYNCPROC FenceSync = nullptr;
  PFNGLWAITSYNCPROC WaitSync = nullptr;
  PFNGLDELETESYNCPROC DeleteSync = nullptr;

  template <typename T>
  static void Load(T& Function, const char* Name) {
    Function = reinterpret_cast<T>(SDL_GL_GetProcAddress(Name));
  }
  // False when a function the path cannot do without is missing.
  bool LoadAll() {
    Load(GetString, "glGetString");
    Load(GetError, "glGetError");
    Load(GetIntegerv, "glGetIntegerv");
    Load(Flush, "glFlush");
    Load(Finish, "glFinish");
    Load(PixelStorei, "glPixelStorei");
    Load(ReadPixels, "glReadPixels");
    Load(GenTextures, "glGenTextures");
    Load(DeleteTextures, "glDeleteTextures");
    Load(BindTexture, "glBindTexture");
    Load(TexImage2D, "glTexImage2D");
    Load(TexParameteri, "glTexParameteri");
    Load(GenFramebuffers, "glGenFramebuffers");
    Load(DeleteFramebuffers, "glDeleteFramebuffers");
    Load(BindFramebuffer, "glBindFramebuffer");
    Load(FramebufferTexture2D, "glFramebufferTexture2D");
    Load(CheckFramebufferStatus, "glCheckFramebufferStatus");
    Load(FenceSync, "glFenceSync");
    Load(WaitSync, "glWaitSync");
    Load(DeleteSync, "glDeleteSync");
    if (!FenceSync || !WaitSync || !DeleteSync) FenceSync = nullptr;
    return GetString && GetError && GetIntegerv && Flush && Finish && PixelStorei && ReadPixels && GenTextures &&
           DeleteTextures && BindTexture && TexImage2D && TexParameteri && GenFramebuffers && DeleteFramebuffers &&
           BindFramebuffer && FramebufferTexture2D && CheckFramebufferStatus;
  }
};

namespace {

// The renderer's context and window attributes: what SDL's OpenGL renderer
// asks for itself (it would otherwise make the window again, losing what was
// said on it), double-buffered.
constexpr int KMajor = 2;
constexpr int KMinor = 1;

std::string GlString(const TGlFunctions& Gl, GLenum Name) {
  const auto* Text = reinterpret_cast<const char*>(Gl.GetString(Name));
  return Text ? Text : "";
}

// The version's major and minor number from GL_VERSION ("4.6 (Compatibility
// Profile) Mesa 23.1", "2.1 NVIDIA 470.1"); 0.0 when unreadable.
std::pair<int, int> GlVersion(const std::string& Version) {
  int Major = 0, Minor = 0;
  if (std::sscanf(Version.c_str(), "%d.%d", &Major, &Minor) != 2) return {0, 0};
  return {Major, Minor};
}

}  // namespace

bool TSdlGlOutput::IsSoftwareRenderer(const std::string& GlRenderer) {
  std::string Name = GlRenderer;
  std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  // Mesa's (llvmpipe, softpipe, the old swrast and its "Software
  // Rasterizer"; lavapipe under zink), Google's SwiftShader, Windows' basic
  // render driver under WSL, Apple's.
  for (const char* Software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader",
                               "basic render driver", "software renderer"})
    if (Name.find(Software) != std::string::npos) return true;
  return false;
}

void TSdlGlOutput::PrepareWindow() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, KMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, KMinor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A hint of normal priority: the environment variable of the same name
  // still chooses GLX.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
}

TSdlGlOutput::TSdlGlOutput() : FGl(std::make_unique<TGlFunctions>()) {}

std::unique_ptr<TSdlGlOutput> TSdlGlOutput::Make(bool RequireHardware, std::string& Why, std::string& GlRenderer) {
  std::unique_ptr<TSdlGlOutput> Output(new TSdlGlOutput());
  // The program writes no files: the drivers' caches of compiled shaders
  // (Mesa's under ~/.cache, NVIDIA's under ~/.nv) stay off, read by the
  // drivers as they load. A setting of the user's own stands.
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  ::setenv("__GL_SHADER_DISK_CACHE", "0", 0);
  PrepareWindow();
  Output->FHome.reset(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS));
  if (Output->FHome) Output->FContext = SDL_GL_CreateContext(Output->FHome.get());
  if (!Output->FContext) {
    Why = std::string("no OpenGL context could be made (") + SDL_GetError() + ")";
    return nullptr;
  }
  Output->FCurrent = true;
  TGlFunctions& Gl = *Output->FGl;
  if (!Gl.LoadAll()) {
    Why = "the OpenGL driver lacks framebuffer objects";
    return nullptr;
  }
  GlRenderer = Output->FGlRenderer = GlString(Gl, GL_RENDERER);
  const std::string Version = GlString(Gl, GL_VERSION);
  const auto [Major, Minor] = GlVersion(Version);
  if (Major < KMajor || (Major == KMajor && Minor < KMinor)) {
    Why = "OpenGL " + Version + " is older than 2.1";
    return nullptr;
  }
  if (RequireHardware && IsSoftwareRenderer(GlRenderer)) {
    Why = GlRenderer + " is a software renderer";
    return nullptr;
  }
  // A first picture's framebuffer, made and dropped: the path works end to
  // end before it is chosen.
  const bool Works = Output->PictureFramebuffer(16, 16) >= 0 && Gl.GetError() == GL_NO_ERROR;
  Output->ReleasePicture();
  Output->DoneCurrent();
  if (!Works) {
    Why = "OpenGL failed to render into a texture";
    return nullptr;
  }
  return Output;
}

TSdlGlOutput::~TSdlGlOutput() {
  DetachRenderer();
  if (FContext && MakeCurrent()) ReleasePicture();
  if (FContext) SDL_GL_DeleteContext(FContext);
  FCurrent = false;
}

SDL_Renderer* TSdlGlOutput::MakeRenderer(SDL_Window* Window, std::string& Why) {
  DetachRenderer();
  int Index = -1;
  for (int I = 0; I < SDL_GetNumRenderDrivers(); ++I) {
    SDL_RendererInfo Info{};
    if (SDL_GetRenderDriverInfo(I, &Info) == 0 && SDL_strcmp(Info.name, "opengl") == 0) Index = I;
  }
  if (Index < 0) {
    Why = "SDL has no OpenGL renderer";
    return nullptr;
  }
  // The renderer's context shares with the one current as SDL makes it.
  if (!MakeCurrent()) {
    Why = std::string("the OpenGL context could not be made current (") + SDL_GetError() + ")";
    return nullptr;
  }
  ReleasePicture();
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_Renderer* Renderer = SDL_CreateRenderer(Window, Index, SDL_RENDERER_ACCELERATED);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  FCurrent = false;
  if (!Renderer) {
    Why = std::string("no OpenGL renderer could be made (") + SDL_GetError() + ")";
    return nullptr;
  }
  // The renderer's context is current once it has drawn; a flush makes it so.
  SDL_RenderFlush(Renderer);
  FCanvasContext = SDL_GL_GetCurrentContext();
  FWindow = Window;
  FRenderer = Renderer;
  // Synchronised to the display where the driver can; tearing otherwise,
  // as on the software path.
  FSwapSync = SDL_RenderSetVSync(Renderer, 1) == 0;
  while (FGl->GetError() != GL_NO_ERROR) {
  }
  // A picture into the renderer's texture, made and dropped.
  const bool Works = FCanvasContext && FCanvasContext != FContext && MakeCurrent() && PictureFramebuffer(16, 16) >= 0 &&
                     FGl->GetError() == GL_NO_ERROR;
  if (FCurrent) ReleasePicture();
  DoneCurrent();
  if (!Works || FGl->GetError() != GL_NO_ERROR) {
    Why = "OpenGL failed to show a picture rendered in another context";
    DetachRenderer();
    SDL_DestroyRenderer(Renderer);
    return nullptr;
  }
  return Renderer;
}

void TSdlGlOutput::DetachRenderer() {
  if (!FRenderer) return;
  if (MakeCurrent()) ReleasePicture();
  FPicture.reset();
  FRetired.reset();
  DoneCurrent();
  FRenderer = nullptr;
  FWindow = nullptr;
  FCanvasContext = nullptr;
  FSwapSync = false;
}

// With the video context current.
void TSdlGlOutput::ReleasePicture() {
  if (FFramebuffer) FGl->DeleteFramebuffers(1, &FFramebuffer);
  if (FOwn) FGl->DeleteTextures(1, &FOwn);
  FFramebuffer = 0;
  FOwn = 0;
  FRetired = std::move(FPicture);
  FWidth = FHeight = 0;
}

bool TSdlGlOutput::MakeCurrent() {
  FCurrent = FContext && SDL_GL_MakeCurrent(FHome.get(), FContext) == 0;
  return FCurrent;
}

void TSdlGlOutput::DoneCurrent() {
  if (!FCurrent) {
    if (FCanvasContext) SDL_GL_MakeCurrent(FWindow, FCanvasContext);
    return;
  }
  FCurrent = false;
  if (!FCanvasContext) {
    // No other context to hand over to: what was drawn is read, if at all,
    // in this one.
    FGl->Flush();
    return;
  }
  if (FGl->FenceSync) {
    GLsync Fence = FGl->FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    FGl->Flush();
    SDL_GL_MakeCurrent(FWindow, FCanvasContext);
    if (Fence) {
      FGl->WaitSync(Fence, 0, GL_TIMEOUT_IGNORED);
      FGl->DeleteSync(Fence);
    }
    return;
  }
  FGl->Finish();
  SDL_GL_MakeCurrent(FWindow, FCanvasContext);
}

void* TSdlGlOutput::ProcAddress(const char* Name) const {
  return SDL_GL_GetProcAddress(Name);
}

void* TSdlGlOutput::X11Display() const {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(FHome.get(), &Info) || Info.subsystem != SDL_SYSWM_X11) return nullptr;
  return Info.info.x11.display;
}

void* TSdlGlOutput::WaylandDisplay() const {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(FHome.get(), &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  return Info.info.wl.display;
}

bool TSdlGlOutput::MakeFramebuffer(unsigned Texture) {
  FGl->GenFramebuffers(1, &FFramebuffer);
  FGl->BindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  FGl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture, 0);
  const bool Complete = FGl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  FGl->BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!Complete) {
    FGl->DeleteFramebuffers(1, &FFramebuffer);
    FFramebuffer = 0;
  }
  return Complete;
}

int TSdlGlOutput::PictureFramebuffer(int Width, int Height) {
  if (!FCurrent || Width <= 0 || Height <= 0) return -1;
  const bool Shown = FRenderer != nullptr;
  if (FFramebuffer && Width == FWidth && Height == FHeight && Shown == (FPicture != nullptr)) return int(FFramebuffer);
  ReleasePicture();
  GLuint Texture = 0;
  if (Shown) {
    // The renderer's texture, made and named in its context.
    SDL_GL_MakeCurrent(FWindow, FCanvasContext);
    FPicture.reset(SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, Width, Height));
    if (FPicture) {
      SDL_SetTextureBlendMode(FPicture.get(), SDL_BLENDMODE_NONE);
      float TexW = 0, TexH = 0;
      // Bound as GL_TEXTURE_2D, unless SDL needed rectangle textures (no
      // non-power-of-two textures), which the path does not take.
      if (SDL_GL_BindTexture(FPicture.get(), &TexW, &TexH) == 0) {
        GLint Name = 0;
        if (TexW == 1.0f && TexH == 1.0f) FGl->GetIntegerv(GL_TEXTURE_BINDING_2D, &Name);
        Texture = GLuint(Name);
        SDL_GL_UnbindTexture(FPicture.get());
      }
    }
    if (!MakeCurrent()) return -1;
  } else {
    FGl->GenTextures(1, &FOwn);
    FGl->BindTexture(GL_TEXTURE_2D, FOwn);
    FGl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    FGl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    FGl->BindTexture(GL_TEXTURE_2D, 0);
    Texture = FOwn;
  }
  if (Texture == 0 || !MakeFramebuffer(Texture)) return -1;
  FWidth = Width;
  FHeight = Height;
  return int(FFramebuffer);
}

bool TSdlGlOutput::ReadPicture(std::uint8_t* Pixels, int Stride, int Width, int Height) {
  if (!FCurrent || !FFramebuffer || Width != FWidth || Height != FHeight || Stride % 4 != 0) return false;
  FGl->BindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  FGl->PixelStorei(GL_PACK_ROW_LENGTH, Stride / 4);
  // The framebuffer's first row is the picture's top.
  FGl->ReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
  FGl->PixelStorei(GL_PACK_ROW_LENGTH, 0);
  FGl->BindFramebuffer(GL_FRAMEBUFFER, 0);
  return FGl->GetError() == GL_NO_ERROR;
}

SDL_Texture* TSdlGlOutput::Picture(int Width, int Height) const {
  return FFramebuffer && FPicture && Width == FWidth && Height == FHeight ? FPicture.get() : nullptr;
}

}  // namespace ui
