// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL backend's event translation on made-up SDL events: no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/sdl/SdlPlatform.h"

namespace ui {

// Printed and compared field by field, so that a failing case shows both sides.
bool operator==(const TInputEvent& A, const TInputEvent& B) {
  // Width and Height are compared too, so a Resize case with the wrong size fails even though the
  // other fields match.
  return A.Kind == B.Kind && A.X == B.X && A.Y == B.Y && A.Button == B.Button && A.DoubleClick == B.DoubleClick &&
         A.Key == B.Key && A.Modifiers == B.Modifiers && A.Width == B.Width && A.Height == B.Height;
}

// Google Test finds this overload by argument-dependent lookup in namespace ui. Key is printed as
// its unsigned code, so Escape shows as 27 and the Latin-1 é as 233 instead of a raw byte.
void PrintTo(const TInputEvent& E, std::ostream* Out) {
  *Out << "{Kind " << int(E.Kind) << " X " << E.X << " Y " << E.Y << " Button " << int(E.Button) << " Double "
       << E.DoubleClick << " Key " << int(static_cast<unsigned char>(E.Key)) << " Modifiers " << E.Modifiers << " Size "
       << E.Width << "x" << E.Height << "}";
}

namespace {

// Each parameterized case gives this type to the state as its wake. The OtherUserEvent case uses
// the next type up, so only an exact match may become a Wake.
constexpr std::uint32_t KWakeType = SDL_USEREVENT + 3;

SDL_Event Motion(int X, int Y) {
  // Zero-initialised, so every field a builder leaves alone reaches the translation as zero.
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.x = X;
  E.motion.y = Y;
  return E;
}

SDL_Event Button(Uint32 Type, Uint8 Which, int X, int Y, Uint8 Clicks = 1) {
  SDL_Event E{};
  E.type = Type;
  E.button.button = Which;
  E.button.x = X;
  E.button.y = Y;
  // The default of 1 is a single click; the cases pass 2 and 3 to see both count as a double click
  // on a press.
  E.button.clicks = Clicks;
  return E;
}

SDL_Event Key(Uint32 Type, SDL_Keycode Sym, Uint16 Mod = KMOD_NONE) {
  SDL_Event E{};
  E.type = Type;
  E.key.keysym.sym = Sym;
  // The translation takes its modifiers from keysym.mod, as the cases' ModifiersAfter show: a key
  // event overwrites the stored modifiers rather than adding to them.
  E.key.keysym.mod = Mod;
  return E;
}

// SDL2's text field is a fixed 32-byte array; copying at most 31 bytes keeps the zero at the end.
// FullTextEvent's 31 characters fill it exactly.
SDL_Event Text(const char* Typed) {
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  // Zeroed above: the text stays terminated.
  std::memcpy(E.text.text, Typed, std::min(std::strlen(Typed), sizeof(E.text.text) - 1));
  return E;
}

SDL_Event Window(Uint8 Which, int Data1 = 0, int Data2 = 0) {
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = Which;
  E.window.data1 = Data1;
  E.window.data2 = Data2;
  return E;
}

SDL_Event OfType(Uint32 Type) {
  SDL_Event E{};
  E.type = Type;
  return E;
}

// Fields not set here keep TInputEvent's defaults, which operator== still compares, so the
// translation must leave Key and the size at those defaults for mouse events.
TInputEvent Mouse(TInputKind Kind, TMouseButton Which, int X, int Y, bool Double = false, unsigned Modifiers = 0) {
  TInputEvent E;
  E.Kind = Kind;
  E.Button = Which;
  E.X = X;
  E.Y = Y;
  E.DoubleClick = Double;
  E.Modifiers = Modifiers;
  return E;
}

// Key is a single char of the framework's set. For example, "\xC3\xA9" decodes to U+00E9 and is
// expected as char(0xE9).
TInputEvent Press(char Key, unsigned Modifiers = 0) {
  TInputEvent E;
  E.Kind = TInputKind::KeyPress;
  E.Key = Key;
  E.Modifiers = Modifiers;
  return E;
}

TInputEvent Just(TInputKind Kind) {
  TInputEvent E;
  E.Kind = Kind;
  return E;
}

struct TCase {
  const char* Name;
  // KMOD_ values are what the translation receives in the state before the event; the expected
  // events carry the framework's flags instead.
  unsigned ModifiersBefore;  // SDL's modifiers as of the previous key event
  SDL_Event Event;
  std::vector<TInputEvent> Expected;
  bool TexturesLost = false;
  // ~0u can never be a modifier set that SDL reports, so it serves as a marker: the modifiers must
  // come out unchanged.
  unsigned ModifiersAfter = ~0u;  // ~0u: as before
};

void PrintTo(const TCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

// The framework's flags as plain unsigned values, so they can be compared directly with
// TInputEvent::Modifiers.
const unsigned Shift = TShiftState::ssShift, Alt = TShiftState::ssAlt, Ctrl = TShiftState::ssCtrl;
const TMouseButton Left = TMouseButton::mbLeft, Right = TMouseButton::mbRight, Middle = TMouseButton::mbMiddle;
const TInputKind Down = TInputKind::MouseDown, Up = TInputKind::MouseUp;

TInputEvent MoveTo(int X, int Y, unsigned Modifiers) {
  // A move is expected to carry mbLeft as its button, because operator== compares Button on every
  // kind.
  TInputEvent E = Mouse(TInputKind::MouseMove, Left, X, Y);
  E.Modifiers = Modifiers;
  return E;
}

TInputEvent ResizeTo(int Width, int Height) {
  TInputEvent E = Just(TInputKind::Resize);
  E.Width = Width;
  E.Height = Height;
  return E;
}

// Several rows pin down edge cases. KMOD_LALT text gives nothing, while KMOD_RALT | KMOD_MODE text
// is typed with Alt. In "a\xFF" "b", decoding stops at 0xFF, so 'b' is dropped. The string
// literals are split so that the hex escape does not swallow the following letter.
const TCase KCases[] = {
    // The pointer, with the modifiers of the newest key event.
    {"MoveWithShiftHeld", KMOD_LSHIFT, Motion(10, 20), {MoveTo(10, 20, Shift)}},
    {"LeftDown", KMOD_NONE, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), {Mouse(Down, Left, 5, 6)}},
    {"LeftDoubleClick",
     KMOD_NONE,
     Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 2),
     {Mouse(Down, Left, 5, 6, true)}},
    {"TripleClickIsADoubleClick",
     KMOD_NONE,
     Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 3),
     {Mouse(Down, Left, 1, 1, true)}},
    // Only a press is a double click, whatever SDL counts on the release.
    {"LeftUpAfterDoubleClick", KMOD_NONE, Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6, 2), {Mouse(Up, Left, 5, 6)}},
    {"RightDownWithCtrl",
     KMOD_RCTRL,
     Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 7, 8),
     {Mouse(Down, Right, 7, 8, false, Ctrl)}},
    {"MiddleUp", KMOD_NONE, Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 0), {Mouse(Up, Middle, 0, 0)}},
    {"SideButtonIsIgnored", KMOD_NONE, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 3), {}},

    // Keys with a control character; a key event sets the modifiers.
    {"Escape", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_ESCAPE), {Press(27)}},
    {"Return", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_RETURN), {Press(13)}},
    {"KeypadEnter", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_KP_ENTER), {Press(13)}},
    {"Backspace", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_BACKSPACE), {Press(8)}},
    {"ShiftTab", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT), {Press(9, Shift)}, false, KMOD_LSHIFT},
    {"CtrlC", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL), {Press(3, Ctrl)}, false, KMOD_LCTRL},
    {"CtrlZ", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_z, KMOD_RCTRL), {Press(26, Ctrl)}, false, KMOD_RCTRL},
    // Ctrl with Alt is AltGr on many keyboards: its character comes as text.
    {"CtrlAltCIsNoControlCharacter",
     KMOD_NONE,
     Key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL | KMOD_LALT),
     {},
     false,
     KMOD_LCTRL | KMOD_LALT},
    // Printable keys type through text events.
    {"LetterKeyAlone", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_a), {}, false, KMOD_NONE},
    {"FunctionKey", KMOD_NONE, Key(SDL_KEYDOWN, SDLK_F5), {}, false, KMOD_NONE},
    {"ReleaseOfShiftClearsIt", KMOD_LSHIFT, Key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE), {}, false, KMOD_NONE},

    // Typed text, one key press per character of the framework's set.
    {"Letter", KMOD_NONE, Text("a"), {Press('a')}},
    // The shift of the key event that typed it, although it may be up by now.
    {"CapitalWithShift", KMOD_LSHIFT, Text("A"), {Press('A', Shift)}},
    {"Latin1Letter", KMOD_NONE, Text("\xC3\xA9"), {Press(char(0xE9))}},
    {"SeveralCharacters", KMOD_NONE, Text("ab1"), {Press('a'), Press('b'), Press('1')}},
    {"FullTextEvent",
     KMOD_NONE,
     Text("0123456789012345678901234567890"),
     {Press('0'), Press('1'), Press('2'), Press('3'), Press('4'), Press('5'), Press('6'), Press('7'),
      Press('8'), Press('9'), Press('0'), Press('1'), Press('2'), Press('3'), Press('4'), Press('5'),
      Press('6'), Press('7'), Press('8'), Press('9'), Press('0'), Press('1'), Press('2'), Press('3'),
      Press('4'), Press('5'), Press('6'), Press('7'), Press('8'), Press('9'), Press('0')}},
    {"CharacterOutsideTheSet", KMOD_NONE, Text("\xE2\x82\xAC"), {}},
    {"OutsideTheSetBetweenLetters",
     KMOD_NONE,
     Text("a\xE2\x82\xAC"
          "b"),
     {Press('a'), Press('b')}},
    {"StopsAtMalformedByte",
     KMOD_NONE,
     Text("a\xFF"
          "b"),
     {Press('a')}},
    {"ControlCharacterInText", KMOD_NONE, Text("\t"), {}},
    {"TextWithAltIsACommand", KMOD_LALT, Text("x"), {}},
    {"TextWithAltGr", KMOD_RALT | KMOD_MODE, Text("@"), {Press('@', Alt)}},

    // The window.
    {"Resized", KMOD_NONE, Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), {ResizeTo(800, 600)}},
    {"Exposed", KMOD_NONE, Window(SDL_WINDOWEVENT_EXPOSED), {Just(TInputKind::Expose)}},
    {"WindowClose", KMOD_NONE, Window(SDL_WINDOWEVENT_CLOSE), {Just(TInputKind::Close)}},
    {"Moved", KMOD_NONE, Window(SDL_WINDOWEVENT_MOVED, 5, 5), {}},
    {"FocusGained", KMOD_NONE, Window(SDL_WINDOWEVENT_FOCUS_GAINED), {}},
    {"Quit", KMOD_NONE, OfType(SDL_QUIT), {Just(TInputKind::Close)}},
    {"RenderDeviceReset", KMOD_NONE, OfType(SDL_RENDER_DEVICE_RESET), {Just(TInputKind::Expose)}, true},
    {"RenderTargetsReset", KMOD_NONE, OfType(SDL_RENDER_TARGETS_RESET), {Just(TInputKind::Expose)}},

    // The wake and other events.
    {"Wake", KMOD_NONE, OfType(KWakeType), {Just(TInputKind::Wake)}},
    {"OtherUserEvent", KMOD_NONE, OfType(KWakeType + 1), {}},
    {"MouseWheel", KMOD_NONE, OfType(SDL_MOUSEWHEEL), {}},
    {"KeymapChanged", KMOD_NONE, OfType(SDL_KEYMAPCHANGED), {}},
};

