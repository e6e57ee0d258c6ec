// What the X11 popup tests need besides the display (tests/X11Display.h): a watcher that
// sees the editor's popup windows appear on the screen, so that a second thread can act on
// a menu or a message box while the test's thread serves the editor as a host's loop does,
// and a clipboard owner of the test's own.
#pragma once

#include "tests/X11Display.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qxtest
{
// Where a popup window showed on the screen.
struct PopupPlace
{
  xcb_window_t window = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

// Watches the screen for the editor's menus' levels and message boxes being mapped: the
// override-redirect windows that say they are a popup menu or a dialog (a tooltip is
// neither), on a connection of its own. Made before the popup opens, so that none is
// missed.
class PopupWatcher
{
public:
  PopupWatcher() : c_(xcb_connect(nullptr, nullptr))
  {
    if (xcb_connection_has_error(c_))
      return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    windowType_ = InternAtom(c_, "_NET_WM_WINDOW_TYPE");
    menuType_ = InternAtom(c_, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    dialogType_ = InternAtom(c_, "_NET_WM_WINDOW_TYPE_DIALOG");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~PopupWatcher() { xcb_disconnect(c_); }
  PopupWatcher(const PopupWatcher&) = delete;
  PopupWatcher& operator=(const PopupWatcher&) = delete;

  // The next popup window mapped; a window of 0 when none comes within the limit (a guard
  // against a test hanging on a popup that never opened, not a timing of the test).
  PopupPlace Next(int limitMs = 10000)
  {
    PopupPlace place;
    for (;;)
    {
      xcb_generic_event_t* event = xcb_poll_for_event(c_);
      if (!event)
      {
        pollfd fd = {xcb_get_file_descriptor(c_), POLLIN, 0};
        if (poll(&fd, 1, limitMs) <= 0)
          return place;
        continue;
      }
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                          reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
      const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
      std::free(event);
      if (!mapped || !IsPopup(window))
        continue;
      auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
      if (!geometry)
        continue;
      place = {window, geometry->x, geometry->y, geometry->width, geometry->height};
      std::free(geometry);
      return place;
    }
  }

  // Takes the popup's window off the screen, as another client may.
  void Unmap(xcb_window_t window)
  {
    xcb_unmap_window(c_, window);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

private:
  bool IsPopup(xcb_window_t window)
  {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, windowType_, XCB_ATOM_ATOM, 0, 1), nullptr);
    const bool popup = reply && xcb_get_property_value_length(reply) == 4 &&
                       (*static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)) == menuType_ ||
                        *static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)) == dialogType_);
    std::free(reply);
    return popup;
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_atom_t windowType_ = 0;
  xcb_atom_t menuType_ = 0;
  xcb_atom_t dialogType_ = 0;
};

// The user acting on a popup from another thread: waits for the popup to show, then runs
// act with where it showed. The editor's call blocks the test's own thread meanwhile.
class PopupHand
{
public:
  template <class Act>
  explicit PopupHand(Act act) : thread_([this, act]() {
      const PopupPlace place = watcher_.Next();
      shown_ = place.window != 0;
      if (shown_)
        act(watcher_, place);
      finished_ = true;
    })
  {
  }
  ~PopupHand() { Join(); }
  PopupHand(const PopupHand&) = delete;
  PopupHand& operator=(const PopupHand&) = delete;

  // Whether the hand is done (it acted, or no popup came), without waiting for it.
  bool Finished() const { return finished_; }

  // Whether the popup showed; waits for the hand to be done.
  bool Shown()
  {
    Join();
    return shown_;
  }

private:
  void Join()
  {
    if (thread_.joinable())
      thread_.join();
  }

  PopupWatcher watcher_;
  std::atomic<bool> shown_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// A desktop's file chooser of the test's own: a `zenity` first on the path, in a scratch
// folder, running the shell commands given, with no desktop portal to ask first (neither a
// session bus address nor a runtime folder's bus) and no desktop that would prefer
// kdialog. Everything is put back when it goes.
class FakeChooser
{
public:
  // body may name the folder as $DIR.
  explicit FakeChooser(const std::string& body)
  {
    char folder[] = "/tmp/qx-chooser-XXXXXX";
    if (!mkdtemp(folder))
      return;
    folder_ = folder;
    std::ofstream(Path("zenity")) << "#!/bin/sh\nDIR='" << folder_ << "'\n" << body << "\n";
    chmod(Path("zenity").c_str(), 0755);
    for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP"})
    {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value ? value : ""});
    }
    setenv("PATH", (folder_ + ":" + saved_[0].value).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  ~FakeChooser()
  {
    for (const Saved& s : saved_)
      s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
    if (!folder_.empty())
      std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  FakeChooser(const FakeChooser&) = delete;
  FakeChooser& operator=(const FakeChooser&) = delete;

  bool Ok() const { return !folder_.empty(); }
  // A file in the chooser's folder.
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  // The number the chooser wrote into a file of its folder (its process id, say); 0 while
  // there is none.
  long Number(const char* name) const
  {
    long n = 0;
    std::ifstream in(Path(name));
    return in >> n ? n : 0;
  }

private:
  struct Saved
  {
    const char* name;
    bool set;
    std::string value;
  };
  std::string folder_;
  std::vector<Saved> saved_;
};

inline std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }

// Owns the CLIPBOARD selection with a text of the test's and hands it to whoever asks, as a
// desktop program does, from a thread of its own until it is destroyed.
class ClipboardOwner
{
public:
  explicit ClipboardOwner(std::string text) : text_(std::move(text)), c_(xcb_connect(nullptr, nullptr))
  {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard_ = InternAtom(c_, "CLIPBOARD");
    utf8_ = InternAtom(c_, "UTF8_STRING");
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    thread_ = std::thread([this]() { Serve(); });
  }
  ~ClipboardOwner()
  {
    // A message to its own window wakes the serving thread to see that it is done.
    stop_ = true;
    xcb_client_message_event_t wake = {};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = window_;
    wake.type = XCB_ATOM_STRING;
    xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
    xcb_flush(c_);
    thread_.join();
    xcb_disconnect(c_);
  }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

private:
  void Serve()
  {
    while (!stop_)
    {
      xcb_generic_event_t* event = xcb_poll_for_event(c_);
      if (!event)
      {
        pollfd fd = {xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&fd, 1, -1);
        continue;
      }
      if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST)
      {
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = XCB_NONE;
        if (request->target == utf8_ && request->property != XCB_NONE)
        {
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8_, 8,
                              uint32_t(text_.size()), text_.data());
          notify.property = request->property;
        }
        xcb_send_event(c_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
      }
      std::free(event);
    }
  }

  std::string text_;
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0;
  xcb_atom_t utf8_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
} // namespace qxtest
