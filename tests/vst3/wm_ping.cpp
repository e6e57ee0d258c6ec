// Asks a top-level window whether its application answers, as a desktop's window manager
// does: a _NET_WM_PING message to the window, whose client sends it back to the root
// window. Used by tools/ardour-ping.sh.
//   qx_wm_ping WINDOW LIMIT_MS
// Prints how long the answer took and exits 0 when it came within LIMIT_MS, 1 when it did
// not, 2 when the window does not take the protocol (or no display), 3 on bad arguments.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
  std::free(reply);
  return atom;
}

// Whether the window's WM_PROTOCOLS lists _NET_WM_PING.
bool TakesPing(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t ping)
{
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr);
  bool found = false;
  if (reply && reply->format == 32)
  {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < n; ++i)
      found = found || atoms[i] == ping;
  }
  std::free(reply);
  return found;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: qx_wm_ping WINDOW LIMIT_MS\n");
    return 3;
  }
  char* end = nullptr;
  const unsigned long window = std::strtoul(argv[1], &end, 0);
  const long limitMs = std::strtol(argv[2], nullptr, 10);
  if (!end || *end || window == 0 || limitMs <= 0)
  {
    std::fprintf(stderr, "qx_wm_ping: bad window or limit\n");
    return 3;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c))
  {
    std::fprintf(stderr, "qx_wm_ping: no display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS"), ping = Atom(c, "_NET_WM_PING");
  if (!TakesPing(c, xcb_window_t(window), protocols, ping))
  {
    std::fprintf(stderr, "qx_wm_ping: window 0x%lx does not take _NET_WM_PING\n", window);
    xcb_disconnect(c);
    return 2;
  }
  // The answer goes to the root window with the substructure masks: seen by every client
  // that selected one of them there (redirection is the window manager's, and stays so).
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  // A stamp of our own tells our ping's answer from any other.
  const uint32_t stamp = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF) | 1u;
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window);
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = stamp;
  message.data.data32[2] = xcb_window_t(window);
  const auto sent = std::chrono::steady_clock::now();
  xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  const auto limit = sent + std::chrono::milliseconds(limitMs);
  for (;;)
  {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
    {
      const bool answer = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                          reinterpret_cast<xcb_client_message_event_t*>(event)->type == protocols &&
                          reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == ping &&
                          reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[1] == stamp;
      std::free(event);
      if (answer)
      {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        std::printf("answered in %.1f ms\n", ms);
        xcb_disconnect(c);
        return 0;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(c))
      break;
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, int(left.count()));
  }
  std::printf("no answer within %ld ms\n", limitMs);
  xcb_disconnect(c);
  return 1;
}
