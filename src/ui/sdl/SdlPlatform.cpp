// IPlatform over SDL2.
//
// Waiting: SDL blocks in the window system (no polling) as long as a window
// exists and no subsystem that needs polling (joystick, sensor) is started;
// this backend starts none. Wake() pushes one registered user event; an
// atomic flag folds a burst of wakes into a single queued event and is
// cleared when that event is taken, before the Wake is handed out, so a wake
// that arrives while the previous one is being handled is never lost.
//
// Drawing: one SDL_Renderer, SDL's software one unless SDL_RENDER_DRIVER
// names another, drawing straight into the window's own image, which goes to
// the window system as a shared-memory image (XShm on X11) — the way the
// reference players without a GPU show video too. SDL's default on X11 would
// be its OpenGL renderer, which without a GPU runs on Mesa's llvmpipe and
// costs the player about twice the CPU and memory. Bitmaps and text lines
// become static textures kept while they are used; the video has one
// streaming texture that is uploaded only when the source has a new frame.
//
// A frame is recorded first and drawn at EndFrame, less what later opaque
// drawing covers: the clear and the window's background under the video
// panel are never drawn, so a frame of video costs one copy of the picture
// plus the bar. A frame allocates nothing once its textures exist.
#include "ui/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ui/Text.h"
#include "ui/Utf8.h"

namespace ui {

namespace {

struct TSdlDeleter {
  void operator()(SDL_Window* W) const { SDL_DestroyWindow(W); }
  void operator()(SDL_Renderer* R) const { SDL_DestroyRenderer(R); }
  void operator()(SDL_Texture* T) const { SDL_DestroyTexture(T); }
  void operator()(SDL_Surface* S) const { SDL_FreeSurface(S); }
};
using TWindowPtr = std::unique_ptr<SDL_Window, TSdlDeleter>;
using TRendererPtr = std::unique_ptr<SDL_Renderer, TSdlDeleter>;
using TTexturePtr = std::unique_ptr<SDL_Texture, TSdlDeleter>;
using TSurfacePtr = std::unique_ptr<SDL_Surface, TSdlDeleter>;

// Textures not drawn for this many frames are released; a sweep runs every
// SweepFrames frames.
constexpr std::uint64_t KeepFrames = 600;
constexpr std::uint64_t SweepFrames = 256;

SDL_Rect ToSdl(const TRect& R) {
  return SDL_Rect{R.Left, R.Top, R.Width(), R.Height()};
}

unsigned ModifiersOf(unsigned Mod) {
  unsigned Bits = 0;
  if (Mod & KMOD_SHIFT) Bits |= TShiftState::ssShift;
  if (Mod & KMOD_ALT) Bits |= TShiftState::ssAlt;
  if (Mod & KMOD_CTRL) Bits |= TShiftState::ssCtrl;
  return Bits;
}

// The framework's key characters are single bytes: ASCII and, above it, the
// Latin-1 letters, which the framework's code page has at the same values.
bool IsKeyChar(std::uint32_t Cp) {
  return (Cp >= 0x20 && Cp < 0x7F) || (Cp >= 0xA0 && Cp <= 0xFF);
}

struct TTextKey {
  std::string Name;
  int Height;
  std::string Text;
};
struct TTextLookup {
  const TFont& Font;
  const std::string& Text;
};
struct TTextKeyLess {
  using is_transparent = void;
  static std::tuple<const std::string&, int, const std::string&> Tie(const TTextKey& K) {
    return {K.Name, K.Height, K.Text};
  }
  static std::tuple<const std::string&, int, const std::string&> Tie(const TTextLookup& L) {
    return {L.Font.Name, L.Font.Height, L.Text};
  }
  bool operator()(const TTextKey& A, const TTextKey& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TTextKey& A, const TTextLookup& B) const { return Tie(A) < Tie(B); }
  bool operator()(const TTextLookup& A, const TTextKey& B) const { return Tie(A) < Tie(B); }
};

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

// One drawing call of the frame being recorded.
struct TDrawCommand {
  TRect Area;                      // the pixels it may write: its rectangle within its clip
  TRect Dest;                      // a copy's whole destination, which Area clips
  SDL_Texture* Texture = nullptr;  // null for a fill
  TColor Color = clBlack;          // a fill's colour, a blended copy's colour modulation
  bool Opaque = false;             // writes every pixel of Area, blending nothing
  bool Skip = false;               // covered by later opaque drawing
  std::size_t FirstPiece = 0;      // a fill: the parts of Area left to draw
  std::size_t EndPiece = 0;
};

// Fills split no further than this; drawing a piece twice is only slower.
constexpr std::size_t MaxFillPieces = 32;

struct TCachedTexture {
  TTexturePtr Texture;  // null for a picture that could not be uploaded
  int Width = 0;
  int Height = 0;
  std::uint64_t LastFrame = 0;
};

}  // namespace

class TSdlPlatform::TImpl : public ICanvas {
 public:
  TImpl() {
    // A window close is a Close event of its own; quitting stays for signals.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Frames are paced by the video, not by the display.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The software renderer into the window's shared-memory image (see the
    // top of this file). Hints of normal priority: the environment variables
    // of the same names still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The framework's double click: the second press within 2 pixels.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // Real displays only. Without one SDL would fall back to its offscreen
    // driver and play to no screen, with no way to close the window; the
    // program says that there is no display instead. Wayland is tried only
    // where a compositor can be found: without XDG_RUNTIME_DIR its library
    // prints a complaint of its own to standard error. A hint of normal
    // priority: SDL_VIDEODRIVER still chooses.
    const bool Wayland = SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("WAYLAND_SOCKET") || SDL_getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
      throw std::runtime_error(std::string("Cannot open a display (") + SDL_GetError() + ")");
    FWakeType = SDL_RegisterEvents(1);
    if (FWakeType == Uint32(-1)) {
      SDL_Quit();
      throw std::runtime_error("Cannot register an SDL event");
    }
    FPendingKeys.reserve(32);
    FScratch.reserve(64 * 64);
    FCommands.reserve(64);
    FCovers.reserve(64);
    FPieces.reserve(4 * MaxFillPieces);
    FSplit.reserve(4 * MaxFillPieces);
  }

