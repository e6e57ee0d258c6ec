// The X11 window layer: routing the editor window's events (exposure, pointer, keys,
// XEmbed messages) and the redraw timer to the graphics object and its controls.
#include "graphics/x11/IGraphicsX11Internal.h"

#include "graphics/drawn/DrawnTextEntry.h"
#include "graphics/IControl.h"

using namespace x11layer;

namespace
{
// The X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down.
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kMiddleButton = 2;
constexpr uint32_t kRightButton = 3;
// Double clicks: the longest time between the presses and the farthest the pointer may
// have gone, as a desktop's defaults have them.
constexpr uint32_t kDoubleClickMs = 400;
constexpr int32_t kDoubleClickDistance = 4;
// A window that no XEmbed embedder takes in within this long maps itself: not every host
// speaks XEmbed, and an embedder maps its client at once.
constexpr uint32_t kSelfMapDelayMs = 500;

// The buttons that press controls: left, middle and right.
bool PressesControls(uint32_t button)
{
  return button == kLeftButton || button == kMiddleButton || button == kRightButton;
}

uint32_t ButtonMask(uint32_t button)
{
  return button >= 1 && button <= 5 ? uint32_t(XCB_BUTTON_MASK_1) << (button - 1) : 0;
}

IMouseModifiers ModifiersOf(uint32_t state)
{
  IMouseModifiers mod;
  mod.left = (state & XCB_BUTTON_MASK_1) != 0;
  mod.right = (state & XCB_BUTTON_MASK_3) != 0;
  mod.shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  mod.control = (state & XCB_MOD_MASK_CONTROL) != 0;
  mod.alt = (state & XCB_MOD_MASK_1) != 0;
  return mod;
}
} // namespace

// ---- Pure helpers

int32_t IGraphicsX11::KeyCode(uint32_t keysym)
{
  switch (keysym)
  {
  case 0x0020: return 0; // space
  case 0xFF52: return 1; // up
  case 0xFF54: return 2; // down
  case 0xFF51: return 3; // left
  case 0xFF53: return 4; // right
  default: break;
  }
  if (keysym >= '0' && keysym <= '9')
    return int32_t(keysym - '0') + 5;
  // Letters as the keys name them, whichever case the symbol has.
  if (keysym >= 'A' && keysym <= 'Z')
    return int32_t(keysym - 'A') + 15;
  if (keysym >= 'a' && keysym <= 'z')
    return int32_t(keysym - 'a') + 15;
  return -1;
}

int32_t IGraphicsX11::WheelSteps(uint32_t button)
{
  return button == 4 ? 1 : button == 5 ? -1 : 0;
}

bool IGraphicsX11::IsDoubleClick(uint32_t time, int32_t x, int32_t y, uint32_t earlierTime, int32_t earlierX,
                                 int32_t earlierY)
{
  // Server time wraps after 49 days: the difference is taken modulo 2^32.
  const uint32_t gap = time - earlierTime;
  return gap <= kDoubleClickMs && std::abs(x - earlierX) <= kDoubleClickDistance &&
         std::abs(y - earlierY) <= kDoubleClickDistance;
}

// ---- Events

void IGraphicsX11::ServeEvents()
{
  // A clipboard's owner that has had its time first: the input held for it comes back.
  ExpireClipboard();
  DrainEvents();
  // A chooser waiting on another program is stepped here too: its descriptor woke the
  // host's loop, or the timer came round.
  EndPopupIfDone();
  Flush();
  NoticeBreak();
}

void IGraphicsX11::DrainEvents()
{
  // A control's handler may reach the host, and the host may close the editor there and
  // then: the connection is looked at again after every event.
  while (connection_)
  {
    xcb_generic_event_t* event = nullptr;
    if (!deferred_.empty())
    {
      event = static_cast<xcb_generic_event_t*>(deferred_.front());
      deferred_.erase(deferred_.begin());
    }
    else
      event = xcb_poll_for_event(connection_->c);
    if (!event)
      break;
    HandleEvent(event);
    std::free(event);
  }
  DrawExposed();
}

void IGraphicsX11::RedrawTick()
{
  BeginTick();
  IRectangle dirty;
  if (CollectDirty(dirty))
    IGraphics::Draw(dirty);
  Flush();
}

