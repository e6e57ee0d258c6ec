/*
 * Hosts a plug-in editor in a Win32 child window. OpenWindow registers a window class shared by
 * all editors, then creates the window with this object as its creation parameter;
 * EditorWindowProc then routes each later message to HandleMessage through the pointer kept in the
 * window's user data. A repeating timer drives redraws by invalidating the union of dirty
 * controls. Mouse, wheel and key messages become control calls, and keys the controls do not take
 * go on to the top-level host window. A single subclassed edit box handles text entry: its
 * messages set a small state number that OnTimer acts on at the next tick, committing or
 * cancelling the entry. Destruction, whether asked for here or caused by the host, ends in
 * WindowDestroyed, which detaches the object and drops the class reference; the rest wraps shell
 * services such as folders, PNG resources, popup menus, dialogs, URLs and the clipboard.
 */
#include "graphics/IGraphicsWin.h"

#include "graphics/IControl.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/IEffectBase.h"
#include "plugin/ParamRecord.h"
#include "core/TextIO.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Set through SetGraphicsModuleHandle and copied by each IGraphicsWin constructor, so it must be
// set before an editor is built; objects built earlier keep the old value.
void* gModuleHandle = nullptr;
// Editor windows open in the process; the window class exists while this is above 0.
int32_t gWindowCount = 0;
// The redraw rate of the editor being opened, read by its window's creation message.
double gRedrawRate = 25.0;

const char kClassName[] = "IEffectWndClass";
// The redraw timer's id; WM_TIMER ticks with any other id are ignored.
constexpr UINT_PTR kRedrawTimer = 2;
// Buffer size for module file names; a longer path fills the buffer and FolderOf then returns an
// empty folder.
constexpr DWORD kPathCapacity = 256;

HWND H(void* window) { return static_cast<HWND>(window); }
HINSTANCE Module(void* module) { return static_cast<HINSTANCE>(module); }

// Declared ahead because AddWindowRef stores it as the class's window procedure.
LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Counts a window about to be created; only the step from 0 to 1 registers the class. The count
// rises even when registration fails, so each call must be matched by ReleaseWindowRef.
void AddWindowRef(void* module)
{
  if (gWindowCount++ > 0)
    return;
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditorWindowProc;
  wc.hInstance = Module(module);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  // A failure shows as the window creation failing.
  RegisterClassA(&wc);
}

void ReleaseWindowRef()
{
  // Never lets the count go below 0, so an unmatched release cannot make a later AddWindowRef skip
  // registration.
  if (gWindowCount > 0)
    --gWindowCount;
}

// The class can only go once its last window is gone completely, so this runs after
// DestroyWindow has returned, never from inside the window's own destruction.
void UnregisterIfUnused(void* module)
{
  if (gWindowCount == 0)
    UnregisterClassA(kClassName, Module(module));
}

// Returns the object stored at WM_CREATE, or null before that and after WindowDestroyed clears it.
IGraphicsWin* ObjectOf(HWND window)
{
  return reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Messages that come before WM_CREATE find no object and go to the default procedure below.
  if (message == WM_CREATE)
  {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // OpenWindow passes this object as the creation parameter, so from here on the window reaches
    // its IGraphicsWin.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    // gRedrawRate was set by OpenWindow just before CreateWindowExA; the creation message is sent
    // during that call, so the rate belongs to the editor being opened.
    SetTimer(window, kRedrawTimer, IGraphicsWin::TimerPeriod(gRedrawRate), nullptr);
    SetFocus(window);
    return 0;
  }
  IGraphicsWin* object = ObjectOf(window);
  if (!object)
    return DefWindowProcA(window, message, wParam, lParam);
  return static_cast<LRESULT>(
      object->HandleMessage(window, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}

// Button and Shift/Ctrl states come from the message's key flags; Alt is not among those flags and
// is read from the keyboard state instead.
IMouseModifiers ModifiersOf(WPARAM keys)
{
  IMouseModifiers mod;
  mod.left = (keys & MK_LBUTTON) != 0;
  mod.right = (keys & MK_RBUTTON) != 0;
  mod.shift = (keys & MK_SHIFT) != 0;
  mod.control = (keys & MK_CONTROL) != 0;
  mod.alt = GetKeyState(VK_MENU) < 0;
  return mod;
}

// Coordinates are sign-extended 16-bit values, so a point left of or above the origin stays
// negative: a low word of 0xFFF6 gives -10, not 65526.
int32_t LowX(LPARAM lParam) { return static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF)); }
int32_t HighY(LPARAM lParam) { return static_cast<int16_t>(static_cast<uint16_t>((lParam >> 16) & 0xFFFF)); }

// A null module names the host executable, a module handle names that DLL; the path is cut down to
// its folder.
void ModuleFolder(HMODULE module, GrowString& path)
{
  char name[kPathCapacity] = {};
  const DWORD length = GetModuleFileNameA(module, name, kPathCapacity);
  IGraphicsWin::FolderOf(name, length, kPathCapacity, path);
}
} // namespace

void SetGraphicsModuleHandle(void* module) { gModuleHandle = module; }
void* GraphicsModuleHandle() { return gModuleHandle; }

