// What the Linux test hosts of both modules need to show an editor on an X display: the
// host's own connection, host windows that embed a plug-in's window as an XEmbed embedder
// does, a capture of a window, and the user's hand (xdotool).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qxtest
{
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : 0;
  std::free(reply);
  return atom;
}

// The host's own connection to the display.
class HostDisplay
{
public:
  HostDisplay() : c_(xcb_connect(nullptr, nullptr))
  {
    if (xcb_connection_has_error(c_))
      return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xembed_ = Atom("_XEMBED");
    xembedInfo_ = Atom("_XEMBED_INFO");
  }
  ~HostDisplay() { xcb_disconnect(c_); }
  HostDisplay(const HostDisplay&) = delete;
  HostDisplay& operator=(const HostDisplay&) = delete;

  bool Ok() const { return screen_ != nullptr; }

  // A shown top-level window at (x, y) that the editor opens into.
  xcb_window_t MakeParent(int x, int y, int w = 580, int h = 750)
  {
    const xcb_window_t window = xcb_generate_id(c_);
    const uint32_t values[] = {screen_->black_pixel, 1,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                                   XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, int16_t(x), int16_t(y), uint16_t(w),
                      uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window);
    Sync();
    return window;
  }
  void Destroy(xcb_window_t window)
  {
    xcb_destroy_window(c_, window);
    Sync();
  }

  std::vector<xcb_window_t> Children(xcb_window_t parent)
  {
    std::vector<xcb_window_t> out;
    if (auto* reply = xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr))
    {
      const xcb_window_t* kids = xcb_query_tree_children(reply);
      out.assign(kids, kids + xcb_query_tree_children_length(reply));
      std::free(reply);
    }
    return out;
  }

  // The window's _XEMBED_INFO (version, flags), or empty when it has none.
  std::vector<uint32_t> XEmbedInfo(xcb_window_t window)
  {
    std::vector<uint32_t> out;
    if (auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, xembedInfo_, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr))
    {
      if (reply->format == 32)
      {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        out.assign(v, v + xcb_get_property_value_length(reply) / 4);
      }
      std::free(reply);
    }
    return out;
  }

  // The shown top-level windows that call themselves tooltips.
  std::vector<xcb_window_t> ShownTooltips()
  {
    const xcb_atom_t type = Atom("_NET_WM_WINDOW_TYPE"), tooltip = Atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    std::vector<xcb_window_t> out;
    for (xcb_window_t window : Children(screen_->root))
    {
      auto* reply =
          xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, type, XCB_ATOM_ATOM, 0, 1), nullptr);
      const bool isTip = reply && xcb_get_property_value_length(reply) == 4 &&
                         *static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)) == tooltip;
      std::free(reply);
      if (isTip && Mapped(window))
        out.push_back(window);
    }
    return out;
  }

  // Where the window lies in its parent, and its size; false when it is not there.
  bool Geometry(xcb_window_t window, int& x, int& y, int& w, int& h)
  {
    auto* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    x = reply ? reply->x : -1;
    y = reply ? reply->y : -1;
    w = reply ? reply->width : -1;
    h = reply ? reply->height : -1;
    std::free(reply);
    return reply != nullptr;
  }
  bool Position(xcb_window_t window, int& x, int& y)
  {
    int w = 0, h = 0;
    return Geometry(window, x, y, w, h);
  }

  // The X resources as the root window of the first screen holds them (what xrdb sets);
  // false when there are none.
  bool Resources(std::string& resources)
  {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20), nullptr);
    const bool there = reply && reply->type == XCB_ATOM_STRING;
    resources = there ? std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                    size_t(xcb_get_property_value_length(reply)))
                      : std::string();
    std::free(reply);
    return there;
  }
  // Sets them, or with null takes them away.
  void SetResources(const char* resources)
  {
    if (resources)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                          uint32_t(std::strlen(resources)), resources);
    else
      xcb_delete_property(c_, screen_->root, XCB_ATOM_RESOURCE_MANAGER);
    Sync();
  }

  // The window's size, "WxH"; empty when it is not there.
  std::string Size(xcb_window_t window)
  {
    auto* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    const std::string size = reply ? std::to_string(reply->width) + "x" + std::to_string(reply->height) : "";
    std::free(reply);
    return size;
  }

  bool Mapped(xcb_window_t window)
  {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
  }

  // What an XEmbed embedder does with a client that appeared in its window: tells it that
  // it is embedded, then maps it.
  void Embed(xcb_window_t client, xcb_window_t embedder)
  {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = xembed_;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    message.data.data32[3] = embedder;
    message.data.data32[4] = 0; // protocol version
    xcb_send_event(c_, 0, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_map_window(c_, client);
    Sync();
  }

  // The window's pixels as the screen shows them (0x00RRGGBB, rows top-down).
  std::vector<uint32_t> Capture(xcb_window_t window, int width, int height)
  {
    std::vector<uint32_t> pixels;
    auto* reply = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
        nullptr);
    if (!reply)
      return pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
    if (xcb_get_image_data_length(reply) >= width * height * 4)
      for (int i = 0; i < width * height; ++i)
        pixels.push_back(data[i] & 0x00FFFFFFu);
    std::free(reply);
    return pixels;
  }

  // The key presses and releases (as "press N" and "release N", N the key code) that
  // reached the window since the last look.
  std::vector<std::string> Keys(xcb_window_t window)
  {
    Sync();
    std::vector<std::string> keys;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_))
    {
      const uint8_t type = event->response_type & 0x7F;
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && key->event == window)
        keys.push_back((type == XCB_KEY_PRESS ? "press " : "release ") + std::to_string(key->detail));
      std::free(event);
    }
    return keys;
  }

  // Where the pointer is on the screen.
  void Pointer(int& x, int& y)
  {
    auto* reply = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, screen_->root), nullptr);
    x = reply ? reply->root_x : -1;
    y = reply ? reply->root_y : -1;
    std::free(reply);
  }

  // The window that has the keyboard focus.
  xcb_window_t Focus()
  {
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
  }

  // Whether no client holds the pointer: the host can grab it (and lets it go at once).
  bool PointerFree()
  {
    auto* reply = xcb_grab_pointer_reply(
        c_, xcb_grab_pointer(c_, 0, screen_->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                             XCB_CURRENT_TIME),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    Sync();
    return free;
  }

  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  // Ends the connection of the client that made the window, as xkill does.
  void KillClientOf(xcb_window_t window)
  {
    xcb_kill_client(c_, window);
    Sync();
  }

private:
  xcb_atom_t Atom(const char* name) { return InternAtom(c_, name); }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t xembed_ = 0;
  xcb_atom_t xembedInfo_ = 0;
};

// The user's hand: xdotool's commands, which return once the server has taken the input.
inline bool Hand(const std::string& commands)
{
  return std::system(("xdotool " + commands).c_str()) == 0;
}

// A left-button drag on the screen from (x, y) by dy pixels, in small steps.
inline bool DragOnScreen(int x, int y, int dy)
{
  std::string commands = "mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1";
  const int steps = 8;
  for (int i = 1; i <= steps; ++i)
    commands += " mousemove " + std::to_string(x) + " " + std::to_string(y + dy * i / steps);
  return Hand(commands + " mouseup 1");
}

inline bool ClickOnScreen(int x, int y)
{
  return Hand("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}
} // namespace qxtest
