// SPDX-License-Identifier: GPL-2.0-or-later
// The message boxes' icons, drawn at run time: the information icon (a blue
// disc with a white "i") and the stop icon (a red disc with a white cross),
// 32 x 32, opaque on the boxes' face colour.
#pragma once

#include "ui/Types.h"

namespace ui {

constexpr int BoxIconSize = 32;

TBitmapPtr InformationIcon();
TBitmapPtr StopIcon();

}  // namespace ui
