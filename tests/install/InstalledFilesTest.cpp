// SPDX-License-Identifier: GPL-2.0-or-later
// The files the build installs for the desktop, read back the way the
// desktop reads them: the icons decoded by libpng, the scalable icon's
// shapes, the desktop entry's keys against the running window.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "assets/BarImages.h"
#include "support/Files.h"
#include "support/RealPlayer.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

struct TDecoded {
  bool Ok = false;
  std::string Error;
  int Width = 0;
  int Height = 0;
  bool FileHasAlpha = false;
  std::vector<png_byte> Rgba;  // 4 bytes a pixel, top row first
};

TDecoded DecodePng(const std::string& Path) {
  TDecoded D;
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) {
    D.Error = Image.message;
    return D;
  }
  D.Width = int(Image.width);
  D.Height = int(Image.height);
  D.FileHasAlpha = (Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  Image.format = PNG_FORMAT_RGBA;
  D.Rgba.resize(PNG_IMAGE_SIZE(Image));
  D.Ok = png_image_finish_read(&Image, nullptr, D.Rgba.data(), 0, nullptr) != 0;
  if (!D.Ok) D.Error = Image.message;
  png_image_free(&Image);
  return D;
}

std::string IconPath(int Size) {
  const std::string S = std::to_string(Size);
  return std::string(CORVELLE_BUILD_DIR) + "/icons/" + S + "x" + S + "/corvelle-player.png";
}

// The desktop entry's keys of its [Desktop Entry] group.
std::map<std::string, std::string> DesktopKeys(const std::string& Text) {
  std::map<std::string, std::string> Keys;
  const std::regex Line(R"(^([A-Za-z0-9-]+)=(.*)$)");
  std::smatch M;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string L = Text.substr(Start, End - Start);
    if (std::regex_match(L, M, Line)) Keys[M[1]] = M[2];
    Start = End + 1;
  }
  return Keys;
}

}  // namespace

// Every installed size decodes as an 8-bit RGBA picture of its size: the
// drawn film strip where it is opaque, and the black beside the strip
// transparent, so the icon sits on any panel's colour.
TEST(InstalledFiles, IconsDecodeAtTheirSizesWithTransparency) {
  for (int Size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(Size);
    const TDecoded D = DecodePng(IconPath(Size));
    ASSERT_TRUE(D.Ok) << D.Error;
    EXPECT_EQ(D.Width, Size);
    EXPECT_EQ(D.Height, Size);
    EXPECT_TRUE(D.FileHasAlpha);
    const ui::TBitmapPtr Drawn = assets::Icon(Size);
    int Transparent = 0, Opaque = 0, Wrong = 0;
    for (int Y = 0; Y < Size; ++Y)
      for (int X = 0; X < Size; ++X) {
        const png_byte* P = &D.Rgba[(std::size_t(Y) * Size + X) * 4];
        if (P[3] == 0) {
          ++Transparent;
          Wrong += Drawn->Pixel(X, Y) != ui::clBlack;  // only the black around the strip is let through
        } else {
          ++Opaque;
          Wrong += P[3] != 255 || ui::Rgb(P[0], P[1], P[2]) != Drawn->Pixel(X, Y);
        }
      }
    EXPECT_EQ(Wrong, 0);
    // The strip is 12 of 16 columns: a quarter of the square is see-through.
    EXPECT_EQ(Transparent, Size * Size / 4);
    EXPECT_EQ(Opaque, Size * Size * 3 / 4);
    const png_byte* Corner = &D.Rgba[0];
    EXPECT_EQ(Corner[3], 0);
  }
}

