// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 decoding: well-formed sequences of every length, and the byte
// sequences that look like UTF-8 but are not.
#include <gtest/gtest.h>

#include "ui/Utf8.h"

// Each case decodes from offset 0 of its bytes. The "Latin-1 letter" case is refused because 0xE9
// would lead a three-byte sequence, but the space after it is not a continuation byte.
TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::size_t Length;  // 0: no sequence starts here
    std::uint32_t CodePoint;
  } Cases[] = {
      {"ascii", "A", 1, 0x41},
      {"two bytes", "\xC3\xA9", 2, 0xE9},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
      {"four bytes", "\xF0\x9F\x8E\xAC", 4, 0x1F3AC},
      {"highest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"stray continuation", "\x80", 0, 0},
      {"Latin-1 letter", "\xE9 ", 0, 0},
      {"cut short", "\xE2\x82", 0, 0},
      {"overlong two", "\xC0\x80", 0, 0},
      {"overlong three", "\xE0\x80\x80", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"no lead", "\xFF", 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Seeded with 0xDEAD so that the check below can tell a refused sequence left the
    // out-parameter untouched.
    std::uint32_t Cp = 0xDEAD;
    EXPECT_EQ(ui::DecodeUtf8(C.Bytes, 0, Cp), C.Length);
    EXPECT_EQ(Cp, C.Length > 0 ? C.CodePoint : 0xDEAD);
  }
}

TEST(Utf8, ValidTextKeepsItsSequencesAndReplacesEachStrayByte) {
  EXPECT_EQ(ui::ValidUtf8("caf\xC3\xA9.wmv"), "caf\xC3\xA9.wmv");
  // Each byte that starts no sequence becomes its own U+FFFD, three bytes in the result: 0xE9
  // before the space, then 0xFF and 0xFE one by one.
  EXPECT_EQ(ui::ValidUtf8("caf\xE9 \xFF\xFE.wmv"), "caf\uFFFD \uFFFD\uFFFD.wmv");
  // A sequence cut short gets one replacement per byte, not one for the whole: 0xE2 is refused,
  // and then 0x82 is a stray continuation.
  EXPECT_EQ(ui::ValidUtf8("\xE2\x82"), "\uFFFD\uFFFD");
  EXPECT_EQ(ui::ValidUtf8(""), "");
}
