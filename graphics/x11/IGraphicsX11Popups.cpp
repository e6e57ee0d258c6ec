// The X11 window layer's popups: the drawn menu and message box in override-redirect
// windows of their own, the drawn text entry in a child window over its control, file
// dialogs and links through the desktop, and the clipboard.
//
// How the popups wait for the user: none waits inside the call that opens it. A menu, a
// message box or a file chooser becomes the editor's one open popup and the call returns;
// the popup's events come on the editor's own connection, which the host's loop serves
// (the VST 3 run loop, the VST 2 idle calls), and the popup answers from there, on the
// window thread, once it has its answer. Meanwhile the editor keeps painting (exposures and
// redraw ticks at the editor's rate) and drops the user's input to itself. A popup ends on
// a choice or a cancel, on a press outside a menu, on its window being unmapped or
// destroyed or its grab taken away, and with the editor's window (closed by the host,
// destroyed with the host's own, or its connection broken): then it answers with nothing
// chosen. A popup that cannot take the pointer and the keyboard (another client holds
// them) closes at once as cancelled. Reading the clipboard answers the same way, once
// the clipboard's owner has given its text (or has had a second).
#include "graphics/x11/IGraphicsX11Internal.h"

#include "graphics/desktop/DesktopDialogs.h"
#include "graphics/drawn/DrawnDialogs.h"
#include "graphics/drawn/DrawnMenu.h"
#include "graphics/drawn/DrawnTextEntry.h"
#include "graphics/IControl.h"
#include "graphics/desktop/PortalFileChooser.h"
#include "graphics/pix/PIX_Bitmap.h"

#include <time.h>

#include <cstdio>
#include <memory>

using namespace x11layer;

namespace
{
// Key symbols the popups read.
constexpr uint32_t kKeyTab = 0xFF09;
constexpr uint32_t kKeyBackTab = 0xFE20; // ISO_Left_Tab: shift and tab
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyPadEnter = 0xFF8D;
constexpr uint32_t kKeyEscape = 0xFF1B;
constexpr uint32_t kKeyHome = 0xFF50;
constexpr uint32_t kKeyLeft = 0xFF51;
constexpr uint32_t kKeyUp = 0xFF52;
constexpr uint32_t kKeyRight = 0xFF53;
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint32_t kKeyEnd = 0xFF57;
constexpr uint32_t kKeyBackspace = 0xFF08;
constexpr uint32_t kKeyDelete = 0xFFFF;
constexpr uint32_t kKeySpace = 0x20;
// How long the clipboard's owner has to answer.
constexpr int32_t kClipboardWaitMs = 1000;
// The most of the clipboard's text that is read (a text entry holds a line).
constexpr uint32_t kClipboardMaxBytes = 64 * 1024;

// The clipboard's owner has its time on real time, whatever clock the tooltips are given
// (tests hold that one still).
uint64_t MonotonicMs()
{
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

bool IsLetterOrDigit(uint32_t keysym)
{
  return (keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9');
}

char LowerLetter(uint32_t keysym)
{
  return static_cast<char>(keysym >= 'A' && keysym <= 'Z' ? keysym - 'A' + 'a' : keysym);
}

uint8_t EventType(const xcb_generic_event_t* event) { return event->response_type & 0x7F; }

// The window a popup's event is about; 0 for events that name none the popups read.
xcb_window_t EventWindow(const xcb_generic_event_t* event)
{
  switch (EventType(event))
  {
  case XCB_BUTTON_PRESS:
  case XCB_BUTTON_RELEASE:
  case XCB_MOTION_NOTIFY:
  case XCB_KEY_PRESS:
  case XCB_KEY_RELEASE: return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
  case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
  case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
  case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
  case XCB_FOCUS_OUT: return reinterpret_cast<const xcb_focus_out_event_t*>(event)->event;
  default: return 0;
  }
}

// Whether the event says that the popup's window lost what it needs: it was unmapped or
// destroyed by someone else, or its keyboard grab was taken away.
bool PopupLost(const xcb_generic_event_t* event)
{
  const uint8_t type = EventType(event);
  if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY)
    return true;
  return type == XCB_FOCUS_OUT && reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_UNGRAB;
}

// The user's input to a popup in the screen's coordinates, as the grab reports it.
struct PointerInput
{
  uint8_t type;
  uint32_t button;
  int32_t x, y;
};

bool ReadPointer(const xcb_generic_event_t* event, PointerInput& input)
{
  const uint8_t type = EventType(event);
  if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY)
    return false;
  // Presses, releases and motion share their layout up to the fields read here.
  const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
  input = {type, e->detail, e->root_x, e->root_y};
  return true;
}
} // namespace

