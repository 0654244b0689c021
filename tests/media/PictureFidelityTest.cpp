// SPDX-License-Identifier: GPL-2.0-or-later
// How sharply the libmpv device shows presentation slides: small text and
// 1-pixel lines, scaled into the 1024 x 768 panel as nearly every
// presentation video is, and shown 1:1. The picture the device renders is
// compared by SSIM with ffmpeg's accurate Lanczos scaling of the same frame.
//
// The bound separates the engine's conversions measured on these slides:
// the device's come to 0.993 to 0.997 (the engine's defaults, as mpv shows
// them, 0.993 to 0.996); libswscale's fast bilinear conversion, where it
// scales, to 0.983 to 0.989, with jagged text.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "media/mpv/MpvDevice.h"
#include "support/Clips.h"
#include "support/WakeSignal.h"

namespace {

using media::TMpvDevice;
using test::TClip;

constexpr double KSharpSsim = 0.991;

struct TFidelityCase {
  TClip Slide;
  int OutputWidth, OutputHeight;
  // Where the engine places the picture in the output: fitted, centred.
  int X, Y, Width, Height;
};

void PrintTo(const TFidelityCase& Case, std::ostream* Out) {
  *Out << test::ClipName(Case.Slide) << " in " << Case.OutputWidth << " x " << Case.OutputHeight;
}

class PictureFidelityTest : public ::testing::TestWithParam<TFidelityCase> {
 protected:
  // SSIM of the picture the device holds now, at the case's place.
  double Ssim(const TFidelityCase& Case) {
    // A slow machine (a sanitized build) may still be decoding a large
    // first picture.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Device.HasFrame() && std::chrono::steady_clock::now() < Deadline) {
      Device.Pump();
      Signal.Wait(20);
    }
    const std::uint8_t* Pixels = Device.FramePixels();
    if (Pixels == nullptr) {
      ADD_FAILURE() << "no picture";
      return 0;
    }
    EXPECT_EQ(Device.FrameWidth(), Case.OutputWidth);
    EXPECT_EQ(Device.FrameHeight(), Case.OutputHeight);
    return test::SlideSsim(Case.Slide, Pixels, Device.FrameStride(), Case.X, Case.Y, Case.Width, Case.Height);
  }

  test::TWakeSignal Signal;
  TMpvDevice Device{[this] { Signal.Wake(); }};
};

// The slide as the panel shows it when the device is given the panel's size
// before the file opens, as the window does.
TEST_P(PictureFidelityTest, ShowsTheSlideAsSharplyAsTheReference) {
  const TFidelityCase& Case = GetParam();
  Device.SetOutputSize(Case.OutputWidth, Case.OutputHeight);
  ASSERT_NO_THROW(Device.Open(test::ClipPath(Case.Slide)));
  EXPECT_GE(Ssim(Case), KSharpSsim);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureFidelityTest,
                         ::testing::Values(TFidelityCase{TClip::Slide1280x720, 1024, 768, 0, 96, 1024, 576},
                                           TFidelityCase{TClip::Slide1920x1080, 1024, 768, 0, 96, 1024, 576},
                                           TFidelityCase{TClip::Slide3840x2160, 1024, 768, 0, 96, 1024, 576},
                                           TFidelityCase{TClip::Slide1024x768, 1024, 768, 0, 0, 1024, 768}));

// A picture shown 1:1 at first and scaled after the output changes size, and
// back: the conversion follows the size, the scaled picture is as sharp as
// one scaled from the start.
TEST(PictureFidelity, FollowsTheOutputSize) {
  test::TWakeSignal Signal;
  TMpvDevice Device{[&Signal] { Signal.Wake(); }};
  Device.SetOutputSize(1024, 768);
  ASSERT_NO_THROW(Device.Open(test::ClipPath(TClip::Slide1024x768)));
  for (const TFidelityCase& Case : {TFidelityCase{TClip::Slide1024x768, 800, 600, 0, 0, 800, 600},
                                    TFidelityCase{TClip::Slide1024x768, 1024, 768, 0, 0, 1024, 768},
                                    TFidelityCase{TClip::Slide1024x768, 1280, 1024, 0, 32, 1280, 960}}) {
    SCOPED_TRACE(::testing::PrintToString(Case));
    Device.SetOutputSize(Case.OutputWidth, Case.OutputHeight);
    const std::uint8_t* Pixels = Device.FramePixels();
    ASSERT_NE(Pixels, nullptr);
    EXPECT_GE(test::SlideSsim(Case.Slide, Pixels, Device.FrameStride(), Case.X, Case.Y, Case.Width, Case.Height),
              KSharpSsim);
  }
}

}  // namespace
