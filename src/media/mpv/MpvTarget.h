// SPDX-License-Identifier: GPL-2.0-or-later
// Where the media device's pictures go: the render-target specific half of
// the device (TMpvDevice keeps the engine, the transport and which picture is
// new). One target per device, chosen when the device is made: software
// (MpvSoftwareTarget.h), into memory, or GL (MpvGlTarget.h), into a window's
// GL video output.
//
// Threads: every call on the user-interface thread, as the device's.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/Platform.h"

struct mpv_handle;
struct mpv_render_context;

namespace media {

class IMpvTarget {
 public:
  virtual ~IMpvTarget() = default;

  // Sets the engine's options the target's rendering takes (decoding,
  // scaling), on a started engine, before CreateContext.
  virtual void Configure(mpv_handle* Handle) = 0;
  // The engine's render context for Handle, with Advanced control as given;
  // null where the target cannot render.
  virtual mpv_render_context* CreateContext(mpv_handle* Handle, int AdvancedControl) = 0;
  // Frees Render, which this target made, where the target needs it freed:
  // here, on the user-interface thread (true), or leaves it to the engine's
  // teardown, which frees it on a thread of its own (false).
  virtual bool FreeContext(mpv_render_context* Render) = 0;
  // Where the device goes on when CreateContext gave null: another target,
  // or null when there is none.
  virtual std::unique_ptr<IMpvTarget> Fallback() { return nullptr; }

  // The picture's size from now on; sizes are at least 1.
  virtual void SetSize(int Width, int Height) = 0;
  // Renders the engine's current picture: into what the target shows (a
  // lent memory target, the GL output), or into the target's own buffer
  // when ToBuffer. False when the engine rendered nothing.
  virtual bool Render(mpv_render_context* Render, bool ToBuffer) = 0;

  // ui::IVideoSource's loan of memory (LendTarget): whether it is taken.
  virtual bool Lend(std::shared_ptr<const ui::TFrameTarget> Target) = 0;
  // Gives a loan back.
  virtual void EndLoan() = 0;
  // The buffer, when the current picture is in it: else null, and Render
  // with ToBuffer puts it there.
  virtual const std::uint8_t* Buffer() const = 0;
  virtual int Stride() const = 0;
  // ui::IVideoSource::GlOutput.
  virtual const ui::IGlVideoOutput* GlOutput() const { return nullptr; }
};

}  // namespace media
