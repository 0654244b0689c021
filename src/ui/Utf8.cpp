// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Utf8.h"

namespace ui {

std::size_t DecodeUtf8(std::string_view Text, std::size_t Pos, std::uint32_t& CodePoint) {
  const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(Pos);
  std::size_t Length = 0;
  // The allowed range of the second byte rules out overlong forms,
  // surrogates and code points above U+10FFFF.
  unsigned char Low = 0x80, High = 0xBF;
  if (Lead < 0x80) {
    CodePoint = Lead;
    return 1;
  } else if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (Pos + Length > Text.size()) return 0;
  // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three, 0x07 for four;
  // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  std::uint32_t Cp = Lead & (0x7F >> Length);
  for (std::size_t K = 1; K < Length; ++K) {
    const unsigned char C = Byte(Pos + K);
    if (K == 1 ? C < Low || C > High : C < 0x80 || C > 0xBF) return 0;
    Cp = (Cp << 6) | (C & 0x3F);
  }
  CodePoint = Cp;
  return Length;
}

std::string ValidUtf8(std::string_view Text) {
  static const char Replacement[] = "\xEF\xBF\xBD";
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size();) {
    std::uint32_t Ignored = 0;
    const std::size_t Length = DecodeUtf8(Text, I, Ignored);
    if (Length > 0) {
      Out.append(Text, I, Length);
      I += Length;
    } else {
      Out += Replacement;
      ++I;
    }
  }
  return Out;
}

}  // namespace ui
