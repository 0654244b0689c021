// SPDX-License-Identifier: GPL-2.0-or-later
// Where the control bar's parts lie on a 1024 x 768 screen, for the tests'
// pointer input, headless or real.
#pragma once

namespace test {

constexpr int BarY = 759;  // the bar's middle row
constexpr int Track = 32;  // the seek track's left edge

}  // namespace test