class SdlEventTranslationTest : public ::testing::TestWithParam<TCase> {};

TEST_P(SdlEventTranslationTest, BecomesTheFrameworksEvents) {
  const TCase& Case = GetParam();
  // A fresh state per case, so no case's modifiers leak into the next.
  TSdlInputState State;
  State.KeyModifiers = Case.ModifiersBefore;
  State.WakeType = KWakeType;

  // One SDL event may give several framework events; FullTextEvent's 31 characters need MaxEvents
  // to be at least 31.
  const TSdlTranslation Got = TranslateSdlEvent(Case.Event, State);

  // This is checked before the vector is built, because a Count above MaxEvents would read past
  // the Events array.
  ASSERT_LE(Got.Count, TSdlTranslation::MaxEvents);
  const std::vector<TInputEvent> Events(Got.Events.begin(), Got.Events.begin() + Got.Count);
  EXPECT_EQ(Events, Case.Expected);
  EXPECT_EQ(Got.TexturesLost, Case.TexturesLost);
  // The sentinel is resolved here: ~0u means the modifiers must equal the ones the case started
  // with.
  EXPECT_EQ(State.KeyModifiers, Case.ModifiersAfter == ~0u ? Case.ModifiersBefore : Case.ModifiersAfter);
  // The translation reads WakeType but must never change it.
  EXPECT_EQ(State.WakeType, KWakeType);
}