// The module handle is copied here so the class is registered and unregistered against the same
// module even if the global changes later.
IGraphicsWin::IGraphicsWin(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
    : IGraphics(plug, width, height, fps), moduleHandle_(gModuleHandle)
{
}

IGraphicsWin::~IGraphicsWin()
{
  // On success DestroyWindow sends WM_NCDESTROY, whose handler WindowDestroyed clears window_; a
  // window_ still set afterwards means destruction failed.
  CloseWindow();
  if (window_)
  {
    // Destroying failed (another thread owns the window): the window must not reach
    // this object any more.
    SetWindowLongPtrA(H(window_), GWLP_USERDATA, 0);
    window_ = nullptr;
    tooltipWindow_ = nullptr;
    ReleaseWindowRef();
  }
  // Runs after the window is gone, so the last editor can take the class with it.
  UnregisterIfUnused(moduleHandle_);
  delete[] customColours_;
  customColours_ = nullptr;
  mainWindowClass_.FreeStorage();
}

// ---- Pure helpers

int32_t IGraphicsWin::KeyCode(int32_t virtualKey)
{
  // Codes 0-4 are space and the arrows, 5-14 the digits and 15-40 the letters: '7' gives 7 - 0 + 5
  // = 12, 'C' gives 2 + 15 = 17.
  switch (virtualKey)
  {
  case VK_SPACE: return 0;
  case VK_UP: return 1;
  case VK_DOWN: return 2;
  case VK_LEFT: return 3;
  case VK_RIGHT: return 4;
  default: break;
  }
  if (virtualKey >= '0' && virtualKey <= '9')
    return virtualKey - '0' + 5;
  if (virtualKey >= 'A' && virtualKey <= 'Z')
    return virtualKey - 'A' + 15;
  // Virtual keys 97-122 are the numeric keypad and F1-F11, not lower-case letters: they
  // go to the host like every other key the controls do not use.
  return -1;
}

// The wheel distance is a signed high word counted in WHEEL_DELTA (120) units; integer division
// drops partial notches, so 240 gives 2, -120 gives -1 and 60 gives 0.
int32_t IGraphicsWin::WheelSteps(uintptr_t wParam)
{
  const int32_t delta = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
  return delta / WHEEL_DELTA;
}

// The timer period is in whole milliseconds, truncated: 25 fps gives 40, 3 fps gives 333, and 2000
// fps gives 0.5, which is raised to 1. The negated test also sends NaN to the one-second fallback.
uint32_t IGraphicsWin::TimerPeriod(double fps)
{
  // A rate of 0, a negative one or one above 1000 would give no usable period.
  if (!(fps >= 1.0))
    return 1000;
  const double period = 1000.0 / fps;
  return period < 1.0 ? 1u : static_cast<uint32_t>(period);
}

// Keeps the name up to and including its last backslash: for "C:\a\b.dll" (length 10) the last
// backslash is at index 4 and the folder is the first 5 characters, "C:\a\". A name with no
// backslash, or one that ends in a backslash, gives an empty folder.
void IGraphicsWin::FolderOf(const char* name, size_t length, size_t capacity, GrowString& folder)
{
  folder.Set("");
  // A name that fills the whole buffer may have been cut off: its folder could be wrong.
  if (!name || length == 0 || length >= capacity)
    return;
  size_t last = length;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '\\')
      last = i;
  if (last == length || last + 1 == length)
    return;
  folder.SetAt(0, name, static_cast<int32_t>(last + 1));
}

int32_t IGraphicsWin::WindowCount() { return gWindowCount; }

// ---- Drawing

bool IGraphicsWin::DrawScreen(const IRectangle& rect)
{
  // BeginPaint and EndPaint are always paired, even when there is nothing to copy, so the update
  // region is validated either way.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(H(window_), &ps);
  PIX_DC source = drawBitmap_ ? drawBitmap_->GetDC() : nullptr;
  if (dc && source)
    BitBlt(dc, rect.left, rect.top, rect.W(), rect.H(), reinterpret_cast<HDC>(source), rect.left, rect.top, SRCCOPY);
  EndPaint(H(window_), &ps);
  return true;
}

bool IGraphicsWin::MeasureText(ITextStyle* style, const char* text, IRectangle* rect)
{
  return IGraphics::MeasureText(style, text, rect);
}

void IGraphicsWin::CreateDrawBitmaps() { IGraphics::CreateDrawBitmaps(); }

void IGraphicsWin::UpdateParamControls(int32_t paramIndex, double value, bool isNormalized)
{
  IGraphics::UpdateParamControls(paramIndex, value, isNormalized);
}

// State 3 asks the next timer tick to close the entry without taking its text.
void IGraphicsWin::CancelTextEntry() { entryState_ = 3; }

// ---- Window lifetime

void* IGraphicsWin::OpenWindow(void* parent)
{
  // The parent is remembered so that ShowMessageBox can find the host's top-level window later.
  parentWindow_ = parent;
  int x = 0, y = 0, w = width_, h = height_;
  // Re-opening while a window exists keeps its place and size, then destroys the old window before
  // the new one is made.
  if (window_)
  {
    // Child positions are in the parent's client coordinates: measured from the
    // parent's outer rectangle, a parent with a border would push the editor further
    // in on every re-open.
    RECT rect = {};
    GetWindowRect(H(window_), &rect);
    POINT origin = {rect.left, rect.top};
    ScreenToClient(H(parent), &origin);
    x = origin.x;
    y = origin.y;
    w = rect.right - rect.left;
    h = rect.bottom - rect.top;
    CloseWindow();
  }
  // Taken before creation because the class must exist for CreateWindowExA; on failure it is given
  // back and the class may be unregistered.
  AddWindowRef(moduleHandle_);
  // Must be set before CreateWindowExA, whose WM_CREATE reads it to start the timer.
  gRedrawRate = fps_;
  HWND window = CreateWindowExA(0, kClassName, "IEffect", WS_CHILD | WS_VISIBLE, x, y, w, h, H(parent), nullptr,
                                Module(moduleHandle_), this);
  if (!window)
  {
    ReleaseWindowRef();
    UnregisterIfUnused(moduleHandle_);
    return nullptr;
  }
  window_ = window;
  // Clears the dirty flag of every control on the newly opened window.
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    controls_.Get(i)->SetDirty(false);
  if (tooltips_)
    SetUpTooltips();
  return window_;
}

