// SPDX-License-Identifier: GPL-2.0-or-later
// The pixels an X server shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test {

// A copy of the root window: what is on the screen, 0x00RRGGBB per pixel.
struct TScreenImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t Pixel(int X, int Y) const { return Pixels[std::size_t(Y) * Width + X]; }
};

// Reads the whole screen of Display; an empty image when it cannot.
TScreenImage GrabScreen(const std::string& Display);

// Grabs the screen until Accept takes it or Timeout has passed; returns the
// last grab either way. Drawing reaches the server asynchronously, so tests
// wait for the picture instead of sleeping.
TScreenImage GrabScreenWhen(const std::string& Display, const std::function<bool(const TScreenImage&)>& Accept,
                            std::chrono::milliseconds Timeout = std::chrono::seconds(5));

}  // namespace test
