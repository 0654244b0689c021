// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under a private X server, driven and watched as a user
// would: real input through xdotool, the screen's pixels read back.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ScreenGrab.h"
#include "support/Xdotool.h"
#include "support/Xvfb.h"
#include "ui/Types.h"

namespace test {

// The sample presentation the build makes: 20 s of moving test pattern.
std::string SamplePath();

// Sums the differences between two grabs inside a rectangle.
long Difference(const TScreenImage& A, const TScreenImage& B, const ui::TRect& R);

// Whether the bar's exit button is in Image, pixel for pixel, with its
// top-left corner at (Left, Top).
bool ExitButtonAt(const TScreenImage& Image, int Left, int Top);

// The video's part of a 1024 x 768 screen, above the bar.
extern const ui::TRect VideoArea1024;

// The two ways the player's pictures go to the screen, each forced through
// CORVELLE_VIDEO_OUTPUT: the GL path runs on Mesa's llvmpipe under Xvfb.
enum class TVideoPath { Software, Gl };
// The environment that forces Path, as a TRealPlayer's Extra.
std::vector<std::string> VideoPathEnv(TVideoPath Path);
// "Software" or "Gl", for test names.
const char* VideoPathName(TVideoPath Path);

// The player under a private X server of the given size.
struct TRealPlayer {
  TXvfb X;
  TXdotool Input;
  std::unique_ptr<TProcess> Player;

  // Starts the player as TProcess does, on the new server.
  TRealPlayer(int W, int H, const std::vector<std::string>& Arguments, const std::string& WorkDir = "",
              const std::vector<std::string>& Extra = {}, bool AsNobody = false);
  // Starts only the server, for a test that sets up the desktop first;
  // Start then starts the player.
  TRealPlayer(int W, int H);
  void Start(const std::vector<std::string>& Arguments, const std::string& WorkDir = "",
             const std::vector<std::string>& Extra = {}, bool AsNobody = false);

  bool WaitForWindow();
  TScreenImage Grab() { return GrabScreen(X.Display()); }

  // Waits until the picture inside R changes from one grab to the next.
  bool PictureMoves(const ui::TRect& R, std::chrono::milliseconds Timeout = std::chrono::seconds(8));
  // Waits until the picture inside R stays the same over half a second.
  bool PictureStill(const ui::TRect& R, std::chrono::milliseconds Timeout = std::chrono::seconds(8));

  void ClickAt(int PX, int PY);

  // Whether the bar's exit button is on screen, pixel for pixel.
  bool BarShown(const TScreenImage& Image);
  bool WaitBar(bool Shown, std::chrono::milliseconds Timeout);
};

}  // namespace test
