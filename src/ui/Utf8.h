// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8, the encoding of the framework's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The length in bytes of the well-formed UTF-8 sequence that starts at
// Text[Pos], with its code point in CodePoint; 0, with CodePoint untouched,
// where none starts there: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a code point above U+10FFFF. Pos must lie
// inside Text.
std::size_t DecodeUtf8(std::string_view Text, std::size_t Pos, std::uint32_t& CodePoint);

// Text with every byte that is not part of a well-formed sequence replaced
// by U+FFFD.
std::string ValidUtf8(std::string_view Text);

}  // namespace ui