// ---- Pure helpers

int32_t IGraphicsX11::MenuKey(uint32_t keysym)
{
  switch (keysym)
  {
  case kKeyUp: return int32_t(DrawnMenu::Key::Up);
  case kKeyDown: return int32_t(DrawnMenu::Key::Down);
  case kKeyLeft: return int32_t(DrawnMenu::Key::Left);
  case kKeyRight: return int32_t(DrawnMenu::Key::Right);
  case kKeyReturn:
  case kKeyPadEnter: return int32_t(DrawnMenu::Key::Enter);
  case kKeyEscape: return int32_t(DrawnMenu::Key::Escape);
  default: return -1;
  }
}

int32_t IGraphicsX11::BoxKey(uint32_t keysym, bool shift)
{
  switch (keysym)
  {
  case kKeyLeft:
  case kKeyUp: return int32_t(DrawnMessageBox::Key::Left);
  case kKeyRight:
  case kKeyDown: return int32_t(DrawnMessageBox::Key::Right);
  case kKeyTab: return int32_t(shift ? DrawnMessageBox::Key::BackTab : DrawnMessageBox::Key::Tab);
  case kKeyBackTab: return int32_t(DrawnMessageBox::Key::BackTab);
  case kKeyReturn:
  case kKeyPadEnter: return int32_t(DrawnMessageBox::Key::Enter);
  case kKeySpace: return int32_t(DrawnMessageBox::Key::Space);
  case kKeyEscape: return int32_t(DrawnMessageBox::Key::Escape);
  default: return -1;
  }
}

int32_t IGraphicsX11::EntryKey(uint32_t keysym, bool control)
{
  switch (keysym)
  {
  case kKeyLeft: return int32_t(control ? DrawnTextEntry::Key::WordLeft : DrawnTextEntry::Key::Left);
  case kKeyRight: return int32_t(control ? DrawnTextEntry::Key::WordRight : DrawnTextEntry::Key::Right);
  case kKeyHome: return int32_t(DrawnTextEntry::Key::Home);
  case kKeyEnd: return int32_t(DrawnTextEntry::Key::End);
  case kKeyBackspace: return int32_t(DrawnTextEntry::Key::Backspace);
  case kKeyDelete: return int32_t(DrawnTextEntry::Key::Delete);
  case kKeyReturn:
  case kKeyPadEnter: return int32_t(DrawnTextEntry::Key::Enter);
  case kKeyEscape: return int32_t(DrawnTextEntry::Key::Escape);
  case 'a':
  case 'A': return control ? int32_t(DrawnTextEntry::Key::SelectAll) : -1;
  default: return -1;
  }
}

