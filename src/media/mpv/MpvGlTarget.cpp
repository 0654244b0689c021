// SPDX-License-Identifier: GPL-2.0-or-later
#include "media/mpv/MpvGlTarget.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <cstring>
#include <utility>

#include "media/mpv/MpvSoftwareTarget.h"

namespace media {

namespace {

// GL_RGBA8, the picture texture's internal format.
constexpr int KRgba8 = 0x8058;

void* ProcAddress(void* Output, const char* Name) {
  return static_cast<ui::IGlVideoOutput*>(Output)->ProcAddress(Name);
}

}  // namespace

TMpvGlTarget::TMpvGlTarget(ui::IGlVideoOutput& Output, std::function<void(const std::string&)> Say)
    : FOutput(Output), FSay(std::move(Say)) {}

TMpvGlTarget::~TMpvGlTarget() = default;

// Everything is set with the render context (CreateContext), once the
// driver is known.
void TMpvGlTarget::Configure(mpv_handle* Handle) {
  FHandle = Handle;
}

mpv_render_context* TMpvGlTarget::CreateContext(mpv_handle* Handle, int AdvancedControl) {
  if (!FOutput.MakeCurrent()) {
    FOutput.DoneCurrent();
    return nullptr;
  }
  mpv_opengl_init_params Init{&ProcAddress, &FOutput};
  mpv_render_param Params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &Init},
      {MPV_RENDER_PARAM_ADVANCED_CONTROL, &AdvancedControl},
      // The window system's connection for the hardware decoder's interop;
      // an entry of type INVALID ends the list where there is none.
      {MPV_RENDER_PARAM_INVALID, nullptr},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (void* X11 = FOutput.X11Display())
    Params[3] = {MPV_RENDER_PARAM_X11_DISPLAY, X11};
  else if (void* Wayland = FOutput.WaylandDisplay())
    Params[3] = {MPV_RENDER_PARAM_WL_DISPLAY, Wayland};
  // The hardware decoder of the driver's kind, which leaves its frames on the
  // card for the renderer, falling back to the CPU by itself for media or
  // moments it cannot decode: NVDEC on NVIDIA's driver, VA-API on the others
  // (Mesa's for Intel and AMD); and only its interop with GL. Not the
  // engine's auto-safe and its interops for every kind, whose libraries for
  // the kinds that are not there (CUDA, VDPAU) print their failures on
  // standard error.
  using TGetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GlVendor = 0x1F00;
  const auto GetString = reinterpret_cast<TGetString>(FOutput.ProcAddress("glGetString"));
  const auto* Vendor = GetString ? reinterpret_cast<const char*>(GetString(GlVendor)) : nullptr;
  const bool Nvidia = Vendor && std::strstr(Vendor, "NVIDIA") != nullptr;
  mpv_set_property_string(Handle, "gpu-hwdec-interop", Nvidia ? "cuda" : "vaapi");
  mpv_set_property_string(Handle, "hwdec", Nvidia ? "nvdec" : "vaapi");
  // Slides' text and thin lines stay sharp and free of aliasing: spline36
  // scaling up, mitchell down and widened for the ratio (correct
  // downscaling), in the picture's own gamma like the reference players and
  // scalers (in linear light dark text on a light slide turns thin and pale:
  // SSIM 0.956 against 0.993 on a 1920 x 1080 slide). On a renderer that
  // runs on the CPU, which the path takes only when forced, the engine's
  // convolution upscalers at times render nothing but black (Mesa 22.3's
  // llvmpipe, with the engine's own player too): bilinear up there. The
  // renderer is the one chosen at start, so the engine's own doubt about
  // software renderers does not apply.
  const bool Software = FOutput.SoftwareRenderer();
  for (const auto& [Name, Value] : {std::pair{"scale", Software ? "bilinear" : "spline36"},
                                    {"cscale", Software ? "bilinear" : "spline36"},
                                    {"dscale", "mitchell"},
                                    {"correct-downscaling", "yes"},
                                    {"linear-downscaling", "no"},
                                    {"gpu-sw", "yes"}})
    mpv_set_property_string(Handle, Name, Value);
  mpv_render_context* Render = nullptr;
  const bool Made = mpv_render_context_create(&Render, Handle, Params) >= 0;
  FOutput.DoneCurrent();
  return Made ? Render : nullptr;
}

bool TMpvGlTarget::FreeContext(mpv_render_context* Render) {
  // The engine frees its GL objects in the context they were made in.
  FOutput.MakeCurrent();
  mpv_render_context_free(Render);
  FOutput.DoneCurrent();
  return true;
}

std::unique_ptr<IMpvTarget> TMpvGlTarget::Fallback() {
  if (FSay) FSay("video output: software, as the OpenGL video renderer could not be started");
  // The software target decodes on the CPU, as it always does.
  if (FHandle) mpv_set_property_string(FHandle, "hwdec", "no");
  return std::make_unique<TMpvSoftwareTarget>();
}

void TMpvGlTarget::SetSize(int Width, int Height) {
  if (Width == FWidth && Height == FHeight) return;
  FWidth = Width;
  FHeight = Height;
  FPixels.reset();
  FInBuffer = false;
}

bool TMpvGlTarget::Render(mpv_render_context* Render, bool ToBuffer) {
  if (!FOutput.MakeCurrent()) {
    FOutput.DoneCurrent();
    return false;
  }
  bool Done = false;
  const int Framebuffer = FOutput.PictureFramebuffer(FWidth, FHeight);
  if (Framebuffer >= 0) {
    mpv_opengl_fbo Target{Framebuffer, FWidth, FHeight, KRgba8};
    // The framebuffer's rows run top first, as the engine renders them
    // unflipped.
    int Flip = 0;
    int BlockForTargetTime = 0;
    mpv_render_param Params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &Target},
        {MPV_RENDER_PARAM_FLIP_Y, &Flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &BlockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    Done = mpv_render_context_render(Render, Params) >= 0;
    FInBuffer = false;
    if (Done && ToBuffer) {
      if (!FPixels) FPixels.reset(new std::uint8_t[std::size_t(FWidth) * std::size_t(FHeight) * 4]);
      FInBuffer = FOutput.ReadPicture(FPixels.get(), FWidth * 4, FWidth, FHeight);
      Done = FInBuffer;
    }
  }
  FOutput.DoneCurrent();
  return Done;
}

const std::uint8_t* TMpvGlTarget::Buffer() const {
  return FInBuffer ? FPixels.get() : nullptr;
}

}  // namespace media