  ~TImpl() override {
    ReleaseWindow();
    SDL_Quit();
  }

  IClock& Clock() { return FClock; }

  TSize ScreenSize() {
    SDL_Rect R;
    if (SDL_GetDisplayBounds(0, &R) != 0) return {};
    return {R.w, R.h};
  }

  void CreateWindow(const TWindowParams& Params) {
    ReleaseWindow();
    Uint32 Flags = SDL_WINDOW_HIDDEN;
    if (Params.Borderless)
      Flags |= SDL_WINDOW_BORDERLESS;
    else
      Flags |= SDL_WINDOW_RESIZABLE;
    if (Params.StayOnTop) Flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    FBounds = Params.Bounds;
    FWindow.reset(SDL_CreateWindow(Params.Title.c_str(), FBounds.Left, FBounds.Top, std::max(1, FBounds.Width()),
                                   std::max(1, FBounds.Height()), Flags));
    if (!FWindow) throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    // SDL takes one icon; the large one serves every size.
    const TBitmapPtr& Icon = Params.Icon ? Params.Icon : Params.SmallIcon;
    if (Icon && !Icon->Empty()) {
      TSurfacePtr Surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(Icon->Pixels().data()), Icon->Width(),
                                                             Icon->Height(), 32, Icon->Width() * 4,
                                                             SDL_PIXELFORMAT_RGB888));
      if (Surface) SDL_SetWindowIcon(FWindow.get(), Surface.get());
    }
    FRenderer.reset(SDL_CreateRenderer(FWindow.get(), -1, 0));
    if (!FRenderer) {
      const std::string Why = SDL_GetError();
      FWindow.reset();
      throw std::runtime_error("Cannot create the renderer: " + Why);
    }
    SDL_SetRenderDrawBlendMode(FRenderer.get(), SDL_BLENDMODE_NONE);
    FClipOn = false;
  }

  void ShowWindow() {
    if (!FWindow) return;
    SDL_ShowWindow(FWindow.get());
    SDL_RaiseWindow(FWindow.get());
    // A window manager may place a new window where it likes; the program's
    // window has to cover the screen exactly, so ask again where it differs.
    int X = 0, Y = 0, W = 0, H = 0;
    SDL_GetWindowPosition(FWindow.get(), &X, &Y);
    SDL_GetWindowSize(FWindow.get(), &W, &H);
    if (X != FBounds.Left || Y != FBounds.Top) SDL_SetWindowPosition(FWindow.get(), FBounds.Left, FBounds.Top);
    if (W != FBounds.Width() || H != FBounds.Height())
      SDL_SetWindowSize(FWindow.get(), FBounds.Width(), FBounds.Height());
  }

  void ReleaseWindow() {
    FCommands.clear();
    FRetired.clear();
    FBitmaps.clear();
    FTexts.clear();
    FVideo.reset();
    FVideoSource = nullptr;
    FRenderer.reset();
    FWindow.reset();
  }

  void SetWindowTitle(const std::string& Title) {
    if (FWindow) SDL_SetWindowTitle(FWindow.get(), Title.c_str());
  }

  // The one translation from SDL's events to the framework's; false for an
  // event the framework has no use for.
  bool Translate(const SDL_Event& E, TInputEvent& Out) {
    Out = TInputEvent{};
    // The modifiers as of this event: SDL_GetModState() is the state after
    // everything queued, and a shift may be released before its letter is taken.
    if (E.type == SDL_KEYDOWN || E.type == SDL_KEYUP) FMod = E.key.keysym.mod;
    switch (E.type) {
      case SDL_MOUSEMOTION:
        Out.Kind = TInputKind::MouseMove;
        Out.X = E.motion.x;
        Out.Y = E.motion.y;
        Out.Modifiers = ModifiersOf(FMod);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        switch (E.button.button) {
          case SDL_BUTTON_LEFT:
            Out.Button = TMouseButton::mbLeft;
            break;
          case SDL_BUTTON_RIGHT:
            Out.Button = TMouseButton::mbRight;
            break;
          case SDL_BUTTON_MIDDLE:
            Out.Button = TMouseButton::mbMiddle;
            break;
          default:
            return false;
        }
        Out.Kind = E.type == SDL_MOUSEBUTTONDOWN ? TInputKind::MouseDown : TInputKind::MouseUp;
        Out.X = E.button.x;
        Out.Y = E.button.y;
        Out.DoubleClick = E.type == SDL_MOUSEBUTTONDOWN && E.button.clicks >= 2;
        Out.Modifiers = ModifiersOf(FMod);
        return true;
      case SDL_KEYDOWN: {
        // Printable characters come as SDL_TEXTINPUT; here only the keys that
        // have a control character.
        const SDL_Keycode Sym = E.key.keysym.sym;
        const unsigned Mod = FMod;
        char Key = 0;
        if (Sym == SDLK_ESCAPE)
          Key = 27;
        else if (Sym == SDLK_RETURN || Sym == SDLK_KP_ENTER)
          Key = 13;
        else if (Sym == SDLK_BACKSPACE)
          Key = 8;
        else if (Sym == SDLK_TAB)
          Key = 9;
        else if ((Mod & KMOD_CTRL) && !(Mod & KMOD_ALT) && Sym >= SDLK_a && Sym <= SDLK_z)
          Key = char(Sym - SDLK_a + 1);
        if (Key == 0) return false;
        Out.Kind = TInputKind::KeyPress;
        Out.Key = Key;
        Out.Modifiers = ModifiersOf(Mod);
        return true;
      }
      case SDL_TEXTINPUT: {
        // Text follows the key press that typed it.
        const unsigned Mod = FMod;
        // Alt with a key is a command to the system, not a character.
        if ((Mod & KMOD_ALT) && !(Mod & KMOD_MODE)) return false;
        bool First = true;
        const std::string_view Text = E.text.text;
        std::size_t Pos = 0;
        // Up to the end of the text or its first malformed byte.
        while (Pos < Text.size()) {
          std::uint32_t Cp = 0;
          const std::size_t Length = DecodeUtf8(Text, Pos, Cp);
          if (Length == 0) break;
          Pos += Length;
          if (!IsKeyChar(Cp)) continue;
          TInputEvent Key;
          Key.Kind = TInputKind::KeyPress;
          Key.Key = char(static_cast<unsigned char>(Cp));
          Key.Modifiers = ModifiersOf(Mod);
          if (First)
            Out = Key;
          else
            FPendingKeys.push_back(Key);
          First = false;
        }
        return !First;
      }
      case SDL_WINDOWEVENT:
        switch (E.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Out.Kind = TInputKind::Resize;
            Out.Width = E.window.data1;
            Out.Height = E.window.data2;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
            Out.Kind = TInputKind::Expose;
            return true;
          case SDL_WINDOWEVENT_CLOSE:
            Out.Kind = TInputKind::Close;
            return true;
          default:
            return false;
        }
      case SDL_QUIT:
        Out.Kind = TInputKind::Close;
        return true;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone with the device.
        FCommands.clear();
        FRetired.clear();
        FBitmaps.clear();
        FTexts.clear();
        FVideo.reset();
        Out.Kind = TInputKind::Expose;
        return true;
      case SDL_RENDER_TARGETS_RESET:
        Out.Kind = TInputKind::Expose;
        return true;
      default:
        if (E.type == FWakeType) {
          FWakePending.store(false);
          Out.Kind = TInputKind::Wake;
          return true;
        }
        return false;
    }
  }

  bool TakePendingKey(TInputEvent& Out) {
    if (FPendingKeys.empty()) return false;
    Out = FPendingKeys.front();
    FPendingKeys.erase(FPendingKeys.begin());
    return true;
  }

  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Out) {
    if (TakePendingKey(Out)) return true;
    for (;;) {
      int Timeout = -1;
      if (DeadlineMs >= 0) Timeout = int(std::clamp<std::int64_t>(DeadlineMs - FClock.NowMs(), 0, INT_MAX));
      SDL_Event E;
      const int Got = Timeout == 0 ? SDL_PollEvent(&E) : SDL_WaitEventTimeout(&E, Timeout);
      if (Got && Translate(E, Out)) return true;
      // SDL's timer and the clock round differently: go on until the clock
      // itself says the deadline has come. An interrupted wait without a
      // deadline simply waits again.
      if (DeadlineMs >= 0 && FClock.NowMs() >= DeadlineMs) return false;
    }
  }

  bool PollEvent(TInputEvent& Out) {
    if (TakePendingKey(Out)) return true;
    SDL_Event E;
    while (SDL_PollEvent(&E))
      if (Translate(E, Out)) return true;
    return false;
  }

  void Wake() {
    if (FWakePending.exchange(true)) return;
    SDL_Event E;
    SDL_zero(E);
    E.type = FWakeType;
    // A full queue drops the event; let the next wake try again.
    if (SDL_PushEvent(&E) != 1) FWakePending.store(false);
  }

  void BeginFrame() {
    ++FFrame;
    FCommands.clear();
    if (!FRenderer) return;
    // The clear: black wherever nothing else is drawn.
    int W = 0, H = 0;
    if (SDL_GetRendererOutputSize(FRenderer.get(), &W, &H) != 0) return;
    const TRect All = TRect::FromBounds(0, 0, W, H);
    FillRect(All, clBlack, All);
  }

  void EndFrame() {
    if (!FRenderer) return;
    Cull();
    Draw();
    FCommands.clear();
    SDL_RenderPresent(FRenderer.get());
    FRetired.clear();
    if (FFrame % SweepFrames == 0) Sweep();
  }

  // ICanvas: records the frame; EndFrame draws it.

  void FillRect(const TRect& R, TColor Color, const TRect& Clip) override {
    if (!FRenderer) return;
    const TRect Area = R.Intersect(Clip);
    if (Area.IsEmpty()) return;
    TDrawCommand& C = FCommands.emplace_back();
    C.Area = Area;
    C.Color = Color;
    C.Opaque = true;
  }

  void DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) override {
    if (!FRenderer || Bitmap.Empty() || Dest.Intersect(Clip).IsEmpty()) return;
    TCachedTexture& Entry = FBitmaps[Bitmap.Serial()];
    if (!Entry.Texture && Entry.LastFrame == 0) {
      Entry.Texture.reset(SDL_CreateTexture(FRenderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                            Bitmap.Width(), Bitmap.Height()));
      if (Entry.Texture) {
        SDL_UpdateTexture(Entry.Texture.get(), nullptr, Bitmap.Pixels().data(), Bitmap.Width() * 4);
        SDL_SetTextureScaleMode(Entry.Texture.get(), SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(Entry.Texture.get(), SDL_BLENDMODE_NONE);
      }
    }
    Entry.LastFrame = FFrame;
    // Bitmaps are opaque and drawn without blending.
    if (Entry.Texture) Copy(Entry.Texture.get(), Dest, Clip, true, clWhite);
  }

  void DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) override {
    if (!FRenderer || Text.empty()) return;
    auto It = FTexts.find(TTextLookup{Font, Text});
    if (It == FTexts.end()) It = FTexts.emplace(TTextKey{Font.Name, Font.Height, Text}, MakeText(Font, Text)).first;
    TCachedTexture& Entry = It->second;
    Entry.LastFrame = FFrame;
    if (!Entry.Texture) return;
    Copy(Entry.Texture.get(), TRect::FromBounds(X, Y, Entry.Width, Entry.Height), Clip, false, Font.Color);
  }

  void DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) override {
    if (!FRenderer || Dest.Intersect(Clip).IsEmpty()) return;
    const std::uint8_t* Pixels = Source.FramePixels();
    const int W = Source.FrameWidth();
    const int H = Source.FrameHeight();
    if (!Pixels || W <= 0 || H <= 0) return;
    if (!FVideo || W != FVideoWidth || H != FVideoHeight) {
      // A recorded command may still name the texture it replaces.
      if (FVideo) FRetired.push_back(std::move(FVideo));
      // bgr0 bytes are SDL's RGB888 on a little-endian machine.
      FVideo.reset(SDL_CreateTexture(FRenderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, W, H));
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
    Copy(FVideo.get(), Dest, Clip, true, clWhite);
  }

  void ShowMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) {
    SDL_MessageBoxButtonData Button{};
    Button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    Button.buttonid = 0;
    Button.text = "OK";
    SDL_MessageBoxData Data{};
    Data.flags = Kind == TMessageKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    Data.window = nullptr;
    // SDL's boxes take UTF-8 and silently drop what is not, so that a file
    // name in another encoding would lose letters: such bytes show as U+FFFD.
    const std::string ShownTitle = ValidUtf8(Title);
    const std::string ShownText = ValidUtf8(Text);
    Data.title = ShownTitle.c_str();
    Data.message = ShownText.c_str();
    Data.numbuttons = 1;
    Data.buttons = &Button;
    // A box without a parent is a normal window; under a window manager our
    // always-on-top window would cover it, so it steps down while the box is up.
    const bool OnTop = FWindow && (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_ALWAYS_ON_TOP);
    if (OnTop) SDL_SetWindowAlwaysOnTop(FWindow.get(), SDL_FALSE);
    int Pressed = -1;
    SDL_ShowMessageBox(&Data, &Pressed);
    if (OnTop) SDL_SetWindowAlwaysOnTop(FWindow.get(), SDL_TRUE);
  }

 private:
  // Sets the renderer's clip only when it changes; null clips nothing.
  void SetClip(const SDL_Rect* Clip) {
    if (!Clip) {
      if (FClipOn) SDL_RenderSetClipRect(FRenderer.get(), nullptr);
      FClipOn = false;
      return;
    }
    if (FClipOn && SDL_RectEquals(Clip, &FClip)) return;
    FClip = *Clip;
    FClipOn = true;
    SDL_RenderSetClipRect(FRenderer.get(), &FClip);
  }

  // Records a copy of the whole texture to Dest, within Clip. Opaque: the
  // texture has no transparent pixels and is drawn without blending. Tint:
  // the colour modulation of a blended texture.
  void Copy(SDL_Texture* Texture, const TRect& Dest, const TRect& Clip, bool Opaque, TColor Tint) {
    const TRect Visible = Dest.Intersect(Clip);
    if (Visible.IsEmpty()) return;
    TDrawCommand& C = FCommands.emplace_back();
    C.Area = Visible;
    C.Dest = Dest;
    C.Texture = Texture;
    C.Color = Tint;
    C.Opaque = Opaque;
  }

  // Marks what later opaque drawing covers: copies that lie wholly under
  // one later opaque command are skipped, fills keep only their uncovered
  // parts.
  void Cull() {
    FCovers.clear();
    FPieces.clear();
    for (auto It = FCommands.rbegin(); It != FCommands.rend(); ++It) {
      TDrawCommand& C = *It;
      C.Skip = false;
      if (C.Texture) {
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

  void Draw() {
    for (const TDrawCommand& C : FCommands) {
      if (C.Skip) continue;
      if (!C.Texture) {
        SetClip(nullptr);
        SDL_SetRenderDrawColor(FRenderer.get(), RedOf(C.Color), GreenOf(C.Color), BlueOf(C.Color), 255);
        for (std::size_t I = C.FirstPiece; I < C.EndPiece; ++I) {
          const SDL_Rect Rect = ToSdl(FPieces[I]);
          SDL_RenderFillRect(FRenderer.get(), &Rect);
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
      SDL_RenderCopy(FRenderer.get(), C.Texture, nullptr, &D);
    }
  }

  TCachedTexture MakeText(const TFont& Font, const std::string& Text) {
    TCachedTexture Entry;
    const TTextMask& Mask = RasterizeText(Font, Text);
    if (Mask.Width <= 0 || Mask.Height <= 0) return Entry;
    Entry.Width = Mask.Width;
    Entry.Height = Mask.Height;
    Entry.Texture.reset(SDL_CreateTexture(FRenderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                          Mask.Width, Mask.Height));
    if (!Entry.Texture) return Entry;
    // White with the coverage as alpha; the colour comes from the colour mod.
    FScratch.resize(Mask.Coverage.size());
    for (std::size_t I = 0; I < Mask.Coverage.size(); ++I) FScratch[I] = (Uint32(Mask.Coverage[I]) << 24) | 0xFFFFFF;
    SDL_UpdateTexture(Entry.Texture.get(), nullptr, FScratch.data(), Mask.Width * 4);
    SDL_SetTextureBlendMode(Entry.Texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(Entry.Texture.get(), SDL_ScaleModeNearest);
    return Entry;
  }

  void Sweep() {
    const auto Stale = [this](const TCachedTexture& Entry) { return Entry.LastFrame + KeepFrames < FFrame; };
    for (auto It = FBitmaps.begin(); It != FBitmaps.end();) It = Stale(It->second) ? FBitmaps.erase(It) : std::next(It);
    for (auto It = FTexts.begin(); It != FTexts.end();) It = Stale(It->second) ? FTexts.erase(It) : std::next(It);
  }

  TSteadyClock FClock;
  Uint32 FWakeType = 0;
  std::atomic<bool> FWakePending{false};
  std::vector<TInputEvent> FPendingKeys;
  unsigned FMod = KMOD_NONE;

  TRect FBounds;
  // Declared in the order they depend on each other; ReleaseWindow frees them
  // textures first.
  TWindowPtr FWindow;
  TRendererPtr FRenderer;
  std::unordered_map<std::uint64_t, TCachedTexture> FBitmaps;
  std::map<TTextKey, TCachedTexture, TTextKeyLess> FTexts;
  TTexturePtr FVideo;
  int FVideoWidth = 0;
  int FVideoHeight = 0;
  const IVideoSource* FVideoSource = nullptr;
  std::uint64_t FVideoSerial = 0;

  // Textures replaced while the frame that drew them is still recorded.
  std::vector<TTexturePtr> FRetired;

  std::uint64_t FFrame = 0;
  bool FClipOn = false;
  SDL_Rect FClip{};
  std::vector<Uint32> FScratch;
  std::vector<TDrawCommand> FCommands;
  std::vector<TRect> FCovers;
  std::vector<TRect> FPieces;
  std::vector<TRect> FSplit;
};

TSdlPlatform::TSdlPlatform() : FImpl(std::make_unique<TImpl>()) {}
TSdlPlatform::~TSdlPlatform() = default;

IClock& TSdlPlatform::Clock() {
  return FImpl->Clock();
}
TSize TSdlPlatform::ScreenSize() {
  return FImpl->ScreenSize();
}
void TSdlPlatform::CreateWindow(const TWindowParams& Params) {
  FImpl->CreateWindow(Params);
}
void TSdlPlatform::ShowWindow() {
  FImpl->ShowWindow();
}
void TSdlPlatform::DestroyWindow() {
  FImpl->ReleaseWindow();
}
void TSdlPlatform::SetWindowTitle(const std::string& Title) {
  FImpl->SetWindowTitle(Title);
}
void TSdlPlatform::SetCursorVisible(bool Visible) {
  SDL_ShowCursor(Visible ? SDL_ENABLE : SDL_DISABLE);
}
bool TSdlPlatform::WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) {
  return FImpl->WaitEvent(DeadlineMs, Event);
}
bool TSdlPlatform::PollEvent(TInputEvent& Event) {
  return FImpl->PollEvent(Event);
}
void TSdlPlatform::Wake() {
  FImpl->Wake();
}

ICanvas& TSdlPlatform::BeginFrame() {
  FImpl->BeginFrame();
  return *FImpl;
}

void TSdlPlatform::EndFrame() {
  FImpl->EndFrame();
}

void TSdlPlatform::ShowMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) {
  FImpl->ShowMessageBox(Kind, Title, Text);
}

}  // namespace ui
