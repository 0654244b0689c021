// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL backend's canvas: the frame recorded, culled and drawn through one
// SDL_Renderer, with the textures it uploads for bitmaps, text lines and the
// video. Private to ui/sdl: the platform owns one and hands it out between
// BeginFrame and EndFrame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/Platform.h"
#include "ui/Text.h"

namespace ui {

struct TSdlDeleter {
  void operator()(SDL_Window* W) const { SDL_DestroyWindow(W); }
  void operator()(SDL_Renderer* R) const { SDL_DestroyRenderer(R); }
  void operator()(SDL_Texture* T) const { SDL_DestroyTexture(T); }
  void operator()(SDL_Surface* S) const { SDL_FreeSurface(S); }
};
using TSdlTexturePtr = std::unique_ptr<SDL_Texture, TSdlDeleter>;

class TSdlGlOutput;

// Records the frame; EndFrame culls and draws it. Every call draws nothing
// while no renderer is attached.
class TSdlCanvas : public ICanvas {
 public:
  TSdlCanvas();
  ~TSdlCanvas() override;
  TSdlCanvas(const TSdlCanvas&) = delete;
  TSdlCanvas& operator=(const TSdlCanvas&) = delete;

  // Draws with Renderer from now on, or with none (null). The canvas does not
  // own the renderer; its textures are released here first, so the owner
  // detaches (Attach(nullptr)) before it destroys the renderer.
  void Attach(SDL_Renderer* Renderer);
  // Draws the pictures of sources that render through Output (the window's
  // GL video output, on the GL path) from Output's texture; null for none.
  // The output outlives the attachment.
  void AttachGlOutput(const TSdlGlOutput* Output) { FGlOutput = Output; }
  // Drops every texture and everything recorded with them: the one place
  // textures are released, for a detach and for a renderer that lost them
  // (SDL_RENDER_DEVICE_RESET). Whatever is drawn next is uploaded again.
  void ReleaseTextures();

  // The frame starts black wherever nothing else is drawn.
  void BeginFrame();
  // Draws what was recorded, less what later opaque drawing covers, and
  // presents it.
  void EndFrame();

  void FillRect(const TRect& R, TColor Color, const TRect& Clip) override;
  void DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) override;
  void DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) override;
  void DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) override;

 private:
  // One drawing call of the frame being recorded.
  struct TDrawCommand {
    TRect Area;                      // the pixels it may write: its rectangle within its clip
    TRect Dest;                      // the whole destination, which Area clips
    SDL_Texture* Texture = nullptr;  // null for a fill
    TColor Color = clBlack;          // a fill's colour, a blended copy's colour modulation
    // A video picture copied straight from the source's buffer into the
    // window's image (the software renderer's target), rows Stride bytes
    // apart, of the size of Dest; null otherwise.
    const std::uint8_t* Pixels = nullptr;
    int Stride = 0;
    // A video picture the source renders straight into the window's image
    // (a lent target): the picture is there already, unless drawing since
    // has spoilt it.
    IVideoSource* Direct = nullptr;
    bool Opaque = false;         // writes every pixel of Area, blending nothing
    bool Skip = false;           // covered by later opaque drawing
    std::size_t FirstPiece = 0;  // a fill: the parts of Area left to draw
    std::size_t EndPiece = 0;
  };

  struct TCachedTexture {
    TSdlTexturePtr Texture;  // null for a picture that could not be uploaded
    int Width = 0;
    int Height = 0;
    std::uint64_t LastFrame = 0;
  };

  void SetClip(const SDL_Rect* Clip);
  // The command recorded, or null when nothing of it is visible.
  TDrawCommand* Record(SDL_Texture* Texture, const TRect& Dest, const TRect& Clip, bool Opaque, TColor Color);
  void DrawPicture(const TDrawCommand& C);
  // Lends Source the window image's memory at Dest, or keeps the loan it
  // has there; false when the image cannot be lent.
  bool Lend(IVideoSource& Source, const TRect& Dest);
  // Takes the loan back: the source renders into its own buffer again.
  void EndLoan();
  void DrawDirect(const TDrawCommand& C);
  // Notes drawing over the lent area.
  void Spoil(const TRect& Area);
  static int OnSdlEvent(void* Canvas, SDL_Event* Event);
  void Cull();
  void Draw();
  TCachedTexture MakeText(const TFont& Font, const std::string& Text);
  void Sweep();

  SDL_Renderer* FRenderer = nullptr;
  const TSdlGlOutput* FGlOutput = nullptr;
  std::unordered_map<std::uint64_t, TCachedTexture> FBitmaps;
  TTextKeyMap<TCachedTexture> FTexts;
  TSdlTexturePtr FVideo;
  int FVideoWidth = 0;
  int FVideoHeight = 0;
  const IVideoSource* FVideoSource = nullptr;
  std::uint64_t FVideoSerial = 0;
  // The renderer is SDL's software one drawing into the window's image, so
  // video pictures of the panel's size go there without a texture upload:
  // rendered there by the source (a loan, below), or copied from its buffer.
  bool FDirectVideo = false;
  // Wraps the source's buffer for those copies (SDL_CreateRGBSurfaceWithFormatFrom).
  std::unique_ptr<SDL_Surface, TSdlDeleter> FPicture;

  // Better still, a source that can renders each picture straight into the
  // window's image: the canvas lends it the memory of the picture's place
  // (one source at a time), and the picture costs no copy at all. The loan
  // is taken back before that memory can go (the window's image is made
  // again after a size change); the source holds a share of FLoan exactly
  // while it renders there. FLoanSource is only compared, never called
  // outside drawing: the source may be gone.
  std::shared_ptr<TFrameTarget> FLoan;
  const IVideoSource* FLoanSource = nullptr;
  TRect FLoanArea;
  std::uint64_t FLoanSerial = 0;
  const IVideoSource* FLentThisFrame = nullptr;
  // Where the lent area was drawn over since the source last rendered into
  // it, and what the frame draws opaquely after the picture.
  std::vector<TRect> FSpoilt;
  std::vector<TRect> FAfterVideo;
  bool FWatching = false;

  // Textures replaced while the frame that drew them is still recorded.
  std::vector<TSdlTexturePtr> FRetired;

  std::uint64_t FFrame = 0;
  bool FClipOn = false;
  SDL_Rect FClip{};
  std::vector<Uint32> FScratch;
  std::vector<TDrawCommand> FCommands;
  std::vector<TRect> FCovers;
  std::vector<TRect> FPieces;
  std::vector<TRect> FSplit;
};

}  // namespace ui
