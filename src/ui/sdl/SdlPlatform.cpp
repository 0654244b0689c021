// SPDX-License-Identifier: GPL-2.0-or-later
// IPlatform over SDL2: the window and its events; the canvas draws.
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
// costs the player about twice the CPU and memory. The window owns the
// renderer; the canvas (ui/sdl/SdlCanvas.cpp) draws with it and owns the
// textures.
#include "ui/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/Forms.h"
#include "ui/Utf8.h"
#include "ui/sdl/DisplayLoss.h"
#include "ui/sdl/ScreenKeeper.h"
#include "ui/sdl/SdlCanvas.h"
#include "ui/sdl/SdlGlOutput.h"
#include "ui/sdl/SdlX11Hints.h"
#include "ui/sdl/WaylandDisplay.h"
#include "ui/sdl/X11Errors.h"

namespace ui {

namespace {

using TWindowPtr = std::unique_ptr<SDL_Window, TSdlDeleter>;
using TRendererPtr = std::unique_ptr<SDL_Renderer, TSdlDeleter>;
using TSurfacePtr = std::unique_ptr<SDL_Surface, TSdlDeleter>;

static_assert(TSdlTranslation::MaxEvents >= SDL_TEXTINPUTEVENT_TEXT_SIZE, "a text event's characters must fit");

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

// The control character of a pressed key; 0 for a key without one.
char ControlCharOf(SDL_Keycode Sym, unsigned Mod) {
  if (Sym == SDLK_ESCAPE) return 27;
  if (Sym == SDLK_RETURN || Sym == SDLK_KP_ENTER) return 13;
  if (Sym == SDLK_BACKSPACE) return 8;
  if (Sym == SDLK_TAB) return 9;
  if ((Mod & KMOD_CTRL) && !(Mod & KMOD_ALT) && Sym >= SDLK_a && Sym <= SDLK_z) return char(Sym - SDLK_a + 1);
  return 0;
}

bool ButtonOf(Uint8 SdlButton, TMouseButton& Button) {
  switch (SdlButton) {
    case SDL_BUTTON_LEFT:
      Button = TMouseButton::mbLeft;
      return true;
    case SDL_BUTTON_RIGHT:
      Button = TMouseButton::mbRight;
      return true;
    case SDL_BUTTON_MIDDLE:
      Button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// Appends one event of Kind to Out and returns it for the caller to fill.
TInputEvent& Add(TSdlTranslation& Out, TInputKind Kind) {
  TInputEvent& Event = Out.Events[Out.Count++];
  Event.Kind = Kind;
  return Event;
}

// The window an event belongs to; 0 for none.
Uint32 WindowIdOf(const SDL_Event& E) {
  switch (E.type) {
    case SDL_WINDOWEVENT:
      return E.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return E.key.windowID;
    case SDL_TEXTINPUT:
      return E.text.windowID;
    case SDL_MOUSEMOTION:
      return E.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return E.button.windowID;
    default:
      return 0;
  }
}

}  // namespace

TSdlTranslation TranslateSdlEvent(const SDL_Event& E, TSdlInputState& State) {
  TSdlTranslation Out;
  if (E.type == SDL_KEYDOWN || E.type == SDL_KEYUP) State.KeyModifiers = E.key.keysym.mod;
  const unsigned Mod = State.KeyModifiers;
  switch (E.type) {
    case SDL_MOUSEMOTION: {
      TInputEvent& Move = Add(Out, TInputKind::MouseMove);
      Move.X = E.motion.x;
      Move.Y = E.motion.y;
      Move.Modifiers = ModifiersOf(Mod);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      TMouseButton Button;
      if (!ButtonOf(E.button.button, Button)) break;
      const bool Down = E.type == SDL_MOUSEBUTTONDOWN;
      TInputEvent& Press = Add(Out, Down ? TInputKind::MouseDown : TInputKind::MouseUp);
      Press.Button = Button;
      Press.X = E.button.x;
      Press.Y = E.button.y;
      Press.DoubleClick = Down && E.button.clicks >= 2;
      Press.Modifiers = ModifiersOf(Mod);
      break;
    }
    case SDL_KEYDOWN: {
      // Printable characters come as SDL_TEXTINPUT; here only the keys that
      // have a control character.
      const char Key = ControlCharOf(E.key.keysym.sym, Mod);
      if (Key == 0) break;
      TInputEvent& Press = Add(Out, TInputKind::KeyPress);
      Press.Key = Key;
      Press.Modifiers = ModifiersOf(Mod);
      break;
    }
    case SDL_TEXTINPUT: {
      // Text follows the key press that typed it. Alt with a key is a command
      // to the system, not a character.
      if ((Mod & KMOD_ALT) && !(Mod & KMOD_MODE)) break;
      const std::string_view Text(E.text.text, strnlen(E.text.text, sizeof(E.text.text)));
      // Up to the end of the text or its first malformed byte.
      for (std::size_t Pos = 0; Pos < Text.size() && Out.Count < TSdlTranslation::MaxEvents;) {
        std::uint32_t Cp = 0;
        const std::size_t Length = DecodeUtf8(Text, Pos, Cp);
        if (Length == 0) break;
        Pos += Length;
        if (!IsKeyChar(Cp)) continue;
        TInputEvent& Press = Add(Out, TInputKind::KeyPress);
        Press.Key = char(static_cast<unsigned char>(Cp));
        Press.Modifiers = ModifiersOf(Mod);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (E.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          TInputEvent& Resize = Add(Out, TInputKind::Resize);
          Resize.Width = E.window.data1;
          Resize.Height = E.window.data2;
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          Add(Out, TInputKind::Expose);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          Add(Out, TInputKind::Close);
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      Add(Out, TInputKind::Close);
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone with the device.
      Out.TexturesLost = true;
      Add(Out, TInputKind::Expose);
      break;
    case SDL_RENDER_TARGETS_RESET:
      Add(Out, TInputKind::Expose);
      break;
    default:
      if (State.WakeType != 0 && E.type == State.WakeType) Add(Out, TInputKind::Wake);
      break;
  }
  return Out;
}

class TSdlPlatform::TImpl {
 public:
  TImpl(TVideoOutputChoice Choice, bool Report) : FChoice(Choice), FReport(Report) {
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
    // A press on the window acts also when it is the press that brings the
    // focus back from another window (SDL's X11 backend would drop a press
    // that comes within a few milliseconds of the focus change).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A full-screen window (on Wayland) stays when another takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The screen stays on while the main window is open (FKeeper), not
    // while SDL runs.
    SetScreenKeeperHints();
    // Real displays only. Without one SDL would fall back to its offscreen
    // driver and play to no screen, with no way to close the window; the
    // program says that there is no display instead. Wayland is tried only
    // where a compositor can be found: without XDG_RUNTIME_DIR its library
    // prints a complaint of its own to standard error. A hint of normal
    // priority: SDL_VIDEODRIVER still chooses.
    const bool Wayland = SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("WAYLAND_SOCKET") || SDL_getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    AvoidSeatlessWayland();
    WatchX11Errors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
      throw std::runtime_error(std::string("Cannot open a display (") + SDL_GetError() + ")");
    FInput.WakeType = SDL_RegisterEvents(1);
    if (FInput.WakeType == Uint32(-1)) {
      SDL_Quit();
      throw std::runtime_error("Cannot register an SDL event");
    }
  }

  // The end: from here no window-system error may change the status the
  // program has earned, and no wake goes to a window that is going.
  ~TImpl() {
    FTearingDown = true;
    SetX11TearingDown(true);
    ReleaseBoxWindow();
    ReleaseWindow();
    FGlOutput.reset();
    // SDL would destroy the gone window again and wait for its unmapping
    // for ever; the connection ends with the process instead.
    if (!FWindowGone) SDL_Quit();
  }

  IClock& Clock() { return FClock; }
  TSdlCanvas& Canvas() { return FCanvas; }

  // SDL 2.26's Wayland backend crashes in SDL_Init on a compositor that
  // offers no seat (a kiosk without keyboard or mouse): SDL is kept off
  // Wayland there, on X11 where there is an X server (Xwayland, say), and
  // otherwise the program says why it has no display.
  static void AvoidSeatlessWayland() {
    const char* Chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string Drivers = Chosen ? Chosen : "";
    if (!WaylandInDriverList(Drivers) || ProbeWaylandSeat() != TWaylandSeat::NoSeat) return;
    std::string Rest = WithoutWayland(Drivers);
    const char* X = SDL_getenv("DISPLAY");
    if (Rest.empty() && X && *X) Rest = "x11";
    if (Rest.empty())
      throw std::runtime_error(
          "Cannot open a display: the Wayland compositor offers no input devices (no seat), and there is no X server");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, Rest.c_str(), SDL_HINT_OVERRIDE);
  }

  TSize ScreenSize() {
    const TRect R = ScreenBounds();
    return {R.Width(), R.Height()};
  }

  // SDL lists the primary monitor first on X11 (XRandR's primary output).
  TRect ScreenBounds() {
    SDL_Rect R;
    if (SDL_GetDisplayBounds(0, &R) != 0) return {};
    return TRect::FromBounds(R.x, R.y, R.w, R.h);
  }

  void CreateWindow(const TWindowParams& Params) {
    ReleaseWindow();
    FTearingDown = false;
    SetX11TearingDown(false);
    Uint32 Flags = SDL_WINDOW_HIDDEN;
    if (Params.Borderless)
      Flags |= SDL_WINDOW_BORDERLESS;
    else
      Flags |= SDL_WINDOW_RESIZABLE;
    if (Params.StayOnTop) Flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    FBounds = Params.Bounds;
    const auto Make = [&](Uint32 More) {
      FWindow.reset(SDL_CreateWindow(Params.Title.c_str(), FBounds.Left, FBounds.Top, std::max(1, FBounds.Width()),
                                     std::max(1, FBounds.Height()), Flags | More));
    };
    if (FChoice == TVideoOutputChoice::Software && FReport)
      LogMessage("video output: software, as CORVELLE_VIDEO_OUTPUT asks");
    if (IGlVideoOutput* Output = GlVideoOutput(); Output != nullptr) {
      // The GL path on a window of its own kind; the window is made again
      // for the software path where the path cannot be taken after all.
      std::string Why;
      TSdlGlOutput::PrepareWindow();
      Make(SDL_WINDOW_OPENGL);
      if (!FWindow) Why = std::string("no OpenGL window could be made (") + SDL_GetError() + ")";
      if (FWindow) FRenderer.reset(FGlOutput->MakeRenderer(FWindow.get(), Why));
      if (FRenderer) {
        if (FReport)
          LogMessage("video output: GL on " + FGlOutput->GlRenderer() +
                     (FGlOutput->SwapSynchronised() ? "" : ", the swap not synchronised to the display"));
      } else {
        FWindow.reset();
        LogMessage("video output: software, as " + Why);
      }
    }
    if (!FWindow) Make(0);
    if (!FWindow) throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    // Said on the window before it is mapped, so that a window manager keeps
    // it undecorated where it was put, whether it starts before the window
    // is shown or after.
    if (Params.Borderless) SetNoDecorationHints(FWindow.get());
    if (Params.Borderless && FBounds == ScreenBounds()) AskForFullScreen();
    // SDL takes one icon; the large one serves every size.
    const TBitmapPtr& Icon = Params.Icon ? Params.Icon : Params.SmallIcon;
    if (Icon && !Icon->Empty()) {
      TSurfacePtr Surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(Icon->Pixels().data()), Icon->Width(),
                                                             Icon->Height(), 32, Icon->Width() * 4,
                                                             SDL_PIXELFORMAT_RGB888));
      if (Surface) SDL_SetWindowIcon(FWindow.get(), Surface.get());
    }
    if (!FRenderer) FRenderer.reset(SDL_CreateRenderer(FWindow.get(), -1, 0));
    if (!FRenderer) {
      const std::string Why = SDL_GetError();
      FWindow.reset();
      throw std::runtime_error("Cannot create the renderer: " + Why);
    }
    SDL_SetRenderDrawBlendMode(FRenderer.get(), SDL_BLENDMODE_NONE);
    FCanvas.Attach(FRenderer.get());
    FCanvas.AttachGlOutput(FWindow && (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_OPENGL) ? FGlOutput.get()
                                                                                              : nullptr);
    SetX11MainWindow(FWindow.get());
  }

  // A borderless window that covers the screen asks the compositor for the
  // full-screen state where a Wayland compositor manages it: natively it is
  // the only way to the whole output, without decorations and above panels
  // (a Wayland client cannot place itself), and through Xwayland the
  // compositors place an undecorated window of the screen's size as a
  // normal one (sway tiles or floats it below later windows, weston's shells
  // put it below their panel). SDL then gives the window the output's size.
  // Not on a plain X server: there xfwm4 lets a full-screen window fall
  // below any window that takes the focus (ui/sdl/SdlX11Hints.h).
  //
  // Through Xwayland the state is also written on the window before it is
  // mapped, after SDL's call: SDL rewrites a hidden window's states without
  // the full-screen one and says it only once the window is mapped, in a
  // message. weston's window manager reads the states when the window is
  // mapped and frames it by them (a window not full screen gets a 32-pixel
  // shadow margin around it), and its guess that a window of the screen's
  // size is full screen anyway lasts only until it next reads the states:
  // with SDL's message arriving before that read the window ended as a
  // normal one below the desktop shell's panel (at 32,64), or shifted by the
  // margin in the kiosk shell, now and then.
  void AskForFullScreen() {
    const bool Wayland = OnWayland();
    if (!Wayland && !OnXwayland(FWindow.get())) return;
    SDL_SetWindowFullscreen(FWindow.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!Wayland) StartFullScreen(FWindow.get());
  }

  // Whether SDL's video runs on a Wayland compositor itself.
  static bool OnWayland() {
    const char* Driver = SDL_GetCurrentVideoDriver();
    return Driver && std::string_view(Driver) == "wayland";
  }

  void ShowWindow() {
    if (!FWindow) return;
    SDL_ShowWindow(FWindow.get());
    SDL_RaiseWindow(FWindow.get());
    // The compositor sizes and places a full-screen window itself.
    if (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_FULLSCREEN) return;
    // A window manager may place a new window where it likes; the program's
    // window has to cover the screen exactly, so ask again where it differs.
    int X = 0, Y = 0, W = 0, H = 0;
    SDL_GetWindowPosition(FWindow.get(), &X, &Y);
    SDL_GetWindowSize(FWindow.get(), &W, &H);
    if (X != FBounds.Left || Y != FBounds.Top) SDL_SetWindowPosition(FWindow.get(), FBounds.Left, FBounds.Top);
    if (W != FBounds.Width() || H != FBounds.Height())
      SDL_SetWindowSize(FWindow.get(), FBounds.Width(), FBounds.Height());
    if (!FKeeper) FKeeper = std::make_unique<TScreenKeeper>(FWindow.get());
  }

  // Teardown order: the screen keeper, the canvas's textures, the GL
  // output's part, the renderer, the window. The main window goes only at
  // the program's end: the teardown starts here.
  void ReleaseWindow() {
    if (FWindow) {
      FTearingDown = true;
      SetX11TearingDown(true);
    }
    // The screen is let go with the window, before its surface goes.
    FKeeper.reset();
    FCanvas.AttachGlOutput(nullptr);
    FCanvas.Attach(nullptr);
    if (FGlOutput) FGlOutput->DetachRenderer();
    FRenderer.reset();
    // SDL hides a window before destroying it and waits for the window
    // system to confirm, which for a window destroyed from outside never
    // comes: such a window is left to the end of the process.
    if (FWindow && X11WindowGone(FWindow.get())) {
      FWindowGone = true;
      (void)FWindow.release();
    }
    FWindow.reset();
  }

  void CreateBoxWindow(const TWindowParams& Params) {
    ReleaseBoxWindow();
    const int W = std::max(1, Params.Bounds.Width()), H = std::max(1, Params.Bounds.Height());
    // Centred on the primary screen, wherever that lies.
    SDL_Rect Screen{0, 0, W, H};
    SDL_GetDisplayBounds(0, &Screen);
    const int X = Screen.x + (Screen.w - W) / 2, Y = Screen.y + (Screen.h - H) / 2;
    Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP;
    if (Params.Borderless) Flags |= SDL_WINDOW_BORDERLESS;
    FBoxWindow.reset(SDL_CreateWindow(Params.Title.c_str(), X, Y, W, H, Flags));
    if (!FBoxWindow) throw std::runtime_error(std::string("Cannot create the box: ") + SDL_GetError());
    // Owned by the main window: a window manager keeps it above it. On X11
    // said before the box is mapped, as window managers read it then.
    if (FWindow && !OnWayland()) SDL_SetWindowModalFor(FBoxWindow.get(), FWindow.get());
    KeepClientAreaInPlace(FBoxWindow.get());
    FBoxRenderer.reset(SDL_CreateRenderer(FBoxWindow.get(), -1, 0));
    if (!FBoxRenderer) {
      const std::string Why = SDL_GetError();
      FBoxWindow.reset();
      throw std::runtime_error("Cannot create the box's renderer: " + Why);
    }
    SDL_SetRenderDrawBlendMode(FBoxRenderer.get(), SDL_BLENDMODE_NONE);
    FBoxCanvas.Attach(FBoxRenderer.get());
    FBoxId = SDL_GetWindowID(FBoxWindow.get());
    SDL_ShowWindow(FBoxWindow.get());
    if (OnWayland()) {
      // SDL's Wayland backend takes a parent only between two windows that
      // are shown (that have their toplevels); before, it refuses. The main
      // window is hidden while the program starts: the box then has none.
      if (FWindow && (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_SHOWN))
        SDL_SetWindowModalFor(FBoxWindow.get(), FWindow.get());
      // A dialog, which mutter centres (on the main window where that is
      // its parent) where it would put any other window near the top-left
      // corner.
      MarkWaylandDialog(FBoxWindow.get());
    }
    // Of one size only, as a dialog is: a tiling compositor (sway) floats
    // it, centred, instead of giving it a whole tile. Said once shown, before
    // anything is drawn: SDL 2.26 tells a Wayland compositor a window's size
    // limits only once the window has its role, and the compositor reads
    // them when the first picture comes.
    SDL_SetWindowMinimumSize(FBoxWindow.get(), W, H);
    SDL_SetWindowMaximumSize(FBoxWindow.get(), W, H);
    SDL_RaiseWindow(FBoxWindow.get());
    // A window manager may place it elsewhere; ask again where it differs.
    int AtX = 0, AtY = 0;
    SDL_GetWindowPosition(FBoxWindow.get(), &AtX, &AtY);
    if (AtX != X || AtY != Y) SDL_SetWindowPosition(FBoxWindow.get(), X, Y);
    // The keyboard, also where no window manager gives it.
    SDL_SetWindowInputFocus(FBoxWindow.get());
  }

  void ReleaseBoxWindow() {
    const bool HadBox = FBoxWindow != nullptr;
    FBoxCanvas.Attach(nullptr);
    FBoxRenderer.reset();
    FBoxWindow.reset();
    FBoxId = 0;
    // The keyboard back to the main window, which without a window manager
    // would otherwise get no key after the box.
    if (HadBox && FWindow && !FTearingDown && (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_SHOWN))
      SDL_SetWindowInputFocus(FWindow.get());
  }

  TSdlCanvas& BoxCanvas() { return FBoxCanvas; }
  // The GL video output, made on the first call on the GL path (the device
  // asks before the main window exists), with the one line that says why
  // where the path cannot be taken: where a software renderer is all there
  // is and the choice is Auto, only when asked to report.
  IGlVideoOutput* GlVideoOutput() {
    if (FChoice == TVideoOutputChoice::Software || FGlTried) return FGlOutput.get();
    FGlTried = true;
    std::string Why, GlRenderer;
    FGlOutput = TSdlGlOutput::Make(FChoice == TVideoOutputChoice::Auto, Why, GlRenderer);
    if (!FGlOutput && (FReport || FChoice == TVideoOutputChoice::Gl || !TSdlGlOutput::IsSoftwareRenderer(GlRenderer)))
      LogMessage("video output: software, as " + Why);
    return FGlOutput.get();
  }

  void SetWindowTitle(const std::string& Title) {
    if (FWindow) SDL_SetWindowTitle(FWindow.get(), Title.c_str());
  }

  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Out) {
    if (TakePending(Out) || TakeWindowLost(Out)) return true;
    for (;;) {
      int Timeout = -1;
      if (DeadlineMs >= 0) Timeout = int(std::clamp<std::int64_t>(DeadlineMs - FClock.NowMs(), 0, INT_MAX));
      // The keeper's repeated part, never waited past.
      if (FKeeper) Timeout = FKeeper->Beat(Timeout);
      SDL_Event E;
      const int Got = Timeout == 0 ? SDL_PollEvent(&E) : SDL_WaitEventTimeout(&E, Timeout);
      if ((Got && Take(E, Out)) || TakeWindowLost(Out)) return true;
      // SDL's timer and the clock round differently: go on until the clock
      // itself says the deadline has come. An interrupted wait without a
      // deadline simply waits again.
      if (DeadlineMs >= 0 && FClock.NowMs() >= DeadlineMs) return false;
    }
  }

  bool PollEvent(TInputEvent& Out) {
    if (TakePending(Out) || TakeWindowLost(Out)) return true;
    SDL_Event E;
    while (SDL_PollEvent(&E))
      if (Take(E, Out)) return true;
    return false;
  }

  void Wake() {
    if (FTearingDown || FWakePending.exchange(true)) return;
    SDL_Event E;
    SDL_zero(E);
    E.type = FInput.WakeType;
    // A full queue drops the event; let the next wake try again.
    if (SDL_PushEvent(&E) != 1) FWakePending.store(false);
  }

 private:
  // Translates E; the first of its events goes to Out, the rest wait for the
  // next calls. False when E means nothing to the framework.
  bool Take(const SDL_Event& E, TInputEvent& Out) {
    // SDL's Wayland backend tells a dead connection by a quit event, the
    // same as a quit asked for; the connection's error tells them apart.
    if (E.type == SDL_QUIT && (WaylandConnectionDead(FWindow.get()) || WaylandConnectionDead(FBoxWindow.get())))
      DisplayLost();
    const TSdlTranslation Got = TranslateSdlEvent(E, FInput);
    if (Got.TexturesLost) FCanvas.ReleaseTextures();
    if (Got.Count == 0) return false;
    // Cleared before the Wake is handed out: a wake from here on queues
    // another event.
    if (Got.Events[0].Kind == TInputKind::Wake) FWakePending.store(false);
    const bool Box = FBoxId != 0 && WindowIdOf(E) == FBoxId;
    Out = Got.Events[0];
    Out.Box = Box;
    for (std::size_t I = 1; I < Got.Count; ++I) {
      FPending.push_back(Got.Events[I]);
      FPending.back().Box = Box;
    }
    return true;
  }

  // A main window destroyed from outside is the window closed: one Close.
  bool TakeWindowLost(TInputEvent& Out) {
    if (!FWindow || !TakeX11MainWindowLost()) return false;
    Out = TInputEvent{};
    Out.Kind = TInputKind::Close;
    return true;
  }

  bool TakePending(TInputEvent& Out) {
    if (FPending.empty()) return false;
    Out = FPending.front();
    FPending.pop_front();
    return true;
  }

  const TVideoOutputChoice FChoice;
  const bool FReport;
  TSteadyClock FClock;
  TSdlInputState FInput;
  std::atomic<bool> FWakePending{false};
  // Events of one SDL event after its first: the further characters of a text.
  std::deque<TInputEvent> FPending;

  TRect FBounds;
  // Declared in the order they depend on each other; ReleaseWindow frees
  // them in reverse.
  TWindowPtr FWindow;
  // On the GL path: the video's output, for the program's whole run.
  std::unique_ptr<TSdlGlOutput> FGlOutput;
  bool FGlTried = false;
  TRendererPtr FRenderer;
  TSdlCanvas FCanvas;
  // Keeps the screen on while the main window is shown.
  std::unique_ptr<TScreenKeeper> FKeeper;
  // The box window, alike; FBoxId is SDL's id of it while it exists.
  TWindowPtr FBoxWindow;
  TRendererPtr FBoxRenderer;
  TSdlCanvas FBoxCanvas;
  Uint32 FBoxId = 0;
  std::atomic<bool> FTearingDown{false};
  bool FWindowGone = false;
};

TSdlPlatform::TSdlPlatform(TDisplayLostHandler OnDisplayLost, TVideoOutputChoice Choice, bool Report) {
  SetDisplayLostHandler(OnDisplayLost);
  FImpl = std::make_unique<TImpl>(Choice, Report);
}
TSdlPlatform::~TSdlPlatform() = default;

IClock& TSdlPlatform::Clock() {
  return FImpl->Clock();
}
TSize TSdlPlatform::ScreenSize() {
  return FImpl->ScreenSize();
}
TRect TSdlPlatform::ScreenBounds() {
  return FImpl->ScreenBounds();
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

IGlVideoOutput* TSdlPlatform::GlVideoOutput() {
  return FImpl->GlVideoOutput();
}

ICanvas& TSdlPlatform::BeginFrame() {
  FImpl->Canvas().BeginFrame();
  return FImpl->Canvas();
}

void TSdlPlatform::EndFrame() {
  FImpl->Canvas().EndFrame();
}

void TSdlPlatform::CreateBoxWindow(const TWindowParams& Params) {
  FImpl->CreateBoxWindow(Params);
}

void TSdlPlatform::DestroyBoxWindow() {
  FImpl->ReleaseBoxWindow();
}

ICanvas& TSdlPlatform::BeginBoxFrame() {
  FImpl->BoxCanvas().BeginFrame();
  return FImpl->BoxCanvas();
}

void TSdlPlatform::EndBoxFrame() {
  FImpl->BoxCanvas().EndFrame();
}

}  // namespace ui
