// What the files of the X11 window layer share: the xcb headers, the XEmbed protocol's
// constants, the keyboard and the connection record. Only the layer's own .cpp files
// include it.
#pragma once

#include "graphics/x11/IGraphicsX11.h"

#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace x11layer
{
// XEmbed: the information's flag asking the embedder to map the window, and the
// messages the layer reads and sends.
constexpr uint32_t kXEmbedMapped = 1;
constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedRequestFocus = 3;
constexpr uint32_t kXEmbedFocusOut = 5;

// The keyboard as the user's layout has it (libxkbcommon): the server's keymap and the
// keyboard's state (modifiers, locks, the layout group) kept from the XKB extension's
// events on the editor's connection, and dead keys and compose sequences from the
// locale's compose table.
class X11Keyboard
{
public:
  X11Keyboard() = default;
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // Reads the keymap and the state of the core keyboard and asks for the events that
  // change them; false where the server has no XKB (no key then gives a symbol).
  bool Open(xcb_connection_t* c);
  // Follows an XKB event (a new keymap, a new state); false for every other event.
  bool TakeEvent(const xcb_generic_event_t* event);
  // The symbol the key gives in the keyboard's state: shifted, AltGr's level, Caps Lock
  // and the layout group applied. 0 for none.
  uint32_t Symbol(uint32_t keycode) const;
  // The symbol at a level of the key in the active group, as its cap names it (level 0
  // plain, 1 shifted); 0 for none.
  uint32_t SymbolAtLevel(uint32_t keycode, uint32_t level) const;
  // The text a key's symbol types through the compose table: nothing while a dead key or
  // a sequence waits for more or after one that leads nowhere, the sequence's result once
  // it is complete, and the symbol's own character otherwise.
  std::string Type(uint32_t keysym);
  // Forgets a sequence begun.
  void ResetCompose();

private:
  bool ReadKeymap();
  void Release();

  xcb_connection_t* c_ = nullptr;
  int32_t device_ = -1;
  uint8_t eventBase_ = 0;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_table* composeTable_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
};
} // namespace x11layer

// The connection and what the layer keeps of the server's set-up.
struct IGraphicsX11::Connection
{
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_visualid_t visual = 0;
  xcb_colormap_t colormap = 0;
  xcb_gcontext_t gc = 0;
  xcb_cursor_t hiddenCursor = 0;
  // The cursor font's watch, made when first shown.
  xcb_cursor_t busyCursor = 0;
  xcb_atom_t xembed = 0;
  xcb_atom_t xembedInfo = 0;
  bool swapBytes = false;
  uint32_t maxRequestBytes = 0;
  x11layer::X11Keyboard keyboard;
  // Rows being sent without shared memory.
  std::vector<uint32_t> rows;

  xcb_atom_t Atom(const char* name)
  {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
  }

  // A round trip: every request before it has been carried out.
  void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};
