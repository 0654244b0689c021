// SPDX-License-Identifier: GPL-2.0-or-later
// Text through SDL_ttf, with font files found by fontconfig.
//
// Sizes: a negative TFont::Height is the em size in pixels and is what the
// font is opened at (SDL_ttf counts points at 72 dpi, so a point is a pixel).
// Hinting is FreeType's normal hinting, which makes "00:00 / 00:00" in Arial
// (or its metric twin Liberation Sans) at 12 pixels exactly 71 pixels wide;
// light-subpixel hinting would make it 72 and break the control bar's layout.
// A positive Height is the cell height (the line height) and takes the largest
// em size whose line is no taller; 0 is the framework's default font size.
//
// The line box is SDL_ttf's font height: the ascent rounded up above the
// baseline, the rest of the font's height below it (14 pixels for a 12-pixel
// Arial: 11 above, 3 below). Ink that reaches outside it (a ring over a
// capital) is cut off rather than growing the line, so that every line of a
// font has the same height and baseline.
//
// Everything here runs on the user-interface thread. Fonts and the most
// recent masks live in one cache that is freed at exit. A text that cannot
// be drawn (no usable font, a failure of SDL_ttf) is reported on standard
// error, once for each font, and then draws as nothing.
#include "ui/Text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <set>

#include "ui/Forms.h"
#include "ui/Utf8.h"

