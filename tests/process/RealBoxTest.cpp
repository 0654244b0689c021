// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own message boxes on a real X server, as a user meets them:
// centred on the screen, the icon drawn, answered by a key or a click on OK.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/Clips.h"
#include "support/MarkedPlayer.h"
#include "support/ScreenGrab.h"

using namespace std::chrono_literals;

namespace {

// The box's client area on the screen, as xwininfo gives it.
struct TPlace {
  int X = -1, Y = -1, W = 0, H = 0;
};

TPlace PlaceOf(const std::string& Display, const std::string& Id) {
  TPlace P;
  const std::string Command = "DISPLAY=" + Display + " xwininfo -id " + Id + " 2>&1";
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Line[256];
    while (std::fgets(Line, sizeof Line, Pipe)) {
      std::sscanf(Line, " Absolute upper-left X: %d", &P.X);
      std::sscanf(Line, " Absolute upper-left Y: %d", &P.Y);
      std::sscanf(Line, " Width: %d", &P.W);
      std::sscanf(Line, " Height: %d", &P.H);
    }
    pclose(Pipe);
  }
  return P;
}

// Whether the pixel's strongest channel (0 red, 2 blue) leads by far.
bool Tinted(std::uint32_t Pixel, int Channel) {
  const int C[3] = {int(Pixel >> 16 & 0xFF), int(Pixel >> 8 & 0xFF), int(Pixel & 0xFF)};
  for (int I = 0; I < 3; ++I)
    if (I != Channel && C[Channel] < C[I] + 60) return false;
  return true;
}

}  // namespace

// A missing file: the information box (blue icon) answered with Enter, then
// the error box (red icon) answered with a click on OK; both centred on the
// 1024 x 768 screen; the program ends with status 1 and leaves nothing.
TEST(RealBox, CentredWithItsIconAndAnsweredByEnterAndAClickOnOk) {
  test::TMarkedPlayer P({"missing.wmv"}, test::ClipDir());
  struct TBox {
    const char* Title;
    int Channel;
    bool Click;
  } Boxes[] = {{"^Information$", 2, false}, {"^Corvelle Player$", 0, true}};
  for (const TBox& B : Boxes) {
    SCOPED_TRACE(B.Title);
    const std::string Id = P.Input.WaitForWindow(B.Title, 15s);
    ASSERT_FALSE(Id.empty()) << P.Player->Stderr();
    const TPlace At = PlaceOf(P.X.Display(), Id);
    EXPECT_NEAR(At.X + At.W / 2, 512, 1);
    EXPECT_NEAR(At.Y + At.H / 2, 384, 1);
    // The icon's disc, left and right of its glyph, at 16 + 8 and 16 + 24
    // across and 16 + 16 down the box.
    const test::TScreenImage Shown = test::GrabScreenWhen(P.X.Display(), [&](const test::TScreenImage& I) {
      return Tinted(I.Pixel(At.X + 24, At.Y + 32), B.Channel) && Tinted(I.Pixel(At.X + 40, At.Y + 32), B.Channel);
    });
    EXPECT_TRUE(Tinted(Shown.Pixel(At.X + 24, At.Y + 32), B.Channel)) << std::hex << Shown.Pixel(At.X + 24, At.Y + 32);
    if (B.Click) {
      // OK: 75 x 23, centred across, 12 pixels above the bottom.
      P.Input.MouseMove(At.X + At.W / 2, At.Y + At.H - 12 - 11);
      P.Input.Click(1);
    } else {
      P.Input.Key("Return");
    }
  }
  EXPECT_EQ(P.Player->Wait(10s), 1);
  EXPECT_EQ(P.Leftovers(), "");
}
