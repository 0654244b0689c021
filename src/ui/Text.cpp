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
// recent masks live in one cache that is freed at exit.
#include "ui/Text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "ui/Utf8.h"

namespace ui {

namespace {

constexpr int DefaultEmPixels = 11;

struct TFontFile {
  std::string Path;
  int Index = 0;
};

TFontFile MatchFontFile(const std::string& Family) {
  TFontFile Result;
  if (!FcInit()) return Result;
  FcPattern* Pattern = FcPatternCreate();
  if (!Pattern) return Result;
  // The family goes in as a value, not through FcNameParse, so that a name with
  // '-' or ':' in it is not read as size or style.
  FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  // SDL_ttf needs outlines to open a font at any size; rank scalable faces
  // above bitmap ones of the same name.
  FcPatternAddBool(Pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
  FcDefaultSubstitute(Pattern);
  FcResult Outcome = FcResultNoMatch;
  FcPattern* Match = FcFontMatch(nullptr, Pattern, &Outcome);
  if (Match) {
    FcChar8* File = nullptr;
    if (FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch && File) {
      Result.Path = reinterpret_cast<const char*>(File);
      int Index = 0;
      if (FcPatternGetInteger(Match, FC_INDEX, 0, &Index) == FcResultMatch) Result.Index = Index;
    }
    FcPatternDestroy(Match);
  }
  FcPatternDestroy(Pattern);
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

// Keys compare without building a key object, so a cache hit allocates nothing.
struct TFontKey {
  std::string Name;
  int Height;
};
struct TMaskKey {
  std::string Name;
  int Height;
  std::string Text;
};
struct TKeyLess {
  using is_transparent = void;
  static std::tuple<const std::string&, int> Tie(const TFontKey& K) { return {K.Name, K.Height}; }
  static std::tuple<const std::string&, int> Tie(const TFont& F) { return {F.Name, F.Height}; }
  bool operator()(const TFontKey& A, const TFontKey& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TFontKey& A, const TFont& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TFont& A, const TFontKey& B) const { return Tie(A) < Tie(B); }
};
struct TMaskLookup {
  const TFont& Font;
  const std::string& Text;
};
struct TMaskLess {
  using is_transparent = void;
  static std::tuple<const std::string&, int, const std::string&> Tie(const TMaskKey& K) {
    return {K.Name, K.Height, K.Text};
  }
  static std::tuple<const std::string&, int, const std::string&> Tie(const TMaskLookup& L) {
    return {L.Font.Name, L.Font.Height, L.Text};
  }
  bool operator()(const TMaskKey& A, const TMaskKey& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TMaskKey& A, const TMaskLookup& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TMaskLookup& A, const TMaskKey& B) const { return Tie(A) < Tie(B); }
};

class TTextCache {
 public:
  static TTextCache& Instance() {
    static TTextCache Cache;
    return Cache;
  }

  TTextCache(const TTextCache&) = delete;
  TTextCache& operator=(const TTextCache&) = delete;

  // The opened font, or null when there is no usable font for the family.
  TTF_Font* Font(const TFont& Font) {
    auto It = FFonts.find(Font);
    if (It != FFonts.end()) return It->second;
    TTF_Font* Opened = FReady ? Open(Font) : nullptr;
    FFonts.emplace(TFontKey{Font.Name, Font.Height}, Opened);
    return Opened;
  }

  const TFontFile& File(const std::string& Family) {
    auto It = FFiles.find(Family);
    if (It == FFiles.end()) It = FFiles.emplace(Family, MatchFontFile(Family)).first;
    return It->second;
  }

  const TTextMask& Mask(const TFont& Font, const std::string& Text) {
    auto It = FMasks.find(TMaskLookup{Font, Text});
    if (It != FMasks.end()) return It->second;
    // A readout that changes every second makes a new line each time: hours
    // of playback must not pile them up.
    if (FMasks.size() >= MaxMasks) FMasks.clear();
    return FMasks.emplace(TMaskKey{Font.Name, Font.Height, Text}, Render(Font, Text)).first->second;
  }

 private:
  TTextCache() : FReady(TTF_Init() == 0) {}
  ~TTextCache() {
    FMasks.clear();
    for (auto& Entry : FFonts)
      if (Entry.second) TTF_CloseFont(Entry.second);
    FFonts.clear();
    if (FReady) TTF_Quit();
  }

  TTF_Font* Open(const TFont& Font) {
    const TFontFile& Where = File(Font.Name);
    if (Where.Path.empty()) return nullptr;
    const int Wanted = Font.Height < 0 ? -Font.Height : Font.Height > 0 ? Font.Height : DefaultEmPixels;
    TTF_Font* F = TTF_OpenFontIndex(Where.Path.c_str(), Wanted, Where.Index);
    if (!F) return nullptr;
    TTF_SetFontHinting(F, TTF_HINTING_NORMAL);
    TTF_SetFontKerning(F, 1);
    if (Font.Height > 0) {
      for (int Em = Wanted - 1; Em >= 1 && TTF_FontHeight(F) > Font.Height; --Em) TTF_SetFontSize(F, Em);
    }
    return F;
  }

  TTextMask Render(const TFont& Font, const std::string& Text) {
    TTextMask Mask;
    TTF_Font* F = this->Font(Font);
    if (!F) return Mask;
    const TSize Size = MeasureText(Font, Text);
    Mask.Width = Size.Width;
    Mask.Height = Size.Height;
    Mask.Coverage.assign(std::size_t(Mask.Width) * Mask.Height, 0);
    if (Mask.Width == 0 || Mask.Height == 0) return Mask;

    SDL_Surface* Rendered = TTF_RenderUTF8_Blended(F, Text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!Rendered) return Mask;
    SDL_Surface* Argb = Rendered;
    if (Rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
      Argb = SDL_ConvertSurfaceFormat(Rendered, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(Rendered);
      if (!Argb) return Mask;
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
    SDL_LockSurface(Argb);
    for (int Y = 0; Y < Rows; ++Y) {
      const auto* Src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(Argb->pixels) +
                                                               (Y + Above) * Argb->pitch);
      std::uint8_t* Dst = &Mask.Coverage[std::size_t(Y) * Mask.Width];
      for (int X = 0; X < Cols; ++X) Dst[X] = std::uint8_t(Src[X] >> 24);
    }
    SDL_UnlockSurface(Argb);
    SDL_FreeSurface(Argb);
    return Mask;
  }

  static constexpr std::size_t MaxMasks = 256;
  bool FReady;
  std::map<std::string, TFontFile> FFiles;
  std::map<TFontKey, TTF_Font*, TKeyLess> FFonts;
  std::map<TMaskKey, TTextMask, TMaskLess> FMasks;
};

}  // namespace

TSize MeasureText(const TFont& Font, const std::string& Text) {
  TTF_Font* F = TTextCache::Instance().Font(Font);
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