void IGraphicsWin::SetUpTooltips()
{
  // The tooltip class comes from the common controls, which must be initialised before the window
  // is created.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, H(window_), nullptr, Module(moduleHandle_),
                             nullptr);
  // Without a tooltip window, tooltips are turned off for this editor so hover tracking no longer
  // asks for them.
  if (!tip)
  {
    tooltips_ = false;
    return;
  }
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TOOLINFOA info = {};
  // The first version of the record: accepted by every common-controls version.
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  // One tool covers the whole editor window and is identified by its handle; TTF_SUBCLASS lets the
  // tooltip see the window's mouse messages itself. The text starts empty and is set per control
  // on hover.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = H(window_);
  info.uId = reinterpret_cast<UINT_PTR>(window_);
  info.lpszText = const_cast<char*>("");
  if (!SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)))
  {
    DestroyWindow(tip);
    tooltips_ = false;
    return;
  }
  tooltipWindow_ = tip;
}

void IGraphicsWin::CloseWindow()
{
  // Nothing to do without a window, so calling this twice is harmless.
  if (!window_)
    return;
  // Tooltip state is reset here too, so nothing refers to the destroyed tooltip window if
  // WM_NCDESTROY never arrives.
  if (tooltipWindow_)
    DestroyWindow(H(tooltipWindow_));
  tooltipWindow_ = nullptr;
  tooltipShown_ = false;
  tooltipIndex_ = -1;
  // The bookkeeping happens in WindowDestroyed, which also runs when the host destroys
  // its own window and ours with it.
  DestroyWindow(H(window_));
  UnregisterIfUnused(moduleHandle_);
}

void IGraphicsWin::WindowDestroyed()
{
  // After this, EditorWindowProc finds no object and sends every later message to the default
  // procedure.
  SetWindowLongPtrA(H(window_), GWLP_USERDATA, 0);
  window_ = nullptr;
  // Owned by the editor window, the tooltip window and the entry box go with it.
  tooltipWindow_ = nullptr;
  tooltipShown_ = false;
  tooltipIndex_ = -1;
  entryWindow_ = nullptr;
  entryControl_ = nullptr;
  entryParam_ = nullptr;
  entryDefaultProc_ = nullptr;
  entryState_ = 0;
  // The entry box's font is not owned by any window, so it must be deleted here or it would leak.
  if (entryFont_)
    DeleteObject(static_cast<HFONT>(entryFont_));
  entryFont_ = nullptr;
  ReleaseWindowRef();
}

void IGraphicsWin::Resize(int32_t width, int32_t height)
{
  // Same size is a no-op, so no window is resized or repainted.
  if (width == width_ && height == height_)
    return;
  // Differences are taken before IGraphics::Resize stores the new size: 400 to 500 wide gives dw =
  // 100.
  const int32_t dw = width - width_, dh = height - height_;
  IGraphics::Resize(width, height);
  if (!window_)
    return;
  ResizeWindowBy(window_, dw, dh);
  const int32_t api = plug_ ? plug_->GetApiCode() : 0;
  // For host API codes other than 1 and 3, up to two ancestor windows grow by the same amount. The
  // walk stops at a top-level window, an MDI child or a window with no parent.
  if (api != 1 && api != 3)
  {
    HWND child = H(window_);
    for (int level = 0; level < 2; ++level)
    {
      const LONG style = GetWindowLongA(child, GWL_STYLE);
      const LONG exStyle = GetWindowLongA(child, GWL_EXSTYLE);
      HWND parent = GetParent(child);
      if (!(style & WS_CHILD) || (exStyle & WS_EX_MDICHILD) || !parent)
        break;
      ResizeWindowBy(parent, dw, dh);
      child = parent;
    }
  }
  // The whole editor is invalidated without erasing, since the draw bitmap covers every pixel.
  RECT all = {0, 0, width, height};
  InvalidateRect(H(window_), &all, FALSE);
}