void IGraphicsX11::DrawExposed()
{
  if (haveExposed_ && window_)
  {
    haveExposed_ = false;
    IGraphics::Draw(exposed_);
  }
}

void IGraphicsX11::ServeTimer()
{
  // Events first: a host whose loop overlooks the connection's descriptor (the SDK's own
  // editorhost watches one descriptor too few) still has the editor follow the user.
  ServeEvents();
  if (!window_)
    return;
  if (!mapped_ && !embedded_ && ++ticksUnembedded_ * TimerPeriodMs() >= kSelfMapDelayMs)
  {
    SetXEmbedInfo(true);
    xcb_map_window(connection_->c, window_);
  }
  TooltipTick();
  RedrawTick();
}

void IGraphicsX11::HandleEvent(const void* raw)
{
  if (clipboardAnswer_ && ClipboardTakes(raw))
    return;
  if (popup_)
  {
    PopupTakes(raw);
    return;
  }
  if (HandleWindowEvent(raw))
    return;
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  const uint8_t type = event->response_type & 0x7F;
  // The user's input reported to another window of the editor's connection (a popup's,
  // closed since, with the release or key that came after its choice still waiting) is
  // not the editor's: its coordinates are the popup's.
  const bool input = type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY ||
                     type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
  if (input && static_cast<const xcb_button_press_event_t*>(raw)->event != window_)
    return;
  if (entry_ && EntryTakes(raw))
    return;
  switch (type)
  {
  case XCB_BUTTON_PRESS:
  {
    const auto* e = static_cast<const xcb_button_press_event_t*>(raw);
    OnButtonPress(e->detail, LayoutX(e->event_x), LayoutY(e->event_y), e->state, e->time);
    break;
  }
  case XCB_BUTTON_RELEASE:
  {
    const auto* e = static_cast<const xcb_button_release_event_t*>(raw);
    OnButtonRelease(e->detail, LayoutX(e->event_x), LayoutY(e->event_y), e->state);
    break;
  }
  case XCB_MOTION_NOTIFY:
  {
    const auto* e = static_cast<const xcb_motion_notify_event_t*>(raw);
    OnMotion(LayoutX(e->event_x), LayoutY(e->event_y), e->state, e->root_x, e->root_y);
    break;
  }
  case XCB_ENTER_NOTIFY:
  {
    // Coming in is a move to where the pointer came in.
    const auto* e = static_cast<const xcb_enter_notify_event_t*>(raw);
    if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->event == window_)
      OnMotion(LayoutX(e->event_x), LayoutY(e->event_y), e->state, e->root_x, e->root_y);
    break;
  }
  case XCB_KEY_PRESS:
  {
    const auto* e = static_cast<const xcb_key_press_event_t*>(raw);
    if (!OnKeyPress(e->detail, LayoutX(e->event_x), LayoutY(e->event_y)))
      PassKeyOn(*e);
    break;
  }
  case XCB_KEY_RELEASE:
    PassKeyOn(*static_cast<const xcb_key_release_event_t*>(raw));
    break;
  case XCB_LEAVE_NOTIFY:
  {
    // Leaving as a grab begins or ends is no leaving: the press goes on.
    const auto* e = static_cast<const xcb_leave_notify_event_t*>(raw);
    if (e->mode == XCB_NOTIFY_MODE_NORMAL && !pressButton_ && e->event == window_)
      OnLeave();
    break;
  }
  default:
    // Errors (a request on a window the host destroyed) and everything else: nothing to do.
    break;
  }
}

bool IGraphicsX11::HandleWindowEvent(const void* raw)
{
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  switch (event->response_type & 0x7F)
  {
  case XCB_EXPOSE:
  {
    const auto* e = static_cast<const xcb_expose_event_t*>(raw);
    if (e->window == tipWindow_ && tipWindow_ != 0)
    {
      if (e->count == 0 && tipBitmap_)
        PutRequests(tipWindow_, tipBitmap_.get(), IRectangle(0, 0, 0x7FFF, 0x7FFF));
      return true;
    }
    if (e->window != window_)
      return false;
    const IRectangle area =
        GetScale().CoveringLayout(IRectangle(e->x, e->y, e->x + e->width, e->y + e->height));
    if (haveExposed_)
      exposed_.Unite(area);
    else
      exposed_ = area;
    haveExposed_ = true;
    return true;
  }
  case XCB_MAP_NOTIFY:
    if (static_cast<const xcb_map_notify_event_t*>(raw)->window != window_)
      return false;
    mapped_ = true;
    return true;
  case XCB_UNMAP_NOTIFY:
    // A drag cannot go on in a window that is not shown, nor a tip stay over it.
    if (static_cast<const xcb_unmap_notify_event_t*>(raw)->window != window_)
      return false;
    mapped_ = false;
    EndDrag();
    HideTooltip();
    return true;
  case XCB_DESTROY_NOTIFY:
    if (static_cast<const xcb_destroy_notify_event_t*>(raw)->window != window_)
      return false;
    WindowGone();
    return true;
  case XCB_CLIENT_MESSAGE:
    OnClientMessage(raw);
    return true;
  case XCB_MAPPING_NOTIFY:
    // The keyboard's own events carry a new map.
    return true;
  default:
    return connection_->keyboard.TakeEvent(event);
  }
}

