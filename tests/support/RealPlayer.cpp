// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/RealPlayer.h"

#include <cstdlib>
#include <thread>

#include "assets/BarImages.h"

namespace test {

using namespace std::chrono_literals;

std::string SamplePath() {
  return std::string(CORVELLE_BUILD_DIR) + "/video.wmv";
}

// Samples every fourth pixel both ways inside R and adds up the differences of the low byte, which
// is blue in 0x00RRGGBB. A 1024 x 740 area gives 256 x 185 = 47360 samples. Zero means no sampled
// blue value changed.
long Difference(const TScreenImage& A, const TScreenImage& B, const ui::TRect& R) {
  long Sum = 0;
  for (int Y = R.Top; Y < R.Bottom; Y += 4)
    for (int X = R.Left; X < R.Right; X += 4) Sum += std::labs(long(A.Pixel(X, Y) & 0xFF) - long(B.Pixel(X, Y) & 0xFF));
  return Sum;
}

const ui::TRect VideoArea1024 = ui::TRect::FromBounds(0, 0, 1024, 740);

std::vector<std::string> VideoPathEnv(TVideoPath Path) {
  return {std::string("CORVELLE_VIDEO_OUTPUT=") + (Path == TVideoPath::Gl ? "gl" : "software")};
}

const char* VideoPathName(TVideoPath Path) {
  return Path == TVideoPath::Gl ? "Gl" : "Software";
}

TRealPlayer::TRealPlayer(int W, int H, const std::vector<std::string>& Arguments, const std::string& WorkDir,
                         const std::vector<std::string>& Extra, bool AsNobody)
    : X(W, H), Input(X.Display()) {
  Start(Arguments, WorkDir, Extra, AsNobody);
}

TRealPlayer::TRealPlayer(int W, int H) : X(W, H), Input(X.Display()) {}

void TRealPlayer::Start(const std::vector<std::string>& Arguments, const std::string& WorkDir,
                        const std::vector<std::string>& Extra, bool AsNobody) {
  Player = std::make_unique<TProcess>(PlayerPath(), Arguments, X.Display(), WorkDir, Extra, AsNobody);
}

bool TRealPlayer::WaitForWindow() {
  return !Input.WaitForWindow("^Corvelle Player$", 15s).empty();
}

// Each grab is compared with the one 150 ms before it, not with the first. This returns false only
// if Timeout passes with no change.
bool TRealPlayer::PictureMoves(const ui::TRect& R, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  TScreenImage Before = Grab();
  while (std::chrono::steady_clock::now() < Deadline) {
    std::this_thread::sleep_for(150ms);
    TScreenImage After = Grab();
    if (Difference(Before, After, R) > 0) return true;
    Before = std::move(After);
  }
  return false;
}

// Every try takes a fresh pair of grabs half a second apart; a single pair with no sampled
// difference is enough.
bool TRealPlayer::PictureStill(const ui::TRect& R, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (std::chrono::steady_clock::now() < Deadline) {
    const TScreenImage Before = Grab();
    std::this_thread::sleep_for(500ms);
    if (Difference(Before, Grab(), R) == 0) return true;
  }
  return false;
}

void TRealPlayer::ClickAt(int PX, int PY) {
  Input.MouseMove(PX, PY);
  Input.Click(1);
}

// The button is 21 x 18 pixels; an image too small to hold it at (Left, Top) returns false before
// any pixel is read. Screen pixels are masked to 24 bits before comparing, and the first mismatch
// ends the scan.
bool ExitButtonAt(const TScreenImage& Image, int Left, int Top) {
  const ui::TBitmapPtr Exit = assets::Button(assets::TGlyph::Exit, false);
  if (Image.Width < Left + 21 || Image.Height < Top + 18) return false;
  for (int Y = 0; Y < 18; ++Y)
    for (int PX = 0; PX < 21; ++PX)
      if ((Image.Pixel(Left + PX, Top + Y) & 0xFFFFFF) != Exit->Pixel(PX, Y)) return false;
  return true;
}

bool TRealPlayer::BarShown(const TScreenImage& Image) {
  // Looks 28 pixels in from the right edge and 18 up from the bottom; on a 1024 x 768 screen that
  // is (996, 750).
  return ExitButtonAt(Image, X.Width() - 28, X.Height() - 18);
}

bool TRealPlayer::WaitBar(bool Shown, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  // A do-while checks the screen at least once, even with a zero Timeout.
  do {
    if (BarShown(Grab()) == Shown) return true;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < Deadline);
  return false;
}

}  // namespace test