void IGraphicsWin::ResizeWindowBy(void* window, int32_t dw, int32_t dh)
{
  RECT rect = {};
  GetWindowRect(H(window), &rect);
  // Only the size changes; position, z-order and activation are kept.
  SetWindowPos(H(window), nullptr, 0, 0, rect.right - rect.left + dw, rect.bottom - rect.top + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Messages

intptr_t IGraphicsWin::HandleMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
  HWND window = H(windowHandle);
  // WM_NCDESTROY is the last message a window gets, so it is handled before the window_ check
  // below.
  if (message == WM_NCDESTROY && window == window_)
  {
    WindowDestroyed();
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (window != window_)
    return DefWindowProcA(window, message, wParam, lParam);
  // While the entry box holds the focus (state 1), the editor does not run timer, paint or input
  // handling; a click on the editor itself cancels the entry.
  if (entryWindow_ && entryState_ == 1)
  {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
    {
      entryState_ = 3;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  switch (message)
  {
  case WM_TIMER:
    // Only the redraw timer counts; its period was set at WM_CREATE.
    if (wParam == kRedrawTimer)
      OnTimer();
    return 0;
  case WM_PAINT:
  {
    RECT r;
    if (GetUpdateRect(window, &r, FALSE))
    {
      IGraphics::Draw(IRectangle(r.left, r.top, r.right, r.bottom));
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
    // Colours only the text-entry box; other edit controls get the default colours.
    if (entryWindow_ && reinterpret_cast<HWND>(lParam) == H(entryWindow_))
      return EntryColours(reinterpret_cast<void*>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_KEYDOWN:
    // A key a control accepted stops here; any other key also goes to the top-level host window,
    // so host shortcuts keep working while the editor has the focus.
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
    const int32_t x = LowX(lParam), y = HighY(lParam);
    // With a button held, only the control holding the capture gets drag calls, with deltas from
    // the last reported position; a move to the same point sends nothing.
    if (mod.left || mod.right)
    {
      if (::GetCapture() == window && !entryWindow_ && capture_ >= 0 && capture_ < controls_.GetCount() &&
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
  {
    // With an entry open, a click commits it (state 4) at the next tick instead of reaching the
    // controls.
    HideTooltip();
    if (entryWindow_)
      entryState_ = 4;
    else
    {
      // Capture keeps mouse moves and the button release coming here even outside the window.
      SetFocus(window);
      SetCapture(window);
      const IMouseModifiers mod = ModifiersOf(wParam);
      IGraphics::OnMouseDown(LowX(lParam), HighY(lParam), &mod);
    }
    return 0;
  }
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
  {
    // The release goes to the controls even if the capture was already lost.
    ReleaseCapture();
    const IMouseModifiers mod = ModifiersOf(wParam);
    IGraphics::OnMouseUp(LowX(lParam), HighY(lParam), &mod);
    return 0;
  }
  case WM_LBUTTONDBLCLK:
    OnDoubleClick(LowX(lParam), HighY(lParam), ModifiersOf(wParam));
    return 0;
  case WM_MOUSEWHEEL:
    // Wheel turns cancel an open entry instead of scrolling a control.
    if (entryWindow_)
      entryState_ = 3;
    else
      OnWheel(wParam, lParam);
    return 0;
  // Hover notices are only asked for in OnPointerMove when the pointer is over a control, so this
  // shows that control's text.
  case WM_MOUSEHOVER:
    ShowTooltip();
    return 0;
  case WM_MOUSELEAVE:
    HideTooltip();
    // Leaving the window tells every control the mouse is out and forgets the hovered control.
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
      controls_.Get(i)->OnMouseOut();
    mouseOver_ = -1;
    return 0;
  default:
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

void IGraphicsWin::OnTimer()
{
  // While an entry is open and busy, the controls are not redrawn on this tick.
  if (entryWindow_ && entryState_ != 0)
  {
    // The repaint around an open entry happens every second tick; a commit or cancel
    // closes the entry on the tick after it was asked for.
    if (entryState_ == 2)
      entryState_ = 0;
    else if (entryState_ == 4 || entryState_ == 3)
      CloseTextEntry(entryState_ == 4);
    return;
  }
  IRectangle dirty;
  bool any = false;
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
  {
    IControl* control = controls_.Get(i);
    if (control->IsDirty())
    {
      // The union of all dirty controls becomes one invalidated rectangle, so a tick does a single
      // paint pass.
      dirty.Unite(control->GetRect());
      any = true;
    }
  }
  if (!any)
    return;
  RECT r = {dirty.left, dirty.top, dirty.right, dirty.bottom};
  InvalidateRect(H(window_), &r, FALSE);
  // The area under the entry box is validated again so the repaint does not cover the open box;
  // state 2 then marks that a repaint happened.
  if (entryWindow_ && entryControl_)
  {
    const IRectangle& e = entryControl_->GetRect();
    RECT under = {e.left, e.top, e.right, e.bottom};
    ValidateRect(H(window_), &under);
    UpdateWindow(H(window_));
    entryState_ = 2;
  }
  else
    UpdateWindow(H(window_));
}

void IGraphicsWin::OnPointerMove(int32_t x, int32_t y, const IMouseModifiers& mod)
{
  // Leave tracking is renewed only when the hover call reports true, and hover tracking is added
  // only when the pointer has just reached a different control.
  if (IGraphics::OnMouseOver(x, y, &mod))
  {
    // Tracking ends after each notice, so it is asked for again on every qualifying move.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, H(window_), HOVER_DEFAULT};
    if (tooltips_ && mouseOver_ != tooltipIndex_)
    {
      tooltipIndex_ = mouseOver_;
      if (tooltipIndex_ >= 0)
        track.dwFlags |= TME_HOVER;
      HideTooltip();
    }
    TrackMouseEvent(&track);
  }
}

void IGraphicsWin::HideTooltip()
{
  if (!tooltipShown_ || !tooltipWindow_)
    return;
  // Hides by emptying the tool's text; the tooltip control does not show a tip whose text is
  // empty.
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  info.hwnd = H(window_);
  info.uId = reinterpret_cast<UINT_PTR>(window_);
  info.lpszText = const_cast<char*>("");
  SendMessageA(H(tooltipWindow_), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
  tooltipShown_ = false;
}

void IGraphicsWin::ShowTooltip()
{
  // The stored index may be out of date if controls changed, so it is checked against the current
  // count.
  if (!tooltipWindow_ || tooltipIndex_ < 0 || tooltipIndex_ >= controls_.GetCount())
    return;
  const char* text = controls_.Get(tooltipIndex_)->GetTooltip();
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  info.hwnd = H(window_);
  info.uId = reinterpret_cast<UINT_PTR>(window_);
  // A control with no tooltip gets an empty text, which keeps the tip hidden.
  info.lpszText = const_cast<char*>(text ? text : "");
  SendMessageA(H(tooltipWindow_), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
  tooltipShown_ = true;
}

int32_t IGraphicsWin::CapturedOrHit(int32_t x, int32_t y) const
{
  // A captured control takes wheel and key input even when the pointer is elsewhere; otherwise the
  // control under the point is used.
  if (capture_ >= 0 && capture_ < controls_.GetCount())
    return capture_;
  return FindTarget(x, y);
}

void IGraphicsWin::OnDoubleClick(int32_t x, int32_t y, const IMouseModifiers& mod)
{
  // Mouse state is reset before the double click reaches the control under the pointer.
  ResetMouse();
  const int32_t target = FindTarget(x, y);
  if (target >= 0)
    controls_.Get(target)->OnMouseDblClick(x, y, &mod);
}

void IGraphicsWin::OnWheel(uintptr_t wParam, intptr_t lParam)
{
  RECT rect = {};
  GetWindowRect(H(window_), &rect);
  // Wheel positions come in screen coordinates; subtracting the window's screen origin makes them
  // editor coordinates.
  const int32_t x = LowX(lParam) - rect.left, y = HighY(lParam) - rect.top;
  // Only the key-flag low word holds modifiers; the high word is the wheel distance.
  const IMouseModifiers mod = ModifiersOf(static_cast<WPARAM>(wParam & 0xFFFF));
  const int32_t target = CapturedOrHit(x, y);
  if (target >= 0)
    controls_.Get(target)->OnMouseWheel(x, y, &mod, WheelSteps(wParam));
}

bool IGraphicsWin::RouteKey(uintptr_t wParam)
{
  // Returns false for keys with no code, so HandleMessage passes them on to the host; true only
  // when a control took the key.
  const int32_t code = KeyCode(static_cast<int32_t>(wParam));
  if (code < 0)
    return false;
  POINT p = {};
  // Key messages carry no position, so the current cursor position picks the target control.
  GetCursorPos(&p);
  ScreenToClient(H(window_), &p);
  const int32_t target = CapturedOrHit(p.x, p.y);
  IControl* asked = target > 0 ? controls_.Get(target) : keyCatcher_;
  return asked && asked->OnKeyDown(p.x, p.y, code);
}

// ---- Cursor

void IGraphicsWin::HideMouseCursor()
{
  // The flag guards the pair, so the system cursor counter changes by at most one in each
  // direction.
  if (cursorHidden_)
    return;
  POINT p = {};
  GetCursorPos(&p);
  savedCursorX_ = p.x;
  savedCursorY_ = p.y;
  ShowCursor(FALSE);
  cursorHidden_ = true;
}

void IGraphicsWin::ShowMouseCursor()
{
  if (!cursorHidden_)
    return;
  // Puts the cursor back where it was hidden, undoing any movement made while hidden.
  SetCursorPos(savedCursorX_, savedCursorY_);
  ShowCursor(TRUE);
  cursorHidden_ = false;
}

// ---- Folders

void IGraphicsWin::GetHostPath(GrowString& path) { ModuleFolder(nullptr, path); }

// The handle given at construction, so this is the folder of the module that holds the editor.
void IGraphicsWin::GetPluginPath(GrowString& path) { ModuleFolder(static_cast<HMODULE>(moduleHandle_), path); }

void IGraphicsWin::GetDesktopPath(GrowString& path)
{
  char folder[MAX_PATH] = {};
  // A failed lookup gives an empty path rather than a partial buffer.
  path.Set(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_DESKTOP, FALSE) ? folder : "");
}

void IGraphicsWin::GetAppDataPath(GrowString& path, bool common)
{
  char folder[MAX_PATH] = {};
  // common picks the folder shared by all users, otherwise the current user's local folder.
  const int csidl = common ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA;
  path.Set(SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder)) ? folder : "");
}

void IGraphicsWin::GetUserAppDataPath(GrowString& path) { GetAppDataPath(path, false); }

// ---- Images

PIX_IBitmap* IGraphicsWin::LoadPlatformBitmap(int32_t resourceId, const char* name)
{
  // Only names ending in ".png", in any letter case, are loaded; any other name gives null.
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || _stricmp(dot + 1, "png") != 0)
    return nullptr;
  HMODULE module = static_cast<HMODULE>(moduleHandle_);
  // Looks in the module's resources of type "PNG" under the low 16 bits of the id.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId & 0xFFFF), "PNG");
  if (!found)
    return nullptr;
  const DWORD size = SizeofResource(module, found);
  // Sizes of 7 bytes or fewer are refused, as are sizes that would not fit the signed 32-bit count
  // passed to the loader.
  if (size <= 7 || size > 0x7FFFFFFF)
    return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data)
    return nullptr;
  return PIX_LoadPNGFromMemory(data, static_cast<int32_t>(size));
}

// ---- Popup menus

namespace
{
// Menu trees are built by hand; a tree that reaches itself must not recurse forever.
constexpr int kMaxMenuDepth = 32;

// Numbers items depth-first: each menu first reserves one number per entry, then hands the rest to
// its submenus in order. A top menu with entries A, B (a submenu with two entries) and C takes
// 0-2, and B's entries take 3-4. An item's command id is its menu's start plus its index.
HMENU BuildNativeMenu(const IMenu* menu, int32_t& next, int depth)
{
  HMENU native = CreatePopupMenu();
  const int32_t start = next;
  next += menu->NEntries();
  for (int32_t j = 0; j < menu->NEntries(); ++j)
  {
    const IMenuEntry* entry = menu->GetEntry(j);
    if (!entry)
      continue;
    if (entry->flags & IMenuEntry::kSeparator)
    {
      AppendMenuA(native, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    GrowString label;
    menu->GetItemText(j, label);
    // Past the depth limit a submenu entry becomes a plain item and its own entries get no
    // numbers.
    if (entry->submenu && depth < kMaxMenuDepth)
    {
      HMENU sub = BuildNativeMenu(entry->submenu, next, depth + 1);
      AppendMenuA(native, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), label.Get());
      continue;
    }
    UINT flags = MF_STRING;
    if (entry->flags & IMenuEntry::kGreyed)
      flags |= MF_GRAYED;
    if (entry->flags & IMenuEntry::kDisabled)
      flags |= MF_DISABLED;
    if (entry->flags & IMenuEntry::kChecked)
      flags |= MF_CHECKED;
    AppendMenuA(native, flags, static_cast<UINT_PTR>(start + j), label.Get());
  }
  return native;
}

// Walks the tree in the order BuildNativeMenu numbered it.
IMenu* FindNumber(IMenu* menu, int32_t number, int32_t& next, int depth, int32_t* index)
{
  const int32_t start = next;
  next += menu->NEntries();
  if (number >= start && number < next)
  {
    *index = number - start;
    return menu;
  }
  for (int32_t j = 0; j < menu->NEntries(); ++j)
  {
    const IMenuEntry* entry = menu->GetEntry(j);
    if (!entry || (entry->flags & IMenuEntry::kSeparator) || !entry->submenu || depth >= kMaxMenuDepth)
      continue;
    if (IMenu* found = FindNumber(entry->submenu, number, next, depth + 1, index))
      return found;
  }
  return nullptr;
}
} // namespace

void* IGraphicsWin::BuildPopupMenu(const IMenu* menu)
{
  int32_t next = 0;
  return menu ? BuildNativeMenu(menu, next, 0) : nullptr;
}

IMenu* IGraphicsWin::FindChosenMenu(IMenu* top, int32_t number, int32_t* index)
{
  // A negative number cannot be an item; null inputs give null.
  if (!top || number < 0 || !index)
    return nullptr;
  int32_t next = 0;
  return FindNumber(top, number, next, 0, index);
}

IMenu* IGraphicsWin::PopupMenu(IMenu* menu, const IRectangle& rect)
{
  ResetMouse();
  if (!menu || !window_)
    return nullptr;
  // The menu is rebuilt for each popup and destroyed afterwards, so the native menu never outlives
  // the IMenu tree.
  HMENU native = static_cast<HMENU>(BuildPopupMenu(menu));
  POINT at = {rect.left, rect.bottom};
  ClientToScreen(H(window_), &at);
  IMenu* result = nullptr;
  int32_t index = -1;
  // Without TPM_RETURNCMD the choice arrives as a posted WM_COMMAND, which is taken from the queue
  // here so the window procedure never sees it; a high word of 0 marks a menu command.
  if (TrackPopupMenu(native, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, H(window_), nullptr))
  {
    MSG msg;
    if (PeekMessageA(&msg, H(window_), WM_COMMAND, WM_COMMAND, PM_REMOVE) && HIWORD(msg.wParam) == 0)
      result = FindChosenMenu(menu, LOWORD(msg.wParam), &index);
  }
  // The chosen index is written into the submenu that holds the item, and that submenu is
  // returned.
  if (result)
    result->chosenIndex = index;
  DestroyMenu(native);
  // The whole editor is repainted, since the menu may have covered any part of it.
  RECT all = {0, 0, width_, height_};
  InvalidateRect(H(window_), &all, FALSE);
  return result;
}

// ---- Dialogs and shell services

void IGraphicsWin::FileFilter(const char* extensions, GrowString& patterns, GrowString& defaultExtension)
{
  // Splits on spaces; the first extension becomes the default. "wav aif" gives patterns
  // "*.wav;*.aif" and default "wav". An empty or null list gives two empty strings.
  patterns.Set("");
  defaultExtension.Set("");
  const char* p = extensions ? extensions : "";
  bool first = true;
  while (*p)
  {
    while (*p == ' ')
      ++p;
    const char* end = p;
    while (*end && *end != ' ')
      ++end;
    if (end == p)
      break;
    const int32_t length = static_cast<int32_t>(end - p);
    if (first)
      defaultExtension.SetAt(0, p, length);
    else
      patterns.SetAt(patterns.GetLength(), ";", 1);
    patterns.SetAt(patterns.GetLength(), "*.", 2);
    patterns.SetAt(patterns.GetLength(), p, length);
    first = false;
    p = end;
  }
}

void IGraphicsWin::AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions)
{
  if (!window_)
  {
    file.Set("");
    return;
  }
  char name[MAX_PATH] = {};
  CopyText(name, sizeof(name), file.Get());
  if (directory.GetLength() == 0)
    GetDesktopPath(directory);
  GrowString patterns, defaultExtension;
  FileFilter(extensions, patterns, defaultExtension);
  // Description and pattern are the same text; the list ends in two terminators.
  std::string list(patterns.Get());
  list.push_back('\0');
  list += patterns.Get();
  list.push_back('\0'); // the string's own terminator is the second one
  const char* f = list.c_str();

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = H(window_);
  ofn.lpstrFilter = f;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof(name);
  ofn.lpstrInitialDir = directory.Get();
  ofn.lpstrDefExt = defaultExtension.Get();
  BOOL accepted;
  // Action 1 is a save dialog that asks before overwriting; any other value opens an existing
  // file.
  if (action == 1)
  {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    accepted = GetSaveFileNameA(&ofn);
  }
  else
  {
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    accepted = GetOpenFileNameA(&ofn);
  }
  // A cancelled or failed dialog leaves the file empty and the directory unchanged.
  if (!accepted)
  {
    file.Set("");
    return;
  }
  char drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {};
  _splitpath(name, drive, folder, nullptr, nullptr);
  // The chosen file's drive and folder become the starting directory for the next call.
  directory.SetFormatted(256, "%s%s", drive, folder);
  file.Set(name);
}

bool IGraphicsWin::OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText)
{
  if (!address)
    return false;
  // With a confirm text, declining stops the call; without one the address opens directly.
  if (confirmText && MessageBoxA(H(window_), confirmText, title, MB_YESNO) != IDYES)
    return false;
  DWORD state = 0;
  // Returns true only when a connection is reported and ShellExecuteA gives a value above 32, its
  // success range; otherwise the error text is shown if given.
  if (InternetGetConnectedState(&state, 0) &&
      reinterpret_cast<INT_PTR>(ShellExecuteA(H(window_), "open", address, nullptr, nullptr, SW_SHOWNORMAL)) > 32)
    return true;
  if (errorText)
    MessageBoxA(H(window_), errorText, title, MB_OK);
  return false;
}

bool IGraphicsWin::GetTextFromClipboard(GrowString& text)
{
  text.Set("");
  // Only Unicode text is read; without it the result is false and the text empty.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(H(window_)))
    return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
  {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)))
    {
      // With a length of -1 the conversion includes the terminator, so the first call's byte count
      // also sizes the buffer.
      const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
      std::vector<char> utf8(bytes > 0 ? size_t(bytes) : 1, '\0');
      if (bytes > 0 && WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr) > 0)
      {
        text.Set(utf8.data());
        ok = true;
      }
      GlobalUnlock(data);
    }
  }
  // Reached on every path after a successful OpenClipboard, so the clipboard is always released.
  CloseClipboard();
  return ok;
}

namespace
{
// Search input and result for FindProcessWindow; found stays null when no window matches.
struct ClassSearch
{
  DWORD process;
  const char* className;
  HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data)
{
  auto* search = reinterpret_cast<ClassSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[129] = {};
  if (process == search->process && GetClassNameA(window, name, sizeof(name)) &&
      std::strcmp(name, search->className) == 0)
  {
    search->found = window;
    // Returning FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}
} // namespace

int IGraphicsWin::ShowMessageBox(const char* text, const char* caption, int type)
{
  // The owner window is looked up once and cached; later calls reuse it even after the parent
  // changes.
  if (!mainWindow_)
  {
    if (parentWindow_)
    {
      HWND top = H(parentWindow_);
      // Climbs from the host's parent to its top-level window; its class name is kept for a later
      // search by class.
      while (HWND up = GetParent(top))
        top = up;
      char name[129] = {};
      GetClassNameA(top, name, sizeof(name));
      mainWindowClass_.Set(name);
      mainWindow_ = top;
    }
    else if (mainWindowClass_.GetLength() > 0)
    {
      processId_ = GetCurrentProcessId();
      ClassSearch search = {processId_, mainWindowClass_.Get(), nullptr};
      EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
      mainWindow_ = search.found;
    }
  }
  // With no window found, the box has no owner.
  return MessageBoxA(H(mainWindow_), text, caption, static_cast<UINT>(type));
}

// ---- Text entry

namespace
{
// The longest text an entry hands on, whatever the box itself may hold.
constexpr int kEntryTextChars = 31;
constexpr int kEntryId = 99;

COLORREF Rgb(const IArgbColor& c)
{
  return RGB(static_cast<BYTE>(c.red), static_cast<BYTE>(c.green), static_cast<BYTE>(c.blue));
}

LRESULT CALLBACK EntryWindowProc(HWND entry, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The edit box is a child of the editor window, so its parent's user data leads to the object.
  IGraphicsWin* object = ObjectOf(GetParent(entry));
  if (!object)
    return DefWindowProcA(entry, message, wParam, lParam);
  return static_cast<LRESULT>(
      object->HandleEntryMessage(entry, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}
} // namespace

void IGraphicsWin::CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect,
                                   const char* text, ParamRecord* param)
{
  // Only one entry box exists at a time, and only while the editor window does.
  if (!control || entryWindow_ || !window_)
    return;
  const DWORD align = style.align == ITextStyle::kAlignLeft    ? ES_LEFT
                      : style.align == ITextStyle::kAlignRight ? ES_RIGHT
                                                               : ES_CENTER;
  // Made one pixel wider and taller than the control's rectangle.
  HWND entry = CreateWindowExA(0, "EDIT", text ? text : "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | align,
                               rect.left, rect.top, rect.W() + 1, rect.H() + 1, H(window_),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryId)), Module(moduleHandle_), nullptr);
  if (!entry)
    return;
  // Bold and italic are each chosen only when the style is exactly that style.
  entryFont_ = CreateFontA(style.size, 0, 0, 0, style.style == ITextStyle::kBold ? FW_BOLD : 0,
                           style.style == ITextStyle::kItalic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, style.face);
  if (entryFont_)
    SendMessageA(entry, WM_SETFONT, reinterpret_cast<WPARAM>(entryFont_), 0);
  // The box's own limit comes from the control, though at most kEntryTextChars characters are read
  // back.
  SendMessageA(entry, EM_LIMITTEXT, static_cast<WPARAM>(control->TextEntryLength()), 0);
  // Selects all text so typing replaces it.
  SendMessageA(entry, EM_SETSEL, 0, -1);
  entryWindow_ = entry;
  entryParam_ = param;
  entryControl_ = control;
  entryState_ = 0;
  // The subclass is installed before SetFocus, so the focus message reaches HandleEntryMessage and
  // sets state 1.
  entryDefaultProc_ =
      reinterpret_cast<void*>(SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EntryWindowProc)));
  entryStyle_ = style;
  SetFocus(entry);
}

intptr_t IGraphicsWin::HandleEntryMessage(void* entryHandle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
  HWND entry = H(entryHandle);
  const auto own = reinterpret_cast<WNDPROC>(entryDefaultProc_);
  // Messages for any other box, or before the subclass is recorded, go to the default procedure.
  if (entry != entryWindow_ || !own)
    return DefWindowProcA(entry, message, wParam, lParam);
  HideTooltip();
  switch (message)
  {
  // State 1: the box has the focus and the editor pauses its own handling.
  case WM_SETFOCUS:
    entryState_ = 1;
    break;
  case WM_KILLFOCUS:
    // Losing the focus commits the entry at the next tick, as Return does.
    entryState_ = 4;
    break;
  case WM_KEYDOWN:
    if (wParam == VK_RETURN)
    {
      entryState_ = 4;
      return 0;
    }
    if (wParam == VK_ESCAPE)
    {
      entryState_ = 3;
      return 0;
    }
    break;
  case WM_COMMAND:
    if (HIWORD(wParam) == 1)
      entryState_ = 4;
    break;
  case WM_GETDLGCODE:
    // Without a parameter record, the box asks its dialog host for all keys when Return is
    // pressed, so the Return key reaches it and commits.
    if (!entryParam_)
    {
      LRESULT code = CallWindowProcA(own, entry, message, wParam, lParam);
      const auto* queried = reinterpret_cast<const MSG*>(lParam);
      if (queried && queried->message == WM_KEYDOWN && queried->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    break;
  default:
    break;
  }
  return CallWindowProcA(own, entry, message, wParam, lParam);
}

void IGraphicsWin::CloseTextEntry(bool takeText)
{
  if (!entryWindow_)
    return;
  HWND entry = H(entryWindow_);
  // Text goes to the control only on commit and only when there is no parameter record; at most
  // kEntryTextChars characters are read.
  if (takeText && entryControl_ && !entryParam_)
  {
    char text[kEntryTextChars + 1] = {};
    GetWindowTextA(entry, text, sizeof(text));
    entryControl_->AcceptEnteredText(text);
  }
  // Clear first: destroying the box moves the focus, whose messages must not find it.
  entryWindow_ = nullptr;
  entryControl_ = nullptr;
  entryParam_ = nullptr;
  entryState_ = 0;
  // The original procedure is put back before destruction so the box's final messages do not enter
  // HandleEntryMessage.
  if (entryDefaultProc_)
    SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entryDefaultProc_));
  entryDefaultProc_ = nullptr;
  DestroyWindow(entry);
  if (entryFont_)
    DeleteObject(static_cast<HFONT>(entryFont_));
  entryFont_ = nullptr;
}

// Answers WM_CTLCOLOREDIT: text and background come from the entry style, and the returned brush
// fills the rest of the box.
intptr_t IGraphicsWin::EntryColours(void* dc)
{
  HDC hdc = static_cast<HDC>(dc);
  SetBkColor(hdc, Rgb(entryStyle_.entryBackground));
  SetTextColor(hdc, Rgb(entryStyle_.entryForeground));
  SetBkMode(hdc, OPAQUE);
  // The stock brush paints in the device context's brush colour: the entry background.
  SetDCBrushColor(hdc, Rgb(entryStyle_.entryBackground));
  return reinterpret_cast<intptr_t>(GetStockObject(DC_BRUSH));
}

// ---- Colour dialog

namespace
{
// Set only for the length of the modal colour dialog, since the hook has no other way to receive
// the title.
const char* gColourTitle = nullptr;

UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
  // The colour dialog takes no title directly, so the hook sets it when the dialog starts.
  if (message == WM_INITDIALOG && gColourTitle)
    SetWindowTextA(dialog, gColourTitle);
  return 0;
}
} // namespace

bool IGraphicsWin::AskForColour(IArgbColor& colour, const char* title)
{
  if (!window_)
    return false;
  // The 16 custom colours are allocated once and kept between dialogs; the destructor frees them.
  if (!customColours_)
    customColours_ = new uint32_t[16]();
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = H(window_);
  cc.rgbResult = Rgb(colour);
  cc.lpCustColors = reinterpret_cast<COLORREF*>(customColours_);
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR | CC_ENABLEHOOK;
  cc.lpfnHook = ColourHook;
  gColourTitle = title;
  const BOOL accepted = ChooseColorA(&cc);
  gColourTitle = nullptr;
  // A cancelled dialog leaves the colour unchanged.
  if (!accepted)
    return false;
  // Only red, green and blue change; the alpha value is kept.
  colour.red = GetRValue(cc.rgbResult);
  colour.green = GetGValue(cc.rgbResult);
  colour.blue = GetBValue(cc.rgbResult);
  return true;
}