void IGraphicsX11::OnClientMessage(const void* raw)
{
  const auto* e = static_cast<const xcb_client_message_event_t*>(raw);
  if (e->window != window_ || e->type != connection_->xembed || e->format != 32)
    return;
  if (e->data.data32[1] == kXEmbedEmbeddedNotify)
  {
    // The embedder has taken the window in: it maps it now, as the information asks.
    embedded_ = true;
    SetXEmbedInfo(true);
  }
  else if (e->data.data32[1] == kXEmbedFocusOut && entry_)
  {
    // The embedder gave the keyboard elsewhere: an open entry commits, as on Windows.
    entry_->FocusLost();
    FinishEntry();
  }
}

// ---- Pointer

void IGraphicsX11::OnButtonPress(uint32_t button, int32_t x, int32_t y, uint32_t state, uint32_t time)
{
  if (const int32_t steps = WheelSteps(button))
  {
    const IMouseModifiers mod = ModifiersOf(state);
    const int32_t target = CapturedOrHit(x, y);
    if (target >= 0)
      controls_.Get(target)->OnMouseWheel(x, y, &mod, steps);
    return;
  }
  if (!PressesControls(button))
    return;
  // A press takes the tip away; it comes back once the pointer has moved and rested.
  HideTooltip();
  // A press while another button holds a drag is passed by, and so is its release.
  if (pressButton_ && pressButton_ != button)
    return;
  EndDrag();
  const IMouseModifiers mod = ModifiersOf(state | ButtonMask(button));
  RequestFocus();
  if (button == kLeftButton)
  {
    // The second press of a double click is the double click; a third starts again.
    const bool twice =
        !lastPressWasDouble_ && IsDoubleClick(time, x, y, lastPressTime_, lastPressX_, lastPressY_);
    lastPressTime_ = time;
    lastPressX_ = x;
    lastPressY_ = y;
    lastPressWasDouble_ = twice;
    if (twice)
    {
      ResetMouse();
      const int32_t target = FindTarget(x, y, true);
      if (target >= 0)
        controls_.Get(target)->OnMouseDblClick(x, y, &mod);
      return;
    }
  }
  GrabPointer();
  pressButton_ = button;
  IGraphics::OnMouseDown(x, y, &mod);
  // A menu or dialog that the press opened gave the pointer up (its window takes the
  // release): the press is over.
  if (!pressButton_)
    EndPress(lastMouseX_, lastMouseY_, nullptr);
}

void IGraphicsX11::OnButtonRelease(uint32_t button, int32_t x, int32_t y, uint32_t state)
{
  if (!PressesControls(button))
    return;
  // A button pressed before the drag began, outside the editor: the drag goes on.
  if (pressButton_ && pressButton_ != button)
    return;
  const bool endsPress = pressButton_ == button;
  ReleaseMouse();
  const IMouseModifiers mod = ModifiersOf(state & ~ButtonMask(button));
  if (endsPress)
    EndPress(x, y, &mod);
  else
    IGraphics::OnMouseUp(x, y, &mod);
}

void IGraphicsX11::OnMotion(int32_t x, int32_t y, uint32_t state, int32_t rootX, int32_t rootY)
{
  const IMouseModifiers mod = ModifiersOf(state);
  if (mod.left || mod.right)
  {
    if (pressButton_ && CapturedControl() >= 0 && (x != lastMouseX_ || y != lastMouseY_))
    {
      const int32_t dX = x - lastMouseX_, dY = y - lastMouseY_;
      lastMouseX_ = x;
      lastMouseY_ = y;
      controls_.Get(capture_)->OnMouseDrag(x, y, dX, dY, &mod);
    }
    return;
  }
  if (IGraphics::OnMouseOver(x, y, &mod) && tooltips_)
    TooltipSeesMove(x, y, rootX, rootY);
}

