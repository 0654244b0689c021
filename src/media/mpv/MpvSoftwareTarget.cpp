// SPDX-License-Identifier: GPL-2.0-or-later
#include "media/mpv/MpvSoftwareTarget.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <cstdlib>
#include <new>

namespace media {

// Frees with std::free because the buffer comes from std::aligned_alloc, which delete must not
// release.
void TMpvSoftwareTarget::TFreeAligned::operator()(std::uint8_t* P) const {
  std::free(P);
}

// The software renderer needs no engine options, so nothing is set here.
void TMpvSoftwareTarget::Configure(mpv_handle*) {}

mpv_render_context* TMpvSoftwareTarget::CreateContext(mpv_handle* Handle, int AdvancedControl) {
  mpv_render_param Params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_ADVANCED_CONTROL, &AdvancedControl},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* Render = nullptr;
  return mpv_render_context_create(&Render, Handle, Params) < 0 ? nullptr : Render;
}

// Returns false so the engine's teardown frees the software context on its own thread.
bool TMpvSoftwareTarget::FreeContext(mpv_render_context*) {
  return false;
}

void TMpvSoftwareTarget::SetSize(int Width, int Height) {
  if (Width == FWidth && Height == FHeight) return;
  FWidth = Width;
  FHeight = Height;
  // Rounds each row up to a multiple of 64 bytes: width 1000 gives 4000 bytes, stored as 4032.
  FStride = (Width * 4 + 63) / 64 * 64;
  FPixels.reset();
  Target();  // gives back a target of the old size
}

bool TMpvSoftwareTarget::Render(mpv_render_context* Render, bool ToBuffer) {
  const ui::TFrameTarget* Into = ToBuffer ? nullptr : Target();
  // The owned buffer is made only when the picture cannot go to a lent target, and is kept until
  // the size changes.
  if (!Into && !FPixels) {
    const std::size_t Bytes = static_cast<std::size_t>(FStride) * static_cast<std::size_t>(FHeight);
    // std::aligned_alloc needs a size that is a multiple of the alignment, which holds because
    // FStride is.
    FPixels.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, Bytes)));
    if (!FPixels) throw std::bad_alloc();
  }
  int Size[2] = {FWidth, FHeight};
  std::size_t Stride = static_cast<std::size_t>(Into ? Into->Stride : FStride);
  int BlockForTargetTime = 0;
  mpv_render_param Params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, Size},
      {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
      {MPV_RENDER_PARAM_SW_STRIDE, &Stride},
      {MPV_RENDER_PARAM_SW_POINTER, Into ? Into->Pixels : FPixels.get()},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &BlockForTargetTime},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  // On failure FInTarget keeps its old value, so Buffer still answers for the previous picture.
  if (mpv_render_context_render(Render, Params) < 0) return false;
  FInTarget = Into != nullptr;
  return true;
}

const ui::TFrameTarget* TMpvSoftwareTarget::Target() {
  // A loan ends when the lender has cleared its pixels or its size no longer matches the one set.
  if (FTarget && (FTarget->Pixels == nullptr || FTarget->Width != FWidth || FTarget->Height != FHeight)) {
    FTarget.reset();
    FInTarget = false;
  }
  return FTarget.get();
}

bool TMpvSoftwareTarget::Lend(std::shared_ptr<const ui::TFrameTarget> Lent) {
  FTarget = std::move(Lent);
  // A target of another size is given back at once, in Target().
  return Target() != nullptr;
}

void TMpvSoftwareTarget::EndLoan() {
  FTarget.reset();
}

const std::uint8_t* TMpvSoftwareTarget::Buffer() const {
  // The current picture went to the target, which may be gone by now.
  return FInTarget ? nullptr : FPixels.get();
}

}  // namespace media
