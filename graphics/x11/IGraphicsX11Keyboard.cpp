// The X11 window layer's keyboard: the user's layout through libxkbcommon, followed from
// the XKB extension's events on the editor's own connection.
#include "graphics/x11/IGraphicsX11Internal.h"

// xcb's XKB header names two fields "explicit", a keyword in C++: renamed while it is read
// (neither is used here).
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

using namespace x11layer;

namespace
{
// What changes the symbols keys give: a new keyboard (setxkbmap), a new map, and the
// modifiers and the group, latched, locked or held.
constexpr uint16_t kEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
constexpr uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                               XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                               XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                               XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
constexpr uint16_t kStateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                 XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                 XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;

// The fields every XKB event starts with, then the three the keyboard follows.
union XkbEvent
{
  struct
  {
    uint8_t response_type;
    uint8_t xkbType;
    uint16_t sequence;
    xcb_timestamp_t time;
    uint8_t deviceID;
  } any;
  xcb_xkb_new_keyboard_notify_event_t newKeyboard;
  xcb_xkb_map_notify_event_t map;
  xcb_xkb_state_notify_event_t state;
};

// The locale the user's text is typed in, as the C library would read it from the
// environment: a host that never set its own locale is still the user's.
const char* TypingLocale()
{
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value)
      return value;
  return "C";
}
} // namespace

X11Keyboard::~X11Keyboard()
{
  Release();
  if (compose_)
    xkb_compose_state_unref(compose_);
  if (composeTable_)
    xkb_compose_table_unref(composeTable_);
  if (context_)
    xkb_context_unref(context_);
}

void X11Keyboard::Release()
{
  if (state_)
    xkb_state_unref(state_);
  if (keymap_)
    xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
}

bool X11Keyboard::Open(xcb_connection_t* c)
{
  c_ = c;
  if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase_, nullptr))
    return false;
  device_ = xkb_x11_get_core_keyboard_device_id(c);
  if (device_ < 0)
    return false;
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context_)
    return false;
  // Dead keys compose as the user's locale has them; a locale without a table of its
  // own composes as "C" does.
  composeTable_ = xkb_compose_table_new_from_locale(context_, TypingLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (!composeTable_)
    composeTable_ = xkb_compose_table_new_from_locale(context_, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (composeTable_)
    compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
  xcb_xkb_select_events_details_t details = {};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = kStateParts;
  details.stateDetails = kStateParts;
  xcb_xkb_select_events_aux(c, xcb_xkb_device_spec_t(device_), kEvents, 0, 0, kMapParts, kMapParts, &details);
  return ReadKeymap();
}

bool X11Keyboard::ReadKeymap()
{
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, c_, device_) : nullptr;
  if (!state)
  {
    // A map that cannot be read leaves the one there was.
    if (keymap)
      xkb_keymap_unref(keymap);
    return false;
  }
  Release();
  keymap_ = keymap;
  state_ = state;
  return true;
}

bool X11Keyboard::TakeEvent(const xcb_generic_event_t* event)
{
  if (!context_ || (event->response_type & 0x7F) != eventBase_)
    return false;
  const auto* e = reinterpret_cast<const XkbEvent*>(event);
  if (e->any.deviceID != device_)
    return true;
  switch (e->any.xkbType)
  {
  case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    if (e->newKeyboard.changed & XCB_XKB_NKN_DETAIL_KEYCODES)
      ReadKeymap();
    break;
  case XCB_XKB_MAP_NOTIFY:
    ReadKeymap();
    break;
  case XCB_XKB_STATE_NOTIFY:
    if (state_)
      xkb_state_update_mask(state_, e->state.baseMods, e->state.latchedMods, e->state.lockedMods,
                            xkb_layout_index_t(e->state.baseGroup), xkb_layout_index_t(e->state.latchedGroup),
                            e->state.lockedGroup);
    break;
  default:
    break;
  }
  return true;
}

uint32_t X11Keyboard::Symbol(uint32_t keycode) const
{
  return state_ ? xkb_state_key_get_one_sym(state_, keycode) : 0;
}

uint32_t X11Keyboard::SymbolAtLevel(uint32_t keycode, uint32_t level) const
{
  if (!state_)
    return 0;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
  const xkb_keysym_t* syms = nullptr;
  if (layout == XKB_LAYOUT_INVALID ||
      xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms) != 1)
    return 0;
  return syms[0];
}

std::string X11Keyboard::Type(uint32_t keysym)
{
  if (!compose_ || xkb_compose_state_feed(compose_, keysym) == XKB_COMPOSE_FEED_IGNORED)
    return IGraphicsX11::TypedText(keysym);
  switch (xkb_compose_state_get_status(compose_))
  {
  case XKB_COMPOSE_COMPOSING:
    return std::string();
  case XKB_COMPOSE_CANCELLED:
    // A sequence that leads nowhere types nothing, the key that ended it included.
    xkb_compose_state_reset(compose_);
    return std::string();
  case XKB_COMPOSE_COMPOSED:
  {
    char text[64] = {};
    const int length = xkb_compose_state_get_utf8(compose_, text, sizeof text);
    const xkb_keysym_t composed = xkb_compose_state_get_one_sym(compose_);
    xkb_compose_state_reset(compose_);
    if (length > 0 && size_t(length) < sizeof text)
      return std::string(text, size_t(length));
    return IGraphicsX11::TypedText(composed);
  }
  case XKB_COMPOSE_NOTHING:
  default:
    return IGraphicsX11::TypedText(keysym);
  }
}

void X11Keyboard::ResetCompose()
{
  if (compose_)
    xkb_compose_state_reset(compose_);
}
