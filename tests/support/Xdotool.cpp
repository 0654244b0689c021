// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Xdotool.h"

#include <xcb/xcb.h>

#include <regex>
#include <thread>

#include "support/Process.h"

namespace test {

int TXdotool::Run(const std::vector<std::string>& Args, std::string* Output) const {
  return RunCommand("xdotool", Args, FDisplay, Output);
}

int TXdotool::MouseMove(int X, int Y) const {
  return Run({"mousemove", std::to_string(X), std::to_string(Y)});
}

int TXdotool::Click(int Button, int Repeat) const {
  return Run({"click", "--repeat", std::to_string(Repeat), std::to_string(Button)});
}

int TXdotool::Key(const std::string& Key) const {
  return Run({"key", Key});
}

int TXdotool::WindowFocus(const std::string& WindowId) const {
  return Run({"windowfocus", WindowId});
}

namespace {

// A window's name as raw bytes, from _NET_WM_NAME or WM_NAME, whatever the
// property's type. Through xcb, so that a window that vanishes meanwhile is
// an error reply, not a call of a process-wide error handler.
std::string NameOf(xcb_connection_t* Connection, xcb_window_t W, xcb_atom_t NetWmName) {
  // _NET_WM_NAME is tried before WM_NAME and the first non-empty 8-bit value wins; a NetWmName of
  // XCB_ATOM_NONE, when the atom could not be looked up, is skipped.
  for (xcb_atom_t Property : {NetWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
    if (Property == XCB_ATOM_NONE) continue;
    xcb_get_property_reply_t* Reply = xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, W, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!Reply) continue;
    std::string Name;
    // A 16- or 32-bit property leaves Name empty, which falls through to the next property just as
    // a missing one does.
    if (Reply->format == 8)
      Name.assign(static_cast<const char*>(xcb_get_property_value(Reply)), xcb_get_property_value_length(Reply));
    free(Reply);
    if (!Name.empty()) return Name;
  }
  return {};
}

void Collect(xcb_connection_t* Connection, xcb_window_t Parent, xcb_atom_t NetWmName,
             std::vector<TXdotool::TWindow>& Out) {
  xcb_query_tree_reply_t* Tree = xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Parent), nullptr);
  if (!Tree) return;
  const xcb_window_t* Children = xcb_query_tree_children(Tree);
  const int Count = xcb_query_tree_children_length(Tree);
  for (int I = 0; I < Count; ++I) {
    bool Viewable = false;
    // If the attributes cannot be fetched because the window is gone, the window is still listed,
    // as not viewable.
    if (xcb_get_window_attributes_reply_t* Attributes =
            xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Children[I]), nullptr)) {
      Viewable = Attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(Attributes);
    }
    // A window is listed before its descendants, and siblings in the order the tree query returns
    // them, bottom of the stack first.
    Out.push_back({std::to_string(Children[I]), NameOf(Connection, Children[I], NetWmName), Viewable});
    Collect(Connection, Children[I], NetWmName, Out);
  }
  free(Tree);
}

}  // namespace

std::vector<TXdotool::TWindow> TXdotool::Windows() const {
  std::vector<TWindow> Found;
  int Screen = 0;
  xcb_connection_t* Connection = xcb_connect(FDisplay.c_str(), &Screen);
  // xcb_connect returns a connection object even on failure, and it must still be disconnected; an
  // unreachable display yields an empty list.
  if (xcb_connection_has_error(Connection)) {
    xcb_disconnect(Connection);
    return Found;
  }
  const char AtomName[] = "_NET_WM_NAME";
  xcb_atom_t NetWmName = XCB_ATOM_NONE;
  if (xcb_intern_atom_reply_t* Atom =
          xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 1, sizeof AtomName - 1, AtomName), nullptr)) {
    NetWmName = Atom->atom;
    free(Atom);
  }
  xcb_screen_iterator_t Screens = xcb_setup_roots_iterator(xcb_get_setup(Connection));
  // Steps to the screen number parsed from the display name; with fewer screens rem reaches 0 and
  // no window is collected.
  for (int I = 0; I < Screen && Screens.rem; ++I) xcb_screen_next(&Screens);
  if (Screens.rem) Collect(Connection, Screens.data->root, NetWmName, Found);
  xcb_disconnect(Connection);
  return Found;
}

std::vector<std::string> TXdotool::SearchName(const std::string& Name, bool ViewableOnly) const {
  std::vector<std::string> Ids;
  std::regex Pattern;
  try {
    Pattern = std::regex(Name);
  } catch (const std::regex_error&) {
    // Escapes every special character with a backslash, "$&" being the whole match, so "a(b"
    // becomes the pattern a\(b.
    Pattern = std::regex(std::regex_replace(Name, std::regex(R"([\^$.|?*+()\[\]{}\\])"), R"(\$&)"));
  }
  for (const TWindow& W : Windows())
    if ((W.Viewable || !ViewableOnly) && std::regex_search(W.Name, Pattern)) Ids.push_back(W.Id);
  return Ids;
}

std::string TXdotool::WaitForWindow(const std::string& Name, std::chrono::milliseconds Timeout) const {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    // Polls every 20 ms; the deadline is checked only after a search, so even a zero Timeout
    // searches once, and the first match in Windows() order is returned.
    const std::vector<std::string> Ids = SearchName(Name, true);
    if (!Ids.empty()) return Ids.front();
    if (std::chrono::steady_clock::now() >= Deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace test