void IGraphicsX11::OnLeave()
{
  HideTooltip();
  // Coming back is a new arrival. Not so after a leave that a menu or dialog caused by
  // opening under the pointer: after it, the control keeps its turn.
  if (modalDepth_ == 0)
    FollowTooltipTo(-1);
  PointerLeft();
}

void IGraphicsX11::GrabPointer()
{
  if (!window_)
    return;
  const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
  xcb_grab_pointer(connection_->c, 0, window_, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                   XCB_CURRENT_TIME);
}

void IGraphicsX11::ReleaseMouse()
{
  if (!pressButton_)
    return;
  pressButton_ = 0;
  if (connection_)
  {
    xcb_ungrab_pointer(connection_->c, XCB_CURRENT_TIME);
    Flush();
  }
}

void IGraphicsX11::HideMouseCursor()
{
  if (cursorHidden_ || !window_)
    return;
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection_->c, xcb_query_pointer(connection_->c, window_), nullptr);
  if (!pointer)
    return;
  savedCursorX_ = pointer->root_x;
  savedCursorY_ = pointer->root_y;
  std::free(pointer);
  xcb_change_window_attributes(connection_->c, window_, XCB_CW_CURSOR, &connection_->hiddenCursor);
  cursorHidden_ = true;
  Flush();
}

void IGraphicsX11::ShowMouseCursor()
{
  if (!cursorHidden_)
    return;
  cursorHidden_ = false;
  if (!window_)
    return;
  // The pointer comes back where it was hidden, as a knob's drag leaves it.
  xcb_warp_pointer(connection_->c, XCB_NONE, connection_->screen->root, 0, 0, 0, 0, int16_t(savedCursorX_),
                   int16_t(savedCursorY_));
  const uint32_t none = XCB_NONE;
  xcb_change_window_attributes(connection_->c, window_, XCB_CW_CURSOR, &none);
  Flush();
}

// ---- Keyboard

void IGraphicsX11::RequestFocus()
{
  if (!window_)
    return;
  if (!embedded_)
  {
    // A host that does not speak XEmbed hands no keys on: the window takes the focus.
    if (mapped_)
      xcb_set_input_focus(connection_->c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    return;
  }
  // An embedder keeps the focus itself and passes the keys on once asked: a client that
  // took the focus would pull it from under the embedder's toolkit, whose windows then see
  // it go when the editor closes.
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = parent_;
  message.type = connection_->xembed;
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = kXEmbedRequestFocus;
  xcb_send_event(connection_->c, 0, parent_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

bool IGraphicsX11::OnKeyPress(uint32_t keycode, int32_t x, int32_t y)
{
  // The key as its cap names it in the active layout, whatever the modifiers: its plain
  // symbol, or its shifted one where only that names a key the controls know (the
  // digits of a French keyboard's top row).
  int32_t code = KeyCode(connection_->keyboard.SymbolAtLevel(keycode, 0));
  if (code < 0)
    code = KeyCode(connection_->keyboard.SymbolAtLevel(keycode, 1));
  if (code < 0)
    return false;
  const int32_t target = CapturedOrHit(x, y);
  IControl* asked = target > 0 ? controls_.Get(target) : keyCatcher_;
  return asked && asked->OnKeyDown(x, y, code);
}

void IGraphicsX11::PassKeyOn(const xcb_key_press_event_t& key)
{
  // The host's shortcuts keep working over the editor: a key the controls do not take
  // goes on to the host's window, as the host would have had it, and so do releases. A key
  // that was sent to the editor (an XEmbed embedder hands its keys on so) has been the
  // embedder's already, and going back to it would send it round for ever.
  if (!parent_ || (key.response_type & 0x80))
    return;
  xcb_key_press_event_t passed = key;
  passed.event = parent_;
  passed.child = XCB_NONE;
  const uint32_t mask =
      (key.response_type & 0x7F) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
  xcb_send_event(connection_->c, 0, parent_, mask, reinterpret_cast<const char*>(&passed));
}

