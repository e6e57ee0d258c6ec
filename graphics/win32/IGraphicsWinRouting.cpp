// The Windows window layer: routing the editor window's messages (timer, mouse, keyboard,
// tooltips) to the graphics object and its controls.
#include "graphics/win32/IGraphicsWinInternal.h"

#include "graphics/IControl.h"
#include "plugin/IEffectBase.h"

#include <commctrl.h>

using namespace winlayer;

namespace
{
// The key-state flag (MK_...) of the button a press or release message is about.
uint32_t ButtonOf(uint32_t message)
{
  switch (message)
  {
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP: return MK_RBUTTON;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP: return MK_MBUTTON;
  default: return MK_LBUTTON;
  }
}
} // namespace

// ---- Messages

intptr_t IGraphicsWin::HandleMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
  HWND window = H(windowHandle);
  if (message == WM_NCDESTROY && window == window_)
  {
    WindowDestroyed();
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (window != window_)
    return DefWindowProcA(window, message, wParam, lParam);
  // The capture follows the buttons while a text entry is open too.
  switch (message)
  {
  case WM_CAPTURECHANGED:
    if (reinterpret_cast<HWND>(lParam) != window)
      EndDrag();
    return 0;
  case WM_WINDOWPOSCHANGED:
    if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW)
      EndDrag();
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    OnButtonUp(ButtonOf(message), wParam, lParam);
    return 0;
  case kDpiChanged:
  case kDpiChangedAfterParent:
    // The window's monitor has another DPI now (the window moved to another monitor, or
    // the user changed the scale): the plug-in decides whether another scale applies.
    if (plug_)
      plug_->OnScreenScaleChanged();
    return 0;
  default:
    break;
  }
  if (entryWindow_ && entryState_ == TextEntryState::Editing)
  {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
    {
      entryState_ = TextEntryState::CancelPending;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  switch (message)
  {
  case WM_TIMER:
    if (wParam == kRedrawTimer)
      OnTimer();
    return 0;
  case WM_PAINT:
  {
    RECT r;
    if (GetUpdateRect(window, &r, FALSE))
    {
      IGraphics::Draw(GetScale().CoveringLayout(IRectangle(r.left, r.top, r.right, r.bottom)));
      // Draw paints nothing (and so never validates) while there are no controls: an
      // update region left behind would bring the paint message back at once, forever.
      ValidateRect(window, &r);
    }
    return 0;
  }
  case WM_CLOSE:
    CloseWindow();
    return 0;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    return 0;
  case WM_CTLCOLOREDIT:
    if (entryWindow_ && reinterpret_cast<HWND>(lParam) == H(entryWindow_))
      return EntryColours(reinterpret_cast<void*>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_KEYDOWN:
    if (RouteKey(wParam))
      return 0;
    SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_KEYUP:
    SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_MOUSEMOVE:
  {
    const IMouseModifiers mod = ModifiersOf(wParam);
    const int32_t x = LayoutX(LowX(lParam)), y = LayoutY(HighY(lParam));
    if (mod.left || mod.right)
    {
      if (::GetCapture() == window && !entryWindow_ && CapturedControl() >= 0 &&
          (x != lastMouseX_ || y != lastMouseY_))
      {
        const int32_t dX = x - lastMouseX_, dY = y - lastMouseY_;
        lastMouseX_ = x;
        lastMouseY_ = y;
        controls_.Get(capture_)->OnMouseDrag(x, y, dX, dY, &mod);
      }
    }
    else
      OnPointerMove(x, y, mod);
    return 0;
  }
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    OnButtonDown(ButtonOf(message), wParam, lParam);
    return 0;
  case WM_LBUTTONDBLCLK:
    if (AcceptPress(MK_LBUTTON, wParam))
      OnDoubleClick(LayoutX(LowX(lParam)), LayoutY(HighY(lParam)), ModifiersOf(wParam));
    return 0;
  case WM_MOUSEWHEEL:
    if (entryWindow_)
      entryState_ = TextEntryState::CancelPending;
    else
      OnWheel(wParam, lParam);
    return 0;
  case WM_MOUSEHOVER:
    ShowTooltip(LowX(lParam), HighY(lParam));
    return 0;
  case WM_NOTIFY:
  {
    // The tooltip is about to hide, whoever hides it.
    const auto* note = reinterpret_cast<const NMHDR*>(lParam);
    if (note && tooltipWindow_ && note->hwndFrom == H(tooltipWindow_) && note->code == TTN_POP)
      RepaintAll();
    return 0;
  }
  case WM_MOUSELEAVE:
    HideTooltip();
    // Coming back is a new arrival. Not so after a leave that a menu or dialog caused by
    // opening under the pointer: after it, the control keeps its turn.
    if (modalDepth_ == 0)
      FollowTooltipTo(-1);
    PointerLeft();
    return 0;
  default:
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

void IGraphicsWin::OnButtonDown(uint32_t button, uintptr_t wParam, intptr_t lParam)
{
  HideTooltip();
  if (entryWindow_)
  {
    entryState_ = TextEntryState::CommitPending;
    return;
  }
  if (!AcceptPress(button, wParam))
    return;
  HWND window = H(window_);
  SetFocus(window);
  SetCapture(window);
  pressButton_ = button;
  const IMouseModifiers mod = ModifiersOf(wParam);
  IGraphics::OnMouseDown(LayoutX(LowX(lParam)), LayoutY(HighY(lParam)), &mod);
  // A menu or dialog that the press opened gave the capture up and took the release in
  // its own loop: the press is over.
  if (!pressButton_)
    EndPress(lastMouseX_, lastMouseY_, nullptr);
}

void IGraphicsWin::OnButtonUp(uint32_t button, uintptr_t wParam, intptr_t lParam)
{
  if (ignoredButtons_ & button)
  {
    ignoredButtons_ &= ~button;
    return;
  }
  // A button pressed before the drag began, outside the editor: the drag goes on.
  if (pressButton_ && pressButton_ != button)
    return;
  const bool endsPress = pressButton_ == button;
  pressButton_ = 0;
  if (::GetCapture() == H(window_))
    ReleaseCapture();
  const IMouseModifiers mod = ModifiersOf(wParam);
  const int32_t x = LayoutX(LowX(lParam)), y = LayoutY(HighY(lParam));
  if (endsPress)
    EndPress(x, y, &mod);
  else if (!(entryWindow_ && entryState_ == TextEntryState::Editing))
    IGraphics::OnMouseUp(x, y, &mod);
}

bool IGraphicsWin::AcceptPress(uint32_t button, uintptr_t wParam)
{
  ignoredButtons_ &= ~button;
  if (pressButton_ && pressButton_ != button && (wParam & pressButton_))
  {
    ignoredButtons_ |= button;
    return false;
  }
  EndDrag();
  return true;
}

void IGraphicsWin::ReleaseMouse()
{
  pressButton_ = 0;
  if (window_ && ::GetCapture() == H(window_))
    ReleaseCapture();
}

void IGraphicsWin::OnTimer()
{
  // A drag cannot go on in a window that is not shown (the host hid a window it sits in).
  if (pressButton_ && !IsWindowVisible(H(window_)))
    EndDrag();
  BeginTick();
  if (entryWindow_ && entryState_ != TextEntryState::Idle)
  {
    // The repaint around an open entry happens every second tick; a commit or cancel
    // closes the entry on the tick after it was asked for.
    if (entryState_ == TextEntryState::RepaintedAround)
      entryState_ = TextEntryState::Idle;
    else if (entryState_ == TextEntryState::CommitPending || entryState_ == TextEntryState::CancelPending)
      CloseTextEntry(entryState_ == TextEntryState::CommitPending);
    return;
  }
  IRectangle dirty;
  if (!CollectDirty(dirty))
    return;
  const IRectangle d = GetScale().ToDevice(dirty);
  RECT r = {d.left, d.top, d.right, d.bottom};
  InvalidateRect(H(window_), &r, FALSE);
  const bool aroundEntry = SpareEntryBox();
  UpdateWindow(H(window_));
  if (aroundEntry)
    entryState_ = TextEntryState::RepaintedAround;
}

bool IGraphicsWin::SpareEntryBox()
{
  if (!entryWindow_ || !entryControl_)
    return false;
  const IRectangle e = GetScale().ToDevice(entryControl_->GetRect());
  RECT under = {e.left, e.top, e.right, e.bottom};
  ValidateRect(H(window_), &under);
  return true;
}

void IGraphicsWin::OnPointerMove(int32_t x, int32_t y, const IMouseModifiers& mod)
{
  if (!IGraphics::OnMouseOver(x, y, &mod))
    return;
  uint32_t flags = TME_LEAVE;
  if (tooltips_)
  {
    FollowTooltipTo(FindTarget(x, y, false));
    // Until the tip shows, every move starts the wait for the pointer to rest again: a
    // request without the hover would call off the one pending.
    if (TooltipAwaitsRest())
      flags |= TME_HOVER;
  }
  TrackPointer(flags);
}

void IGraphicsWin::TrackPointer(uint32_t flags)
{
  TRACKMOUSEEVENT track = {sizeof(track), flags, H(window_), HOVER_DEFAULT};
  TrackMouseEvent(&track);
}

void IGraphicsWin::FollowTooltipTo(int32_t index)
{
  if (index == tooltipTurn_.Index())
    return;
  HideTooltip();
  tooltipTurn_.Follow(index);
}

bool IGraphicsWin::TooltipAwaitsRest() const
{
  return tooltipWindow_ && tooltipTurn_.AwaitingText(*this, modalDepth_ > 0);
}

void IGraphicsWin::SetTooltipText(const char* text)
{
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  info.hwnd = H(window_);
  info.uId = reinterpret_cast<UINT_PTR>(window_);
  info.lpszText = const_cast<char*>(text ? text : "");
  SendMessageA(H(tooltipWindow_), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void IGraphicsWin::HideTooltip()
{
  if (!tooltipTurn_.Shown() || !tooltipWindow_)
    return;
  // Popped before its text goes: a tip on the screen whose text is emptied would show
  // empty until popped.
  SendMessageA(H(tooltipWindow_), TTM_POP, 0, 0);
  SetTooltipText("");
  tooltipTurn_.SetShown(false);
}

void IGraphicsWin::ShowTooltip(int32_t x, int32_t y)
{
  // A hover over another control than the tip's (one asked for before the pointer moved
  // on) shows nothing; nor does a control without a tip.
  if (!TooltipAwaitsRest() || FindTarget(LayoutX(x), LayoutY(y), false) != tooltipTurn_.Index())
    return;
  SetTooltipText(controls_.Get(tooltipTurn_.Index())->GetTooltip());
  tooltipTurn_.SetShown(true);
  // The tooltip shows its text once the pointer has rested for its own delay, which it
  // counts from the last move it saw: that one may have run out while the text was still
  // empty. The resting pointer is its last move now.
  MSG rest = {};
  rest.hwnd = H(window_);
  rest.message = WM_MOUSEMOVE;
  rest.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  rest.time = GetMessageTime();
  GetCursorPos(&rest.pt);
  SendMessageA(H(tooltipWindow_), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&rest));
}

void IGraphicsWin::SuspendTooltip()
{
  if (!tooltipWindow_)
    return;
  // The text goes even when no hover was seen yet: the tooltip's own timer may be about to
  // show it.
  SetTooltipText("");
  SendMessageA(H(tooltipWindow_), TTM_ACTIVATE, FALSE, 0);
  tooltipTurn_.Spend();
  TrackPointer(TME_CANCEL | TME_HOVER);
}

void IGraphicsWin::BeginModal()
{
  IGraphics::BeginModal();
  if (modalDepth_++ == 0)
    SuspendTooltip();
}

void IGraphicsWin::EndModal()
{
  if (modalDepth_ == 0 || --modalDepth_ > 0)
    return;
  if (tooltipWindow_)
    SendMessageA(H(tooltipWindow_), TTM_ACTIVATE, TRUE, 0);
  RepaintAll();
}

void IGraphicsWin::RepaintAll()
{
  if (!window_)
    return;
  RECT all = {0, 0, DeviceWidth(), DeviceHeight()};
  InvalidateRect(H(window_), &all, FALSE);
  SpareEntryBox();
}

void IGraphicsWin::OnDoubleClick(int32_t x, int32_t y, const IMouseModifiers& mod)
{
  ResetMouse();
  const int32_t target = FindTarget(x, y, true);
  if (target >= 0)
    controls_.Get(target)->OnMouseDblClick(x, y, &mod);
}

void IGraphicsWin::OnWheel(uintptr_t wParam, intptr_t lParam)
{
  // The message gives the pointer on the screen; the window's corner there is its
  // client origin (it has no frame).
  RECT rect = {};
  GetWindowRect(H(window_), &rect);
  const int32_t x = LayoutX(LowX(lParam) - rect.left), y = LayoutY(HighY(lParam) - rect.top);
  const IMouseModifiers mod = ModifiersOf(static_cast<WPARAM>(wParam & 0xFFFF));
  const int32_t target = CapturedOrHit(x, y);
  if (target >= 0)
    controls_.Get(target)->OnMouseWheel(x, y, &mod, WheelSteps(wParam));
}

bool IGraphicsWin::RouteKey(uintptr_t wParam)
{
  const int32_t code = KeyCode(static_cast<int32_t>(wParam));
  if (code < 0)
    return false;
  POINT p = {};
  GetCursorPos(&p);
  ScreenToClient(H(window_), &p);
  const int32_t x = LayoutX(p.x), y = LayoutY(p.y);
  const int32_t target = CapturedOrHit(x, y);
  IControl* asked = target > 0 ? controls_.Get(target) : keyCatcher_;
  return asked && asked->OnKeyDown(x, y, code);
}
