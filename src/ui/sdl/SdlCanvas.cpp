// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing: one SDL_Renderer, SDL's software one unless SDL_RENDER_DRIVER
// names another (see SdlPlatform.cpp), drawing straight into the window's own
// image; on the GL path SDL's OpenGL one, with the video's pictures in a
// texture of the GL output's (ui/sdl/SdlGlOutput.h). Bitmaps and text lines become static textures kept while they are
// used; the video has one streaming texture that is uploaded only when the
// source has a new frame.
//
// A frame is recorded first and drawn at EndFrame, less what later opaque
// drawing covers: the clear and the window's background under the video
// panel are never drawn. On SDL's software renderer a picture of the panel's
// size costs no copy at all when its source can render into memory lent to
// it: the canvas lends the source the window image's memory at the picture's
// place, the source renders each picture there, and the canvas asks for the
// picture again only where other drawing (the bar over it, say) spoilt it
// and the frame does not cover that again. A source that cannot is copied
// straight from its buffer into the window's image, with no texture in
// between. A frame allocates nothing once its textures exist.
#include "ui/sdl/SdlCanvas.h"

#include <iterator>

#include "ui/sdl/SdlGlOutput.h"

namespace ui {

namespace {

// Textures not drawn for this many frames are released; a sweep runs every
// SweepFrames frames.
constexpr std::uint64_t KeepFrames = 600;
constexpr std::uint64_t SweepFrames = 256;

// Fills split no further than this; drawing a piece twice is only slower.
constexpr std::size_t MaxFillPieces = 32;

SDL_Rect ToSdl(const TRect& R) {
  return SDL_Rect{R.Left, R.Top, R.Width(), R.Height()};
}

// The parts of R outside Hole, appended to Out: at most four rectangles.
void Subtract(const TRect& R, const TRect& Hole, std::vector<TRect>& Out) {
  const TRect Cut = R.Intersect(Hole);
  if (Cut.IsEmpty()) {
    Out.push_back(R);
    return;
  }
  if (Cut.Top > R.Top) Out.push_back({R.Left, R.Top, R.Right, Cut.Top});
  if (Cut.Bottom < R.Bottom) Out.push_back({R.Left, Cut.Bottom, R.Right, R.Bottom});
  if (Cut.Left > R.Left) Out.push_back({R.Left, Cut.Top, Cut.Left, Cut.Bottom});
  if (Cut.Right < R.Right) Out.push_back({Cut.Right, Cut.Top, R.Right, Cut.Bottom});
}

bool Covers(const TRect& Outer, const TRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

}  // namespace

TSdlCanvas::TSdlCanvas() {
  FScratch.reserve(64 * 64);
  FCommands.reserve(64);
  FCovers.reserve(64);
  FPieces.reserve(4 * MaxFillPieces);
  FSplit.reserve(4 * MaxFillPieces);
}

TSdlCanvas::~TSdlCanvas() {
  ReleaseTextures();
  if (FWatching) SDL_DelEventWatch(&TSdlCanvas::OnSdlEvent, this);
}

void TSdlCanvas::Attach(SDL_Renderer* Renderer) {
  ReleaseTextures();
  if (FWatching) SDL_DelEventWatch(&TSdlCanvas::OnSdlEvent, this);
  FWatching = false;
  FRenderer = Renderer;
  FClipOn = false;
  SDL_RendererInfo Info{};
  FDirectVideo = Renderer && SDL_GetRendererInfo(Renderer, &Info) == 0 && (Info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                 SDL_RenderGetWindow(Renderer) != nullptr;
  // SDL makes the window's image again at the first use after a size
  // change; the watch sees the change as SDL reports it, before that use.
  if (FDirectVideo) {
    SDL_AddEventWatch(&TSdlCanvas::OnSdlEvent, this);
    FWatching = true;
  }
}

int TSdlCanvas::OnSdlEvent(void* Canvas, SDL_Event* Event) {
  auto* Self = static_cast<TSdlCanvas*>(Canvas);
  if (Event->type != SDL_WINDOWEVENT || Event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED || !Self->FLoan ||
      !Self->FRenderer)
    return 0;
  SDL_Window* Window = SDL_RenderGetWindow(Self->FRenderer);
  if (Window && SDL_GetWindowID(Window) == Event->window.windowID) Self->EndLoan();
  return 0;
}

void TSdlCanvas::EndLoan() {
  if (FLoan) FLoan->Pixels = nullptr;
  FLoan.reset();
  FLoanSource = nullptr;
  FSpoilt.clear();
}

void TSdlCanvas::ReleaseTextures() {
  EndLoan();
  FCommands.clear();
  FRetired.clear();
  FBitmaps.clear();
  FTexts.clear();
  FVideo.reset();
  FVideoSource = nullptr;
  FPicture.reset();
}

void TSdlCanvas::BeginFrame() {
  ++FFrame;
  FCommands.clear();
  FLentThisFrame = nullptr;
  if (!FRenderer) return;
  // The clear: black wherever nothing else is drawn.
  int W = 0, H = 0;
  if (SDL_GetRendererOutputSize(FRenderer, &W, &H) != 0) return;
  const TRect All = TRect::FromBounds(0, 0, W, H);
  FillRect(All, clBlack, All);
}

void TSdlCanvas::EndFrame() {
  if (!FRenderer) return;
  Cull();
  Draw();
  FCommands.clear();
  SDL_RenderPresent(FRenderer);
  FRetired.clear();
  if (FFrame % SweepFrames == 0) Sweep();
}

void TSdlCanvas::FillRect(const TRect& R, TColor Color, const TRect& Clip) {
  if (FRenderer) Record(nullptr, R, Clip, true, Color);
}

void TSdlCanvas::DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) {
  if (!FRenderer || Bitmap.Empty() || Dest.Intersect(Clip).IsEmpty()) return;
  TCachedTexture& Entry = FBitmaps[Bitmap.Serial()];
  if (!Entry.Texture && Entry.LastFrame == 0) {
    Entry.Texture.reset(SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, Bitmap.Width(),
                                          Bitmap.Height()));
    if (Entry.Texture) {
      SDL_UpdateTexture(Entry.Texture.get(), nullptr, Bitmap.Pixels().data(), Bitmap.Width() * 4);
      SDL_SetTextureScaleMode(Entry.Texture.get(), SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(Entry.Texture.get(), SDL_BLENDMODE_NONE);
    }
  }
  Entry.LastFrame = FFrame;
  // Bitmaps are opaque and drawn without blending.
  if (Entry.Texture) Record(Entry.Texture.get(), Dest, Clip, true, clWhite);
}

void TSdlCanvas::DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) {
  if (!FRenderer || Text.empty()) return;
  const TTextRef Ref{Font, Text};
  auto It = FTexts.find(Ref);
  if (It == FTexts.end()) It = FTexts.emplace(MakeTextKey(Ref), MakeText(Font, Text)).first;
  TCachedTexture& Entry = It->second;
  Entry.LastFrame = FFrame;
  if (!Entry.Texture) return;
  Record(Entry.Texture.get(), TRect::FromBounds(X, Y, Entry.Width, Entry.Height), Clip, false, Font.Color);
}

void TSdlCanvas::DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) {
  if (!FRenderer || Dest.Intersect(Clip).IsEmpty() || !Source.HasFrame()) return;
  // The GL path: the source has rendered its picture into the output's
  // texture, which is drawn like a bitmap (scaled only while the panel's
  // size and the picture's differ, for the moment of a resize).
  if (FGlOutput && Source.GlOutput() == static_cast<const IGlVideoOutput*>(FGlOutput)) {
    SDL_Texture* Picture = FGlOutput->Picture(Source.FrameWidth(), Source.FrameHeight());
    // Rendered before the renderer existed, or at another size: once more.
    if (!Picture) {
      Source.RenderAgain();
      Picture = FGlOutput->Picture(Source.FrameWidth(), Source.FrameHeight());
    }
    if (!Picture) return;
    const bool Scaled = Source.FrameWidth() != Dest.Width() || Source.FrameHeight() != Dest.Height();
    SDL_SetTextureScaleMode(Picture, Scaled ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    Record(Picture, Dest, Clip, true, clWhite);
    return;
  }
  // One loan a frame: a second picture is copied.
  const bool LoanFree = FLentThisFrame == nullptr || FLentThisFrame == &Source;
  if (FDirectVideo && LoanFree && Dest.Intersect(Clip) == Dest && Source.FrameWidth() == Dest.Width() &&
      Source.FrameHeight() == Dest.Height() && Lend(Source, Dest)) {
    FLentThisFrame = &Source;
    const std::uint64_t Serial = Source.FrameSerial();
    if (Serial != FLoanSerial) {
      // A new picture went into the lent area, over whatever was there.
      FLoanSerial = Serial;
      FSpoilt.clear();
    }
    if (TDrawCommand* C = Record(nullptr, Dest, Clip, true, clWhite)) C->Direct = &Source;
    return;
  }
  const std::uint8_t* Pixels = Source.FramePixels();
  const int W = Source.FrameWidth();
  const int H = Source.FrameHeight();
  if (!Pixels || W <= 0 || H <= 0) return;
  if (FDirectVideo && W == Dest.Width() && H == Dest.Height()) {
    if (TDrawCommand* C = Record(nullptr, Dest, Clip, true, clWhite)) {
      C->Pixels = Pixels;
      C->Stride = Source.FrameStride();
    }
    return;
  }
  if (!FVideo || W != FVideoWidth || H != FVideoHeight) {
    // A recorded command may still name the texture it replaces.
    if (FVideo) FRetired.push_back(std::move(FVideo));
    // bgr0 bytes are SDL's RGB888 on a little-endian machine.
    FVideo.reset(SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, W, H));
    FVideoWidth = W;
    FVideoHeight = H;
    FVideoSource = nullptr;
    if (!FVideo) return;
    SDL_SetTextureScaleMode(FVideo.get(), SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(FVideo.get(), SDL_BLENDMODE_NONE);
  }
  const std::uint64_t Serial = Source.FrameSerial();
  if (&Source != FVideoSource || Serial != FVideoSerial) {
    SDL_UpdateTexture(FVideo.get(), nullptr, Pixels, Source.FrameStride());
    FVideoSource = &Source;
    FVideoSerial = Serial;
  }
  Record(FVideo.get(), Dest, Clip, true, clWhite);
}

bool TSdlCanvas::Lend(IVideoSource& Source, const TRect& Dest) {
  SDL_Surface* Image = SDL_GetWindowSurface(SDL_RenderGetWindow(FRenderer));
  // bgr0 bytes are the image's pixels only in SDL's RGB888, the format of a
  // 24-bit window; with an alpha channel they would be transparent. A width
  // of whole 16-pixel blocks: the engine's SIMD converters may write a row in
  // blocks, and past its end would be the image beyond the picture's place.
  if (!Image || Image->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(Image) || Dest.Left < 0 ||
      Dest.Top < 0 || Dest.Right > Image->w || Dest.Bottom > Image->h || Dest.Width() % 16 != 0) {
    EndLoan();
    return false;
  }
  std::uint8_t* Pixels =
      static_cast<std::uint8_t*>(Image->pixels) + std::size_t(Dest.Top) * Image->pitch + std::size_t(Dest.Left) * 4;
  // Still lent, and still taken: a source that gave it back, or is gone,
  // holds no share of it.
  if (FLoan && FLoanSource == &Source && FLoan->Pixels == Pixels && FLoan->Stride == Image->pitch &&
      FLoanArea == Dest && FLoan.use_count() > 1)
    return true;
  EndLoan();
  auto Loan = std::make_shared<TFrameTarget>(TFrameTarget{Pixels, Image->pitch, Dest.Width(), Dest.Height()});
  SDL_RenderFlush(FRenderer);
  if (!Source.LendTarget(Loan) || Loan.use_count() == 1) {
    Loan->Pixels = nullptr;
    return false;
  }
  // The source has rendered its picture into the area.
  FLoan = std::move(Loan);
  FLoanSource = &Source;
  FLoanArea = Dest;
  FLoanSerial = Source.FrameSerial();
  return true;
}

// Sets the renderer's clip only when it changes; null clips nothing.
void TSdlCanvas::SetClip(const SDL_Rect* Clip) {
  if (!Clip) {
    if (FClipOn) SDL_RenderSetClipRect(FRenderer, nullptr);
    FClipOn = false;
    return;
  }
  if (FClipOn && SDL_RectEquals(Clip, &FClip)) return;
  FClip = *Clip;
  FClipOn = true;
  SDL_RenderSetClipRect(FRenderer, &FClip);
}

// Records a copy of the whole texture to Dest, within Clip, or with no
// texture a fill of Dest. Opaque: the texture has no transparent pixels and
// is drawn without blending (a fill always is). Color: a fill's colour, the
// colour modulation of a blended texture.
TSdlCanvas::TDrawCommand* TSdlCanvas::Record(SDL_Texture* Texture, const TRect& Dest, const TRect& Clip, bool Opaque,
                                             TColor Color) {
  const TRect Visible = Dest.Intersect(Clip);
  if (Visible.IsEmpty()) return nullptr;
  TDrawCommand& C = FCommands.emplace_back();
  C.Area = Visible;
  C.Dest = Dest;
  C.Texture = Texture;
  C.Color = Color;
  C.Opaque = Opaque;
  return &C;
}

// Marks what later opaque drawing covers: copies that lie wholly under
// one later opaque command are skipped, fills keep only their uncovered
// parts.
void TSdlCanvas::Cull() {
  FCovers.clear();
  FPieces.clear();
  for (auto It = FCommands.rbegin(); It != FCommands.rend(); ++It) {
    TDrawCommand& C = *It;
    C.Skip = false;
    if (C.Direct) FAfterVideo = FCovers;
    if (C.Texture || C.Pixels || C.Direct) {
      for (const TRect& Cover : FCovers) {
        if (Covers(Cover, C.Area)) {
          C.Skip = true;
          break;
        }
      }
    } else {
      C.FirstPiece = FPieces.size();
      FPieces.push_back(C.Area);
      for (const TRect& Cover : FCovers) {
        const std::size_t Count = FPieces.size() - C.FirstPiece;
        if (Count == 0 || Count > MaxFillPieces) break;
        FSplit.clear();
        for (std::size_t I = C.FirstPiece; I < FPieces.size(); ++I) Subtract(FPieces[I], Cover, FSplit);
        FPieces.resize(C.FirstPiece);
        FPieces.insert(FPieces.end(), FSplit.begin(), FSplit.end());
      }
      C.EndPiece = FPieces.size();
      C.Skip = C.EndPiece == C.FirstPiece;
    }
    if (C.Opaque && !C.Skip) FCovers.push_back(C.Area);
  }
}

void TSdlCanvas::Draw() {
  for (const TDrawCommand& C : FCommands) {
    if (C.Skip) continue;
    if (C.Direct) {
      DrawDirect(C);
      continue;
    }
    if (FLoan && (C.Texture || C.Pixels)) Spoil(C.Area);
    if (C.Pixels) {
      DrawPicture(C);
      continue;
    }
    if (!C.Texture) {
      SetClip(nullptr);
      SDL_SetRenderDrawColor(FRenderer, RedOf(C.Color), GreenOf(C.Color), BlueOf(C.Color), 255);
      for (std::size_t I = C.FirstPiece; I < C.EndPiece; ++I) {
        if (FLoan) Spoil(FPieces[I]);
        const SDL_Rect Rect = ToSdl(FPieces[I]);
        SDL_RenderFillRect(FRenderer, &Rect);
      }
      continue;
    }
    if (C.Area == C.Dest) {
      SetClip(nullptr);
    } else {
      const SDL_Rect Clip = ToSdl(C.Area);
      SetClip(&Clip);
    }
    if (!C.Opaque) SDL_SetTextureColorMod(C.Texture, RedOf(C.Color), GreenOf(C.Color), BlueOf(C.Color));
    const SDL_Rect D = ToSdl(C.Dest);
    SDL_RenderCopy(FRenderer, C.Texture, nullptr, &D);
  }
}

// The picture is in the lent area already. Where it was drawn over since,
// and this frame does not draw opaquely over it again, the source renders it
// again.
void TSdlCanvas::DrawDirect(const TDrawCommand& C) {
  bool Again = false;
  for (const TRect& Spot : FSpoilt) {
    bool Covered = false;
    for (const TRect& Cover : FAfterVideo) Covered = Covered || Covers(Cover, Spot);
    Again = Again || !Covered;
  }
  FSpoilt.clear();
  if (!Again || C.Direct != FLoanSource) return;
  SDL_RenderFlush(FRenderer);
  C.Direct->RenderAgain();
  FLoanSerial = C.Direct->FrameSerial();
}

void TSdlCanvas::Spoil(const TRect& Area) {
  const TRect Spot = Area.Intersect(FLoanArea);
  if (Spot.IsEmpty()) return;
  // Past a few spots the whole area stands for them.
  if (FSpoilt.size() >= MaxFillPieces) FSpoilt.assign(1, FLoanArea);
  if (FSpoilt.size() == 1 && FSpoilt[0] == FLoanArea) return;
  FSpoilt.push_back(Spot);
}

// Copies the visible part of a picture into the window's image, after what
// the renderer has batched so far, keeping the image's clip as it was.
void TSdlCanvas::DrawPicture(const TDrawCommand& C) {
  SDL_RenderFlush(FRenderer);
  SDL_Surface* Target = SDL_GetWindowSurface(SDL_RenderGetWindow(FRenderer));
  if (!Target) return;
  const int W = C.Dest.Width(), H = C.Dest.Height();
  if (!FPicture || FPicture->pixels != C.Pixels || FPicture->w != W || FPicture->h != H ||
      FPicture->pitch != C.Stride) {
    FPicture.reset(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(C.Pixels), W, H, 32, C.Stride,
                                                      SDL_PIXELFORMAT_RGB888));
    if (!FPicture) return;
    SDL_SetSurfaceBlendMode(FPicture.get(), SDL_BLENDMODE_NONE);
  }
  SDL_Rect From{C.Area.Left - C.Dest.Left, C.Area.Top - C.Dest.Top, C.Area.Width(), C.Area.Height()};
  SDL_Rect To = ToSdl(C.Area);
  SDL_Rect Clip{};
  SDL_GetClipRect(Target, &Clip);
  SDL_SetClipRect(Target, nullptr);
  SDL_BlitSurface(FPicture.get(), &From, Target, &To);
  SDL_SetClipRect(Target, &Clip);
}