// Google Test requires parameter names to be unique and made of letters, digits and underscores;
// every Name in the table meets this.
INSTANTIATE_TEST_SUITE_P(Events, SdlEventTranslationTest, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

// Before the platform has registered its wake, no event passes for one.
TEST(SdlEventTranslation, NoWakeWithoutAWakeType) {
  // A default-constructed state must treat neither type 0 nor SDL_USEREVENT as a wake.
  TSdlInputState State;
  EXPECT_EQ(TranslateSdlEvent(OfType(0), State).Count, 0u);
  EXPECT_EQ(TranslateSdlEvent(OfType(SDL_USEREVENT), State).Count, 0u);
}

// A key event's modifiers hold for what follows it, until the next key event.
TEST(SdlEventTranslation, ModifiersCarryFromKeyEventsToLaterEvents) {
  TSdlInputState State;
  // The result is ignored; only the modifiers stored in State matter for the calls that follow.
  TranslateSdlEvent(Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), State);
  TSdlTranslation Typed = TranslateSdlEvent(Text("Q"), State);
  ASSERT_EQ(Typed.Count, 1u);
  EXPECT_EQ(Typed.Events[0], Press('Q', Shift));
  TSdlTranslation Moved = TranslateSdlEvent(Motion(1, 2), State);
  ASSERT_EQ(Moved.Count, 1u);
  // Motion carries no modifiers of its own, so Shift here can only come from the earlier key
  // event.
  EXPECT_EQ(Moved.Events[0].Modifiers, Shift);

  // The release reports KMOD_NONE, which replaces the stored Shift, so the lower-case text that
  // follows arrives with no modifiers.
  TranslateSdlEvent(Key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE), State);
  Typed = TranslateSdlEvent(Text("q"), State);
  ASSERT_EQ(Typed.Count, 1u);
  EXPECT_EQ(Typed.Events[0], Press('q'));
}

}  // namespace
}  // namespace ui