namespace ui {

namespace {

constexpr int DefaultEmPixels = 11;

struct TFontDeleter {
  void operator()(FcPattern* P) const { FcPatternDestroy(P); }
  void operator()(TTF_Font* F) const { TTF_CloseFont(F); }
  void operator()(SDL_Surface* S) const { SDL_FreeSurface(S); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TFontDeleter>;
using TFontPtr = std::unique_ptr<TTF_Font, TFontDeleter>;
using TSurfacePtr = std::unique_ptr<SDL_Surface, TFontDeleter>;

// SDL_ttf, started for as long as this lives.
class TTtfLibrary {
 public:
  TTtfLibrary() : FReady(TTF_Init() == 0) {}
  ~TTtfLibrary() {
    if (FReady) TTF_Quit();
  }
  TTtfLibrary(const TTtfLibrary&) = delete;
  TTtfLibrary& operator=(const TTtfLibrary&) = delete;
  bool Ready() const { return FReady; }

 private:
  bool FReady;
};

struct TFontFile {
  std::string Path;
  int Index = 0;
};

TFontFile MatchFontFile(const std::string& Family) {
  TFontFile Result;
  if (!FcInit()) return Result;
  const TPatternPtr Pattern(FcPatternCreate());
  if (!Pattern) return Result;
  // The family goes in as a value, not through FcNameParse, so that a name with
  // '-' or ':' in it is not read as size or style.
  FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  // SDL_ttf needs outlines to open a font at any size; rank scalable faces
  // above bitmap ones of the same name.
  FcPatternAddBool(Pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  FcResult Outcome = FcResultNoMatch;
  const TPatternPtr Match(FcFontMatch(nullptr, Pattern.get(), &Outcome));
  if (!Match) return Result;
  // The strings belong to Match.
  FcChar8* File = nullptr;
  if (FcPatternGetString(Match.get(), FC_FILE, 0, &File) == FcResultMatch && File) {
    Result.Path = reinterpret_cast<const char*>(File);
    int Index = 0;
    if (FcPatternGetInteger(Match.get(), FC_INDEX, 0, &Index) == FcResultMatch) Result.Index = Index;
  }
  return Result;
}

// The next code point of UTF-8 text; a malformed byte comes out as itself,
// which is as good a guess as any for measuring ink.
std::uint32_t NextCodePoint(const std::string& Text, std::size_t& Pos) {
  std::uint32_t Cp = static_cast<unsigned char>(Text[Pos]);
  const std::size_t Length = DecodeUtf8(Text, Pos, Cp);
  Pos += Length > 0 ? Length : 1;
  return Cp;
}

class TTextCache {
 public:
  static TTextCache& Instance() {
    static TTextCache Cache;
    return Cache;
  }

  TTextCache(const TTextCache&) = delete;
  TTextCache& operator=(const TTextCache&) = delete;

  // The opened font to measure or draw Text in, or null when there is no
  // usable font for the family, which is then reported.
  TTF_Font* Font(const TFont& Font, const std::string& Text) {
    // Fonts are keyed by face and size: a text key without text.
    const TTextRef Key{Font, NoText};
    auto It = FFonts.find(Key);
    if (It == FFonts.end()) It = FFonts.emplace(MakeTextKey(Key), FLibrary.Ready() ? Open(Font) : nullptr).first;
    if (!It->second && !Text.empty()) ReportFailure(Font, Text, FLibrary.Ready() ? "no usable font" : TTF_GetError());
    return It->second.get();
  }

  const TFontFile& File(const std::string& Family) {
    auto It = FFiles.find(Family);
    if (It == FFiles.end()) It = FFiles.emplace(Family, MatchFontFile(Family)).first;
    return It->second;
  }

  const TTextMask& Mask(const TFont& Font, const std::string& Text) {
    const TTextRef Key{Font, Text};
    auto It = FMasks.find(Key);
    if (It != FMasks.end()) return It->second;
    // A readout that changes every second makes a new line each time: hours
    // of playback must not pile them up.
    if (FMasks.size() >= MaxMasks) FMasks.clear();
    return FMasks.emplace(MakeTextKey(Key), Render(Font, Text)).first->second;
  }

 private:
  TTextCache() = default;
  // Teardown order: the masks, the fonts, then SDL_ttf itself (members are
  // destroyed in reverse).
  ~TTextCache() = default;

  TFontPtr Open(const TFont& Font) {
    const TFontFile& Where = File(Font.Name);
    if (Where.Path.empty()) return nullptr;
    const int Wanted = Font.Height < 0 ? -Font.Height : Font.Height > 0 ? Font.Height : DefaultEmPixels;
    TFontPtr F(TTF_OpenFontIndex(Where.Path.c_str(), Wanted, Where.Index));
    if (!F) return nullptr;
    TTF_SetFontHinting(F.get(), TTF_HINTING_NORMAL);
    TTF_SetFontKerning(F.get(), 1);
    if (Font.Height > 0) {
      for (int Em = Wanted - 1; Em >= 1 && TTF_FontHeight(F.get()) > Font.Height; --Em) TTF_SetFontSize(F.get(), Em);
    }
    return F;
  }

  // Says on standard error that Text cannot be drawn in Font and why; once
  // for each font, so that a readout failing every second is one line.
  void ReportFailure(const TFont& Font, const std::string& Text, const std::string& Why) {
    if (!FReported.insert(MakeTextKey(TTextRef{Font, NoText})).second) return;
    LogMessage("Cannot draw the text \"" + Text + "\" in the font \"" + Font.Name + "\" (" + Why + ")");
  }

  TTextMask Render(const TFont& Font, const std::string& Text) {
    TTextMask Mask;
    TTF_Font* F = this->Font(Font, Text);
    if (!F) return Mask;
    const TSize Size = MeasureText(Font, Text);
    Mask.Width = Size.Width;
    Mask.Height = Size.Height;
    Mask.Coverage.assign(std::size_t(Mask.Width) * Mask.Height, 0);
    if (Mask.Width == 0 || Mask.Height == 0) return Mask;

    TSurfacePtr Argb(TTF_RenderUTF8_Blended(F, Text.c_str(), SDL_Color{255, 255, 255, 255}));
    if (Argb && Argb->format->format != SDL_PIXELFORMAT_ARGB8888)
      Argb.reset(SDL_ConvertSurfaceFormat(Argb.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!Argb) {
      ReportFailure(Font, Text, SDL_GetError());
      return Mask;
    }
    // SDL_ttf grows the surface above the line when a glyph's ink reaches over
    // the ascent; skip those rows so that the baseline stays where the line box
    // puts it.
    int Above = 0;
    const int Ascent = TTF_FontAscent(F);
    for (std::size_t Pos = 0; Pos < Text.size();) {
      int MaxY = 0;
      if (TTF_GlyphMetrics32(F, NextCodePoint(Text, Pos), nullptr, nullptr, nullptr, &MaxY, nullptr) == 0)
        Above = std::max(Above, MaxY - Ascent);
    }
    Above = std::min(Above, std::max(0, Argb->h - Mask.Height));
    const int Rows = std::min(Mask.Height, Argb->h - Above);
    const int Cols = std::min(Mask.Width, Argb->w);
    SDL_LockSurface(Argb.get());
    for (int Y = 0; Y < Rows; ++Y) {
      const auto* Src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(Argb->pixels) +
                                                               (Y + Above) * Argb->pitch);
      std::uint8_t* Dst = &Mask.Coverage[std::size_t(Y) * Mask.Width];
      for (int X = 0; X < Cols; ++X) Dst[X] = std::uint8_t(Src[X] >> 24);
    }
    SDL_UnlockSurface(Argb.get());
    return Mask;
  }

  static constexpr std::size_t MaxMasks = 256;
  inline static const std::string NoText;
  TTtfLibrary FLibrary;
  std::map<std::string, TFontFile> FFiles;
  TTextKeyMap<TFontPtr> FFonts;
  TTextKeyMap<TTextMask> FMasks;
  std::set<TTextKey, TTextKeyLess> FReported;
};

}  // namespace

TSize MeasureText(const TFont& Font, const std::string& Text) {
  TTF_Font* F = TTextCache::Instance().Font(Font, Text);
  if (!F) return {};
  TSize Size{0, TTF_FontHeight(F)};
  int W = 0, H = 0;
  if (!Text.empty() && TTF_SizeUTF8(F, Text.c_str(), &W, &H) == 0) Size.Width = W;
  return Size;
}

const TTextMask& RasterizeText(const TFont& Font, const std::string& Text) {
  return TTextCache::Instance().Mask(Font, Text);
}

std::string FontFileFor(const TFont& Font) {
  return TTextCache::Instance().File(Font.Name).Path;
}

}  // namespace ui