std::string IGraphicsX11::TypedText(uint32_t keysym)
{
  // Latin-1 symbols are their characters; 0x01000000 + U is the Unicode character U.
  uint32_t code = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    code = keysym;
  else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
    code = keysym - 0x01000000;
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
    return std::string();
  std::string out;
  if (code < 0x80)
    out.push_back(char(code));
  else if (code < 0x800)
  {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
  else if (code < 0x10000)
  {
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
  else
  {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
  return out;
}

// ---- The popup waiting for the user

bool IGraphicsX11::BeginPopup(OpenPopup popup)
{
  if (popup_ || !window_)
    return false;
  popup_ = std::make_unique<OpenPopup>(std::move(popup));
  BeginModal();
  return true;
}

void IGraphicsX11::PopupTakes(const void* event)
{
  if (!popup_->take || !popup_->take(event))
    HandleWindowEvent(event);
  EndPopupIfDone();
}

void IGraphicsX11::EndPopupIfDone()
{
  if (popup_ && popup_->step)
    popup_->step();
  if (popup_ && popup_->done())
    EndPopup();
}

void IGraphicsX11::EndPopup()
{
  // The popup is no longer the editor's before it answers: the answer may open another.
  std::unique_ptr<OpenPopup> popup = std::move(popup_);
  if (!popup)
    return;
  UngrabPopup();
  EndModal();
  // The popup's windows and chooser go with it; its end keeps only what answers.
  std::function<void()> end = std::move(popup->end);
  popup.reset();
  if (end)
    end();
}

int32_t IGraphicsX11::WatchDescriptor()
{
  return popup_ && popup_->descriptor ? popup_->descriptor() : -1;
}

// ---- Popup windows

IRectangle IGraphicsX11::EditorOnScreen()
{
  xcb_connection_t* c = connection_->c;
  const xcb_translate_coordinates_cookie_t asked =
      xcb_translate_coordinates(c, window_, connection_->screen->root, 0, 0);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(c, asked, nullptr);
  const int32_t x = at ? at->dst_x : 0, y = at ? at->dst_y : 0;
  std::free(at);
  return IRectangle(x, y, x + DeviceWidth(), y + DeviceHeight());
}

IRectangle IGraphicsX11::ScreenRect() const
{
  const xcb_screen_t* screen = connection_->screen;
  return IRectangle(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

uint32_t IGraphicsX11::MakePopupWindow(const IRectangle& frame, const char* windowType)
{
  Connection& x = *connection_;
  const xcb_window_t popup = xcb_generate_id(x.c);
  const uint32_t values[] = {XCB_NONE, 0, 1,
                             XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE,
                             x.colormap};
  xcb_create_window(x.c, 24, popup, x.screen->root, int16_t(frame.left), int16_t(frame.top),
                    uint16_t(frame.W() > 0 ? frame.W() : 1), uint16_t(frame.H() > 0 ? frame.H() : 1), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x.visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                        XCB_CW_COLORMAP,
                    values);
  static const char kName[] = "Quarnix";
  xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, popup, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1,
                      kName);
  // No window manager places it, but a compositor reads what kind of window it is.
  const xcb_atom_t type = x.Atom(windowType);
  if (type)
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, popup, x.Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &type);
  xcb_map_window(x.c, popup);
  return popup;
}

void IGraphicsX11::ShowBitmap(uint32_t target, PIX_IBitmap* bitmap)
{
  if (bitmap && bitmap->GetBits())
    PutPixels(target, bitmap->GetBits(), bitmap->GetRowSpan(), bitmap->GetWidth(), bitmap->GetHeight(), 0, 0);
}

bool IGraphicsX11::GrabForPopup(uint32_t target)
{
  xcb_connection_t* c = connection_->c;
  const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
  xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 0, target, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                          XCB_CURRENT_TIME),
      nullptr);
  const bool pointerTaken = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(pointer);
  xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, target, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  const bool keyboardTaken = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(keyboard);
  if (pointerTaken && keyboardTaken)
    return true;
  UngrabPopup();
  return false;
}

void IGraphicsX11::UngrabPopup()
{
  if (!connection_)
    return;
  xcb_ungrab_pointer(connection_->c, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(connection_->c, XCB_CURRENT_TIME);
  Flush();
}

namespace
{
// A popup's windows and the bitmaps they show, destroyed with it.
class PopupWindows
{
public:
  explicit PopupWindows(xcb_connection_t* c) : c_(c) {}
  ~PopupWindows()
  {
    Resize(0, nullptr);
    xcb_flush(c_);
  }
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;

  // Keeps count windows, making the new ones with make.
  void Resize(size_t count, const std::function<xcb_window_t(size_t)>& make)
  {
    while (windows_.size() > count)
    {
      xcb_destroy_window(c_, windows_.back());
      windows_.pop_back();
      frames_.pop_back();
    }
    while (windows_.size() < count && make)
    {
      windows_.push_back(make(windows_.size()));
      frames_.emplace_back();
    }
  }
  size_t Count() const { return windows_.size(); }
  xcb_window_t Window(size_t i) const { return windows_[i]; }
  // The window's frame as last placed; Place moves and sizes it when that changed.
  void Place(size_t i, const IRectangle& frame)
  {
    const IRectangle& was = frames_[i];
    if (was.left == frame.left && was.top == frame.top && was.right == frame.right && was.bottom == frame.bottom)
      return;
    frames_[i] = frame;
    const uint32_t values[] = {uint32_t(frame.left), uint32_t(frame.top), uint32_t(frame.W() > 0 ? frame.W() : 1),
                               uint32_t(frame.H() > 0 ? frame.H() : 1)};
    xcb_configure_window(c_, windows_[i],
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
  }
  bool Owns(xcb_window_t window) const
  {
    for (xcb_window_t w : windows_)
      if (w == window)
        return true;
    return false;
  }

private:
  xcb_connection_t* c_;
  std::vector<xcb_window_t> windows_;
  std::vector<IRectangle> frames_;
};
} // namespace

// ---- Menus

namespace
{
// A menu's or a box's own windows with the bitmap they are drawn in.
struct PopupState
{
  explicit PopupState(xcb_connection_t* c) : windows(c) {}
  PopupWindows windows;
  PIX_MemBitmap bitmap;
};
} // namespace

void IGraphicsX11::PopupMenu(IMenu* menu, const IRectangle& rect, MenuAnswer answer)
{
  if (!menu || !window_ || popup_)
    return AnswerAtOnce(answer, static_cast<IMenu*>(nullptr));
  // The menu opens at the device position of the control's layout rectangle.
  const IRectangle editor = EditorOnScreen();
  const IRectangle d = GetScale().ToDevice(rect);
  const IRectangle anchor(d.left + editor.left, d.top + editor.top, d.right + editor.left, d.bottom + editor.top);
  auto drawn = std::make_shared<DrawnMenu>(menu, anchor, ScreenRect(), popupText_);
  // Nothing to choose from: answered at once, with no window shown.
  if (drawn->Done())
    return AnswerAtOnce(answer, drawn->Result());
  auto state = std::make_shared<PopupState>(connection_->c);
  // The open levels as windows: one for each, each showing its level's bitmap.
  auto show = [this, drawn, weak = std::weak_ptr<PopupState>(state)]() {
    const std::shared_ptr<PopupState> st = weak.lock();
    if (!st)
      return;
    st->windows.Resize(size_t(drawn->Done() ? 0 : drawn->NLevels()), [&](size_t i) {
      return MakePopupWindow(drawn->GetLevel(int32_t(i)).frame, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    });
    for (size_t i = 0; i < st->windows.Count(); ++i)
    {
      const IRectangle& frame = drawn->GetLevel(int32_t(i)).frame;
      st->windows.Place(i, frame);
      st->bitmap.DoResize(frame.W(), frame.H());
      drawn->Render(int32_t(i), &st->bitmap);
      ShowBitmap(st->windows.Window(i), &st->bitmap);
    }
    Flush();
  };
  OpenPopup popup;
  popup.take = [this, drawn, state, show](const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const xcb_window_t about = EventWindow(event);
    if (!state->windows.Owns(about))
      return false;
    bool changed = false;
    PointerInput input = {};
    if (PopupLost(event))
      changed = drawn->OutsideClick();
    else if (EventType(event) == XCB_EXPOSE)
      changed = true;
    else if (ReadPointer(event, input))
    {
      const int32_t steps = input.type == XCB_BUTTON_PRESS ? WheelSteps(input.button) : 0;
      if (steps)
        changed = drawn->Wheel(input.x, input.y, steps);
      else if (input.type == XCB_MOTION_NOTIFY)
        changed = drawn->PointerMove(input.x, input.y);
      else if (input.button < 1 || input.button > 3)
        changed = false;
      else if (input.type == XCB_BUTTON_PRESS)
        changed = drawn->LevelAt(input.x, input.y) < 0 ? drawn->OutsideClick() : drawn->PointerPress(input.x, input.y);
      else
        changed = drawn->PointerRelease(input.x, input.y);
    }
    else if (EventType(event) == XCB_KEY_PRESS)
    {
      const xcb_keysym_t keysym =
          connection_->keyboard.Symbol(reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
      const int32_t key = MenuKey(keysym);
      if (key >= 0)
        changed = drawn->KeyPress(DrawnMenu::Key(key));
      else if (IsLetterOrDigit(keysym))
        changed = drawn->Letter(LowerLetter(keysym));
    }
    if (changed && !drawn->Done())
      show();
    return true;
  };
  popup.done = [drawn]() { return drawn->Done(); };
  popup.end = [drawn, state, answer = std::move(answer)]() mutable {
    // The windows go first: the answer may open the next popup.
    state.reset();
    if (answer)
      answer(drawn->Done() ? drawn->Result() : nullptr);
  };
  BeginPopup(std::move(popup));
  show();
  // The first level's window holds the grabs: every press, wherever it lands, comes to
  // the menu, and one outside it closes the menu. A menu that cannot have them closes at
  // once with nothing chosen.
  if (!GrabForPopup(state->windows.Window(0)))
    EndPopup();
}

// ---- Message boxes

void IGraphicsX11::ShowMessageBox(const char* text, const char* caption, int type, BoxAnswer answer)
{
  if (!window_ || popup_)
    return AnswerAtOnce(answer, 0);
  auto box = std::make_shared<DrawnMessageBox>(text, caption, type, EditorOnScreen(), ScreenRect(), popupText_);
  if (box->Done())
    return AnswerAtOnce(answer, int(box->Result()));
  auto state = std::make_shared<PopupState>(connection_->c);
  state->windows.Resize(1, [&](size_t) { return MakePopupWindow(box->Frame(), "_NET_WM_WINDOW_TYPE_DIALOG"); });
  state->bitmap.DoResize(box->Frame().W(), box->Frame().H());
  auto show = [this, box, weak = std::weak_ptr<PopupState>(state)]() {
    if (const std::shared_ptr<PopupState> st = weak.lock())
    {
      box->Render(&st->bitmap);
      ShowBitmap(st->windows.Window(0), &st->bitmap);
      Flush();
    }
  };
  auto lost = std::make_shared<bool>(false);
  OpenPopup popup;
  popup.take = [this, box, state, show, lost](const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    if (!state->windows.Owns(EventWindow(event)))
      return false;
    bool changed = false;
    PointerInput input = {};
    if (PopupLost(event))
    {
      // Closed from outside: as its close button would; a box without a cancelling
      // answer gives none.
      box->CloseRequest();
      *lost = true;
    }
    else if (EventType(event) == XCB_EXPOSE)
      changed = true;
    else if (ReadPointer(event, input))
    {
      if (input.type == XCB_MOTION_NOTIFY)
        changed = box->PointerMove(input.x, input.y);
      else if (input.button == 1)
        changed = input.type == XCB_BUTTON_PRESS ? box->PointerPress(input.x, input.y)
                                                 : box->PointerRelease(input.x, input.y);
    }
    else if (EventType(event) == XCB_KEY_PRESS)
    {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      const xcb_keysym_t keysym = connection_->keyboard.Symbol(key->detail);
      const int32_t code = BoxKey(keysym, (key->state & XCB_MOD_MASK_SHIFT) != 0);
      if (code >= 0)
        changed = box->KeyPress(DrawnMessageBox::Key(code));
      else if (IsLetterOrDigit(keysym))
        changed = box->Letter(LowerLetter(keysym));
    }
    if (changed && !box->Done())
      show();
    return true;
  };
  popup.done = [box, lost]() { return box->Done() || *lost; };
  popup.end = [box, state, answer = std::move(answer)]() mutable {
    state.reset();
    // A box closed without an answer (the editor's window went) gives none.
    if (answer)
      answer(box->Result());
  };
  BeginPopup(std::move(popup));
  show();
  // Modal: the box has the pointer and the keys until it is answered. A box that cannot
  // have them (another client took it off the screen before the grab, or holds a grab of
  // its own) is closed as its close button would close it, as one unmapped later is.
  if (!GrabForPopup(state->windows.Window(0)))
  {
    box->CloseRequest();
    *lost = true;
    EndPopup();
  }
}

// ---- Text entry

void IGraphicsX11::CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect,
                                   const char* text, ParamRecord* param)
{
  if (!control || entry_ || !window_)
    return;
  entry_ = new DrawnTextEntry(text ? text : "", DrawnTextEntry::BoxOver(rect), style, control->TextEntryLength(),
                              popupText_);
  // A dead key pressed before the entry opened is not the entry's.
  connection_->keyboard.ResetCompose();
  entryControl_ = control;
  entryParam_ = param;
  // A child window over the control: the editor's painting leaves it alone, and the
  // pointer's events go through it to the editor's window. It lies at the device position
  // of the box and has the device size of the bitmap it shows.
  const IRectangle& box = entry_->Rect();
  const DrawScale& scale = GetScale();
  const int32_t w = scale.Length(box.W()), h = scale.Length(box.H());
  Connection& x = *connection_;
  entryWindow_ = xcb_generate_id(x.c);
  const uint32_t values[] = {XCB_NONE, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(x.c, 24, entryWindow_, window_, int16_t(scale.ToDevice(box.left)),
                    int16_t(scale.ToDevice(box.top)), uint16_t(w > 0 ? w : 1), uint16_t(h > 0 ? h : 1), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x.visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
  xcb_map_window(x.c, entryWindow_);
  RenderEntry();
  RequestFocus();
  Flush();
}

void IGraphicsX11::CancelTextEntry()
{
  if (!entry_)
    return;
  entry_->KeyPress(DrawnTextEntry::Key::Escape, false);
  FinishEntry();
}

void IGraphicsX11::RenderEntry()
{
  if (!entry_ || !entryWindow_)
    return;
  const IRectangle& box = entry_->Rect();
  PIX_MemBitmap bitmap(GetScale().Length(box.W()), GetScale().Length(box.H()));
  entry_->Render(&bitmap);
  ShowBitmap(entryWindow_, &bitmap);
}

bool IGraphicsX11::EntryTakes(const void* raw)
{
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  bool changed = false, passOn = false;
  switch (EventType(event))
  {
  case XCB_EXPOSE:
    if (reinterpret_cast<const xcb_expose_event_t*>(event)->window != entryWindow_)
      return false;
    changed = true;
    break;
  case XCB_BUTTON_PRESS:
  {
    const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
    const int32_t x = LayoutX(e->event_x), y = LayoutY(e->event_y);
    if (WheelSteps(e->detail))
      changed = entry_->Wheel();
    else if (e->detail >= 1 && e->detail <= 3)
    {
      // The editor's double-click state serves the entry too: a press that ends a double
      // click in the box selects its text.
      const bool twice = e->detail == 1 && !lastPressWasDouble_ &&
                         IsDoubleClick(e->time, x, y, lastPressTime_, lastPressX_, lastPressY_) &&
                         entry_->Rect().Contains(x, y);
      lastPressTime_ = e->time;
      lastPressX_ = x;
      lastPressY_ = y;
      lastPressWasDouble_ = twice;
      changed = twice ? entry_->DoubleClick(x, y) : entry_->PointerPress(x, y, (e->state & XCB_MOD_MASK_SHIFT) != 0);
    }
    break;
  }
  case XCB_MOTION_NOTIFY:
  {
    const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
    if (e->state & XCB_BUTTON_MASK_1)
      changed = entry_->PointerDrag(LayoutX(e->event_x), LayoutY(e->event_y));
    break;
  }
  case XCB_BUTTON_RELEASE:
  {
    const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
    changed = entry_->PointerRelease(LayoutX(e->event_x), LayoutY(e->event_y));
    // The press that opened the entry ends as any press does.
    passOn = pressButton_ != 0;
    break;
  }
  case XCB_KEY_PRESS:
  {
    const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const bool shift = (e->state & XCB_MOD_MASK_SHIFT) != 0;
    const bool control = (e->state & XCB_MOD_MASK_CONTROL) != 0;
    X11Keyboard& keyboard = connection_->keyboard;
    const xcb_keysym_t keysym = keyboard.Symbol(e->detail);
    const int32_t key = EntryKey(keysym, control);
    if (key >= 0)
    {
      // An editing key drops a dead key or a sequence begun, as it would in any text field.
      keyboard.ResetCompose();
      changed = entry_->KeyPress(DrawnTextEntry::Key(key), shift);
    }
    else if (control && (keysym == 'v' || keysym == 'V'))
    {
      // The text comes later, from the host's loop, into the entry if it is still open.
      GetTextFromClipboard([this](const char* pasted) {
        if (entry_ && *pasted && entry_->Paste(pasted))
        {
          RenderEntry();
          Flush();
        }
      });
    }
    else if (!control)
    {
      const std::string typed = keyboard.Type(keysym);
      if (!typed.empty())
        changed = entry_->Type(typed.c_str());
    }
    break;
  }
  case XCB_KEY_RELEASE:
    // The entry's keys are its own: none goes on to the host.
    return true;
  case XCB_FOCUS_OUT:
  {
    // The keyboard went to another window (not merely the pointer leaving a window that
    // has the focus only by being under it): the entry commits.
    const auto* e = reinterpret_cast<const xcb_focus_out_event_t*>(event);
    if (e->event != window_ || e->mode != XCB_NOTIFY_MODE_NORMAL || e->detail == XCB_NOTIFY_DETAIL_POINTER ||
        e->detail == XCB_NOTIFY_DETAIL_INFERIOR)
      return false;
    changed = entry_->FocusLost();
    break;
  }
  default:
    return false;
  }
  if (entry_ && !entry_->Open())
    FinishEntry();
  else if (entry_ && changed)
    RenderEntry();
  return !passOn;
}

void IGraphicsX11::FinishEntry()
{
  if (!entry_ || entry_->Open())
    return;
  DrawnTextEntry* entry = entry_;
  IControl* control = entryControl_;
  const bool hasParam = entryParam_ != nullptr;
  entry_ = nullptr;
  DropEntry();
  // Handed on once the entry is gone: the control may open another.
  entry->HandOn(control, hasParam);
  delete entry;
  if (control)
    control->SetDirty(false);
}

void IGraphicsX11::DropEntry()
{
  if (entryWindow_ && connection_ && window_)
    xcb_destroy_window(connection_->c, entryWindow_);
  entryWindow_ = 0;
  delete entry_;
  entry_ = nullptr;
  entryControl_ = nullptr;
  entryParam_ = nullptr;
  Flush();
}

// ---- The desktop's dialogs

namespace
{
std::string PortalWindowName(uint32_t window)
{
  char name[32];
  std::snprintf(name, sizeof name, "x11:%x", window);
  return name;
}
} // namespace

int32_t IGraphicsX11::ShowBoxWithoutWaiting(const char* text, const char* caption, int32_t type)
{
  ShowMessageBox(text, caption, type, nullptr);
  return 0;
}

namespace
{
// A file request and what it runs on: the portal's bus and the chooser programs.
struct FileRequest
{
  explicit FileRequest(ICommandRunner& runner, DesktopDialogs::ShowBox showBox)
      : portal(transport), dialogs(runner, std::move(showBox))
  {
  }
  PosixBusTransport transport;
  PortalFileChooser portal;
  DesktopDialogs dialogs;
  DesktopDialogs::FileAnswer answer;
};
} // namespace

void IGraphicsX11::AskForFile(const char* file, int32_t action, const char* directory, const char* extensions,
                              FileAnswer answer)
{
  if (!window_ || popup_)
    return AnswerAtOnce(answer, "", "");
  if (!runner_)
    runner_ = std::make_unique<PosixCommandRunner>();
  runner_->Reap();
  auto request = std::make_shared<FileRequest>(*runner_, [this](const char* text, const char* caption, int32_t type) {
    return ShowBoxWithoutWaiting(text, caption, type);
  });
  request->dialogs.SetPortal(&request->portal, PortalWindowName(window_));
  // The chooser is another program's window: the editor goes on being served by the
  // host's loop meanwhile (painting, but taking no input), and the chooser is stepped
  // whenever its descriptor is readable and at every tick.
  request->dialogs.BeginAskForFile(file ? file : "", action, directory ? directory : "", extensions);
  OpenPopup popup;
  popup.step = [request]() {
    if (request->answer.state == DesktopDialogs::FileAnswer::State::Waiting)
      request->answer = request->dialogs.StepAskForFile();
  };
  popup.done = [request]() { return request->answer.state != DesktopDialogs::FileAnswer::State::Waiting; };
  popup.descriptor = [request]() { return request->dialogs.Descriptor(); };
  popup.end = [this, request, answer = std::move(answer)]() mutable {
    using State = DesktopDialogs::FileAnswer::State;
    ShowBusy(false);
    // A chooser still open (the editor closed) ends here: the program is killed, the
    // portal's request closed.
    request->dialogs.CancelAskForFile();
    const DesktopDialogs::FileAnswer got = request->answer;
    request.reset();
    if (got.state == State::Failed && got.message)
      ShowMessageBox(got.message, "Quarnix", DrawnMessageBox::kOk, nullptr);
    if (!answer)
      return;
    if (got.state == State::Chosen)
      answer(got.file.c_str(), got.directory.c_str());
    else
      answer("", "");
  };
  if (!BeginPopup(std::move(popup)))
    return;
  ShowBusy(true);
  EndPopupIfDone();
}

void IGraphicsX11::ShowBusy(bool busy)
{
  if (!connection_ || !window_)
    return;
  Connection& x = *connection_;
  if (busy && !x.busyCursor)
  {
    constexpr uint16_t kWatch = 150; // the cursor font's watch; its mask is the next glyph
    static const char kFont[] = "cursor";
    const xcb_font_t font = xcb_generate_id(x.c);
    xcb_open_font(x.c, font, sizeof kFont - 1, kFont);
    x.busyCursor = xcb_generate_id(x.c);
    xcb_create_glyph_cursor(x.c, x.busyCursor, font, font, kWatch, kWatch + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    xcb_close_font(x.c, font);
  }
  const uint32_t cursor = busy ? x.busyCursor : cursorHidden_ ? x.hiddenCursor : uint32_t(XCB_NONE);
  xcb_change_window_attributes(x.c, window_, XCB_CW_CURSOR, &cursor);
  Flush();
}

bool IGraphicsX11::AskForColour(IArgbColor&, const char*)
{
  // No colour dialog is served here: as if the user had cancelled.
  ModalScope modal(*this);
  return false;
}

bool IGraphicsX11::OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText)
{
  ModalScope modal(*this);
  // A closed editor opens nothing: no user clicked a link in it.
  if (!address || !window_)
    return false;
  if (!runner_)
    runner_ = std::make_unique<PosixCommandRunner>();
  runner_->Reap();
  DesktopDialogs dialogs(*runner_, [this](const char* text, const char* caption, int32_t type) {
    return ShowBoxWithoutWaiting(text, caption, type);
  });
  if (!confirmText)
    return dialogs.OpenURL(address, title, nullptr, errorText);
  // The question is asked in the editor's box, which answers later: the link opens then,
  // on a yes. Nothing has opened yet when this returns.
  ShowMessageBox(confirmText, title, DrawnMessageBox::kYesNo,
                 [this, link = std::string(address), heading = std::string(title ? title : ""),
                  error = std::string(errorText ? errorText : ""), hasError = errorText != nullptr](int result) {
                   if (result == DrawnMessageBox::kAnswerYes)
                     OpenURL(link.c_str(), heading.c_str(), nullptr, hasError ? error.c_str() : nullptr);
                 });
  return false;
}

// ---- Clipboard

void IGraphicsX11::GetTextFromClipboard(TextAnswer answer)
{
  if (!window_ || clipboardAnswer_)
  {
    if (answer)
      answer("");
    return;
  }
  Connection& x = *connection_;
  const xcb_atom_t clipboard = x.Atom("CLIPBOARD");
  const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
  const xcb_atom_t into = x.Atom("QUARNIX_CLIPBOARD");
  if (!clipboard || !utf8 || !into)
  {
    if (answer)
      answer("");
    return;
  }
  // The owner answers with a notification on the editor's window, served by the host's
  // loop; it has a second to do so.
  xcb_convert_selection(x.c, window_, clipboard, utf8, into, XCB_CURRENT_TIME);
  Flush();
  clipboardAnswer_ = answer ? std::move(answer) : [](const char*) {};
  clipboardDeadline_ = MonotonicMs() + kClipboardWaitMs;
}

bool IGraphicsX11::ClipboardTakes(const void* raw)
{
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  const uint8_t type = EventType(event);
  if (type == XCB_SELECTION_NOTIFY)
  {
    const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    if (e->requestor == window_ && e->selection == connection_->Atom("CLIPBOARD"))
      AnswerClipboard(e->property != XCB_NONE && e->property == connection_->Atom("QUARNIX_CLIPBOARD"));
    return true;
  }
  const bool input = type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY ||
                     type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
  if (!input)
    return false;
  // Kept for after the answer: a key typed after a paste goes in after the pasted text.
  if (void* copy = std::malloc(sizeof(xcb_generic_event_t)))
  {
    std::memcpy(copy, event, sizeof(xcb_generic_event_t));
    held_.push_back(copy);
  }
  return true;
}

void IGraphicsX11::ExpireClipboard()
{
  if (clipboardAnswer_ && MonotonicMs() >= clipboardDeadline_)
    AnswerClipboard(false);
}

void IGraphicsX11::AnswerClipboard(bool converted)
{
  std::string text;
  if (converted && connection_ && window_)
  {
    Connection& x = *connection_;
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x.c,
        xcb_get_property(x.c, 1, window_, x.Atom("QUARNIX_CLIPBOARD"), XCB_GET_PROPERTY_TYPE_ANY, 0,
                         kClipboardMaxBytes / 4),
        nullptr);
    // A large text sent in pieces (INCR) is not read: the answer is then no text.
    if (reply && reply->type == utf8 && reply->format == 8)
    {
      const int length = xcb_get_property_value_length(reply);
      std::string value(static_cast<const char*>(xcb_get_property_value(reply)), size_t(length));
      // Of a longer text, the lines read whole are kept (a paste takes the first line);
      // one line longer than the limit is refused, never handed on cut.
      if (reply->bytes_after > 0)
      {
        const size_t lineEnd = value.find_last_of("\r\n");
        value.resize(lineEnd == std::string::npos ? 0 : lineEnd);
      }
      if (DesktopDialogs::ValidUtf8(value))
        text = std::move(value);
    }
    std::free(reply);
  }
  // The input held meanwhile comes first, in its order, before anything newer.
  deferred_.insert(deferred_.begin(), held_.begin(), held_.end());
  held_.clear();
  const TextAnswer answer = std::move(clipboardAnswer_);
  clipboardAnswer_ = nullptr;
  answer(text.c_str());
}
