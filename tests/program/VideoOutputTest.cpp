// SPDX-License-Identifier: GPL-2.0-or-later
// The two ways the real program's pictures go to the screen: which one it
// takes, what it says about it, and the GL path's picture. Xvfb's GL is
// Mesa's llvmpipe, a software renderer: the GL path runs here only when
// forced, which is how its picture is checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/Clips.h"
#include "support/RealPlayer.h"
#include "support/VideoPaths.h"

using namespace std::chrono_literals;

using test::TRealPlayer;
using test::VideoArea1024;

namespace {

struct TOutputCase {
  const char* Name;
  std::vector<std::string> Env;
  // The whole of standard error, as a regular expression.
  const char* Said;
};

}  // namespace

// The path is chosen at start and plays either way; one line says which and
// why when the choice is named, or when the GL path cannot be taken for any
// other reason than a software renderer found by the default choice (Mesa's
// version override makes the driver's GL too old, as a context that cannot
// be made). The default choice says nothing here: the other tests' empty
// standard error holds that.
TEST(VideoOutput, ThePathIsChosenAtStartAndSaidInOneLine) {
  SKIP_UNLESS_GL_PATH_TESTABLE();
  const TOutputCase Cases[] = {
      {"auto",
       {"CORVELLE_VIDEO_OUTPUT=auto"},
       "CorvellePlayer: video output: software, as llvmpipe [^\n]* is a software renderer\n"},
      {"gl", {"CORVELLE_VIDEO_OUTPUT=gl"}, "CorvellePlayer: video output: GL on llvmpipe [^\n]*\n"},
      {"software",
       {"CORVELLE_VIDEO_OUTPUT=software"},
       "CorvellePlayer: video output: software, as CORVELLE_VIDEO_OUTPUT asks\n"},
      {"gl, with GL too old",
       {"CORVELLE_VIDEO_OUTPUT=gl", "MESA_GL_VERSION_OVERRIDE=1.4"},
       "CorvellePlayer: video output: software, as OpenGL 1\\.4 [^\n]* is older than 2\\.1\n"},
      {"an unknown choice",
       {"CORVELLE_VIDEO_OUTPUT=vulkan"},
       "CorvellePlayer: CORVELLE_VIDEO_OUTPUT=vulkan is none of gl, software and auto: auto\n"
       "CorvellePlayer: video output: software, as llvmpipe [^\n]* is a software renderer\n"},
  };
  for (const TOutputCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)}, "", C.Env);
    ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
    EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "the video does not play";
    P.Input.Key("Escape");
    EXPECT_EQ(P.Player->Wait(10s), 0);
    EXPECT_TRUE(std::regex_match(P.Player->Stderr(), std::regex(C.Said))) << P.Player->Stderr();
  }
}

// A 1920 x 1080 slide shown by the GL path in its 1024 x 576 place is as
// close to ffmpeg's Lanczos scaling of it as the best players' pictures
// are. Measured on a slide of ours with larger text: 0.993 with the path's
// scalers, 0.956 scaled in linear light, 0.88 without widening the filter
// when scaling down.
TEST(VideoOutput, TheGlPathShowsAScaledSlideAsSharpAsTheLanczosReference) {
  SKIP_UNLESS_GL_PATH_TESTABLE();
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Slide1920x1080)}, "", test::VideoPathEnv(test::TVideoPath::Gl));
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  // 16 : 9 in the 4 : 3 panel: 1024 x 576, 96 rows down. The middle of the
  // slide's filled box, 0x1F4E9A give or take the round trip through the
  // video's YUV, says the picture is up.
  const int Top = 96, Width = 1024, Height = 576, BoxX = 230, BoxY = Top + 432;
  const auto Box = [&](const test::TScreenImage& I) {
    const std::uint32_t C = I.Pixel(BoxX, BoxY);
    return std::abs(int(C >> 16 & 0xFF) - 0x1F) <= 16 && std::abs(int(C >> 8 & 0xFF) - 0x4E) <= 16 &&
           std::abs(int(C & 0xFF) - 0x9A) <= 16;
  };
  const test::TScreenImage Shot = test::GrabScreenWhen(P.X.Display(), Box, 10s);
  ASSERT_TRUE(Box(Shot)) << "the slide is not shown";
  // The screen's 0x00RRGGBB pixels are bgr0 bytes.
  const double Ssim =
      test::SlideSsim(test::TClip::Slide1920x1080, reinterpret_cast<const std::uint8_t*>(Shot.Pixels.data()),
                      Shot.Width * 4, 0, Top, Width, Height);
  EXPECT_GE(Ssim, 0.97);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
}