// The scalable icon is the same picture: its rectangles, painted on the
// 16 x 16 grid, give the 16-pixel icon pixel for pixel.
TEST(InstalledFiles, ScalableIconIsTheDrawnIcon) {
  const std::string Svg = test::ReadFile(std::string(CORVELLE_SOURCE_DIR) + "/assets/corvelle-player.svg");
  ASSERT_FALSE(Svg.empty());
  EXPECT_NE(Svg.find(R"(viewBox="0 0 16 16")"), std::string::npos);
  std::vector<std::int64_t> Painted(16 * 16, -1);  // -1 transparent, else 0xRRGGBB
  // Each <g fill> group, and each rectangle with its own fill or its group's.
  const std::regex Element(
      R"re(<g fill="#([0-9a-f]{6})">|</g>|<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"(?: fill="#([0-9a-f]{6})")?/>)re");
  std::string GroupFill;
  int Rects = 0;
  for (std::sregex_iterator It(Svg.begin(), Svg.end(), Element), End; It != End; ++It) {
    const std::smatch& M = *It;
    if (M[1].matched) {
      GroupFill = M[1];
    } else if (M.str(0) == "</g>") {
      GroupFill.clear();
    } else {
      const std::string Fill = M[6].matched ? M.str(6) : GroupFill;
      ASSERT_FALSE(Fill.empty()) << M.str(0);
      ++Rects;
      for (int Y = std::stoi(M[3]); Y < std::stoi(M[3]) + std::stoi(M[5]); ++Y)
        for (int X = std::stoi(M[2]); X < std::stoi(M[2]) + std::stoi(M[4]); ++X) {
          ASSERT_TRUE(X < 16 && Y < 16) << M.str(0);
          Painted[std::size_t(Y) * 16 + X] = std::stoll(Fill, nullptr, 16);
        }
    }
  }
  ASSERT_GT(Rects, 0);
  const ui::TBitmapPtr Drawn = assets::Icon(16);
  const std::vector<std::uint8_t> Alpha = assets::IconAlpha(16);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      const std::int64_t Expected = Alpha[std::size_t(Y) * 16 + X] ? std::int64_t(Drawn->Pixel(X, Y)) : -1;
      EXPECT_EQ(Painted[std::size_t(Y) * 16 + X], Expected) << "at " << X << ", " << Y;
    }
}

// The entry's ID, TryExec and Exec name the program, and StartupWMClass is
// the class the real window carries on X11, so that a panel groups the
// running window under the menu entry that started it.
TEST(InstalledFiles, DesktopEntryMatchesTheProgramAndItsWindow) {
  const std::string EntryPath = CORVELLE_DESKTOP_ENTRY;
  const std::map<std::string, std::string> Keys = DesktopKeys(test::ReadFile(EntryPath));
  const std::string Binary = "CorvellePlayer";
  EXPECT_EQ(EntryPath.substr(EntryPath.rfind('/') + 1), Binary + ".desktop");
  ASSERT_EQ(Keys.count("TryExec"), 1u);
  EXPECT_EQ(Keys.at("TryExec"), Binary);
  ASSERT_EQ(Keys.count("Exec"), 1u);
  EXPECT_EQ(Keys.at("Exec"), Binary + " %F");
  ASSERT_EQ(Keys.count("StartupWMClass"), 1u);
  EXPECT_EQ(Keys.count("Keywords"), 1u);

  test::TRealPlayer P(1024, 768, {test::SamplePath()});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  const std::vector<std::string> Ids = P.Input.SearchName("^Corvelle Player$");
  ASSERT_EQ(Ids.size(), 1u);
  ::Display* Connection = XOpenDisplay(P.X.Display().c_str());
  ASSERT_NE(Connection, nullptr);
  XClassHint Hint{};
  const bool HasClass = XGetClassHint(Connection, ::Window(std::stoul(Ids[0])), &Hint) != 0;
  const std::string Name = HasClass && Hint.res_name ? Hint.res_name : "";
  const std::string Class = HasClass && Hint.res_class ? Hint.res_class : "";
  if (Hint.res_name) XFree(Hint.res_name);
  if (Hint.res_class) XFree(Hint.res_class);
  XCloseDisplay(Connection);
  EXPECT_EQ(Class, Keys.at("StartupWMClass"));
  EXPECT_EQ(Name, Binary);
  ASSERT_TRUE(P.PictureMoves(test::VideoArea1024)) << "the video does not play";
  P.Input.WindowFocus(Ids[0]);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
}
