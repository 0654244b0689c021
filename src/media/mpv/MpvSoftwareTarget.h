// SPDX-License-Identifier: GPL-2.0-or-later
// The software target: the engine's software renderer draws each picture,
// bgr0, into memory on the user-interface thread: a buffer the target owns,
// or the window image's memory a canvas lends (ui::TFrameTarget), where it
// then costs no copy.
#pragma once

#include "media/mpv/MpvTarget.h"

namespace media {

class TMpvSoftwareTarget : public IMpvTarget {
 public:
  void Configure(mpv_handle* Handle) override;
  mpv_render_context* CreateContext(mpv_handle* Handle, int AdvancedControl) override;
  bool FreeContext(mpv_render_context* Render) override;
  void SetSize(int Width, int Height) override;
  bool Render(mpv_render_context* Render, bool ToBuffer) override;
  bool Lend(std::shared_ptr<const ui::TFrameTarget> Target) override;
  void EndLoan() override;
  const std::uint8_t* Buffer() const override;
  int Stride() const override { return FStride; }

 private:
  struct TFreeAligned {
    void operator()(std::uint8_t* P) const;
  };
  // The lent target while it may be used, after giving back one that was
  // taken back or no longer has the picture's size.
  const ui::TFrameTarget* Target();

  // The picture buffer, "bgr0", of the size set; rows and start aligned to
  // 64 bytes for the engine's SIMD paths. Made on first use.
  int FWidth = 1024;
  int FHeight = 768;
  int FStride = 1024 * 4;
  std::unique_ptr<std::uint8_t, TFreeAligned> FPixels;
  // The canvas's memory that pictures go to instead, while lent; and whether
  // the current picture is there and not in the buffer.
  std::shared_ptr<const ui::TFrameTarget> FTarget;
  bool FInTarget = false;
};

}  // namespace media