TSdlCanvas::TCachedTexture TSdlCanvas::MakeText(const TFont& Font, const std::string& Text) {
  TCachedTexture Entry;
  const TTextMask& Mask = RasterizeText(Font, Text);
  if (Mask.Width <= 0 || Mask.Height <= 0) return Entry;
  Entry.Width = Mask.Width;
  Entry.Height = Mask.Height;
  Entry.Texture.reset(
      SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, Mask.Width, Mask.Height));
  if (!Entry.Texture) return Entry;
  // White with the coverage as alpha; the colour comes from the colour mod.
  FScratch.resize(Mask.Coverage.size());
  for (std::size_t I = 0; I < Mask.Coverage.size(); ++I) FScratch[I] = (Uint32(Mask.Coverage[I]) << 24) | 0xFFFFFF;
  SDL_UpdateTexture(Entry.Texture.get(), nullptr, FScratch.data(), Mask.Width * 4);
  SDL_SetTextureBlendMode(Entry.Texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(Entry.Texture.get(), SDL_ScaleModeNearest);
  return Entry;
}

void TSdlCanvas::Sweep() {
  const auto Stale = [this](const TCachedTexture& Entry) { return Entry.LastFrame + KeepFrames < FFrame; };
  for (auto It = FBitmaps.begin(); It != FBitmaps.end();) It = Stale(It->second) ? FBitmaps.erase(It) : std::next(It);
  for (auto It = FTexts.begin(); It != FTexts.end();) It = Stale(It->second) ? FTexts.erase(It) : std::next(It);
}

}  // namespace ui
