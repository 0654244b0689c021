// SPDX-License-Identifier: GPL-2.0-or-later
// The GL target: the engine's OpenGL renderer draws each picture on the
// graphics card into a window's GL video output (ui::IGlVideoOutput), from
// frames its hardware decoder leaves there where the machine has one, scaled
// with the engine's high-quality scalers. The render context lives in the
// output's video context and is made, used and freed only while that context
// is current (the output's rules), on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "media/mpv/MpvTarget.h"

namespace media {

class TMpvGlTarget : public IMpvTarget {
 public:
  // Output outlives the target. Say takes the one line that tells why the
  // device goes on with the software target instead.
  TMpvGlTarget(ui::IGlVideoOutput& Output, std::function<void(const std::string&)> Say);
  ~TMpvGlTarget() override;

  void Configure(mpv_handle* Handle) override;
  mpv_render_context* CreateContext(mpv_handle* Handle, int AdvancedControl) override;
  bool FreeContext(mpv_render_context* Render) override;
  std::unique_ptr<IMpvTarget> Fallback() override;
  void SetSize(int Width, int Height) override;
  bool Render(mpv_render_context* Render, bool ToBuffer) override;
  bool Lend(std::shared_ptr<const ui::TFrameTarget>) override { return false; }
  void EndLoan() override {}
  const std::uint8_t* Buffer() const override;
  int Stride() const override { return FWidth * 4; }
  const ui::IGlVideoOutput* GlOutput() const override { return &FOutput; }

 private:
  ui::IGlVideoOutput& FOutput;
  std::function<void(const std::string&)> FSay;
  mpv_handle* FHandle = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  // The picture read back from the output, for a canvas that cannot show
  // the output's picture itself; whether it holds the current picture.
  std::unique_ptr<std::uint8_t[]> FPixels;
  bool FInBuffer = false;
};

}  // namespace media
