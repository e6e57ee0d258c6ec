// What the files of the X11 window layer share: the xcb headers, the XEmbed protocol's
// constants and the connection record. Only the layer's own .cpp files include it.
#pragma once

#include "graphics/IGraphicsX11.h"

#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace x11layer
{
// XEmbed: the information's flag asking the embedder to map the window, and the
// messages the layer reads and sends.
constexpr uint32_t kXEmbedMapped = 1;
constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedRequestFocus = 3;
constexpr uint32_t kXEmbedFocusOut = 5;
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
  xcb_atom_t xembed = 0;
  xcb_atom_t xembedInfo = 0;
  bool swapBytes = false;
  uint32_t maxRequestBytes = 0;
  // The keyboard map: keysyms per keycode, from the first keycode on.
  xcb_keycode_t minKeycode = 0;
  uint8_t keysymsPerKeycode = 0;
  std::vector<xcb_keysym_t> keysyms;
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

  void ReadKeyboardMap()
  {
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    keysyms.clear();
    keysymsPerKeycode = 0;
    if (!reply)
      return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    keysymsPerKeycode = reply->keysyms_per_keycode;
    std::free(reply);
  }

  // The key's unshifted symbol (or with shifted, its shifted one where the key has one),
  // 0 when the map has none.
  xcb_keysym_t KeysymOf(xcb_keycode_t keycode, bool shifted = false) const
  {
    if (keycode < minKeycode || keysymsPerKeycode == 0)
      return 0;
    const size_t at = size_t(keycode - minKeycode) * keysymsPerKeycode;
    if (at >= keysyms.size())
      return 0;
    if (shifted && keysymsPerKeycode > 1 && at + 1 < keysyms.size() && keysyms[at + 1] != 0)
      return keysyms[at + 1];
    // A letter with one symbol for both: its capital.
    const xcb_keysym_t plain = keysyms[at];
    return shifted && plain >= 'a' && plain <= 'z' ? plain - 'a' + 'A' : plain;
  }

  // A round trip: every request before it has been carried out.
  void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};
