// The Windows window layer: the editor window's class and lifetime, painting, folders and
// images. Message routing, menus and dialogs, and text entry have files of their own.
#include "graphics/win32/IGraphicsWinInternal.h"

#include "graphics/IControl.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/IEffectBase.h"
#include "core/TextIO.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

using namespace winlayer;

namespace
{
void* gModuleHandle = nullptr;
// Editor windows open in the process; the window class exists while this is above 0.
int32_t gWindowCount = 0;
// The redraw rate of the editor being opened, read by its window's creation message.
double gRedrawRate = 25.0;

const char kClassName[] = "IEffectWndClass";
constexpr DWORD kPathCapacity = 256;

LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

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

LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CREATE)
  {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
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

void ModuleFolder(HMODULE module, GrowString& path)
{
  char name[kPathCapacity] = {};
  const DWORD length = GetModuleFileNameA(module, name, kPathCapacity);
  IGraphicsWin::FolderOf(name, length, kPathCapacity, path);
}
} // namespace

void SetGraphicsModuleHandle(void* module) { gModuleHandle = module; }
void* GraphicsModuleHandle() { return gModuleHandle; }

IGraphicsWin::IGraphicsWin(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
    : IGraphics(plug, width, height, fps), moduleHandle_(gModuleHandle)
{
}

IGraphicsWin::~IGraphicsWin()
{
  // The plug-in is being destroyed: a press still held ends without a word to the
  // controls or the host.
  pressButton_ = 0;
  ResetMouse();
  openEditParam_ = -1;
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
  UnregisterIfUnused(moduleHandle_);
  delete[] customColours_;
  customColours_ = nullptr;
  mainWindowClass_.FreeStorage();
}

// ---- Pure helpers

int32_t IGraphicsWin::KeyCode(int32_t virtualKey)
{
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

int32_t IGraphicsWin::WheelSteps(uintptr_t wParam)
{
  const int32_t delta = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
  return delta / WHEEL_DELTA;
}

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
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(H(window_), &ps);
  PIX_DC source = drawBitmap_ ? drawBitmap_->GetDC() : nullptr;
  const IRectangle d = GetScale().ToDevice(rect);
  if (dc && source)
    BitBlt(dc, d.left, d.top, d.W(), d.H(), reinterpret_cast<HDC>(source), d.left, d.top, SRCCOPY);
  EndPaint(H(window_), &ps);
  return true;
}

bool IGraphicsWin::MeasureText(ITextStyle* style, const char* text, IRectangle* rect)
{
  return IGraphics::MeasureText(style, text, rect);
}

void IGraphicsWin::CreateDrawBitmaps() { IGraphics::CreateDrawBitmaps(); }

void IGraphicsWin::SetDrawScale(int32_t percent)
{
  if (DrawScale(percent).percent == GetScale().percent)
    return;
  HideTooltip();
  if (entryWindow_)
    CloseTextEntry(false);
  IGraphics::SetDrawScale(percent);
  if (!window_)
    return;
  FitWindow(false, 0, 0);
  RepaintAll();
  UpdateWindow(H(window_));
}

int32_t IGraphicsWin::ScreenScalePercent()
{
  const uint32_t dpi = WindowDpi(H(window_ ? window_ : parentWindow_));
  return static_cast<int32_t>((uint64_t(dpi) * 100 + USER_DEFAULT_SCREEN_DPI / 2) / USER_DEFAULT_SCREEN_DPI);
}

void IGraphicsWin::UpdateParamControls(int32_t paramIndex, double value, bool isNormalized)
{
  IGraphics::UpdateParamControls(paramIndex, value, isNormalized);
}

void IGraphicsWin::CancelTextEntry() { entryState_ = TextEntryState::CancelPending; }

// ---- Window lifetime

void* IGraphicsWin::OpenWindow(void* parent)
{
  parentWindow_ = parent;
  int x = 0, y = 0;
  const bool reopen = window_ != nullptr;
  if (reopen)
  {
    // Child positions are in the parent's client coordinates: measured from the
    // parent's outer rectangle, a parent with a border would push the editor further
    // in on every re-open. Measured in the window's own pixels, as the new one is placed.
    const DpiAwarenessScope own = DpiAwarenessScope::Of(H(window_));
    RECT rect = {};
    GetWindowRect(H(window_), &rect);
    POINT origin = {rect.left, rect.top};
    ScreenToClient(H(parent), &origin);
    x = origin.x;
    y = origin.y;
    CloseWindow();
  }
  AddWindowRef(moduleHandle_);
  gRedrawRate = fps_;
  HWND window = nullptr;
  {
    // The tooltip is a window of its own: it takes the same awareness.
    const DpiAwarenessScope aware = DpiAwarenessScope::PerMonitor();
    window = CreateWindowExA(0, kClassName, "IEffect", WS_CHILD | WS_VISIBLE, x, y, DeviceWidth(), DeviceHeight(),
                             H(parent), nullptr, Module(moduleHandle_), this);
    if (window)
    {
      window_ = window;
      if (tooltips_)
        SetUpTooltips();
    }
  }
  if (!window)
  {
    ReleaseWindowRef();
    UnregisterIfUnused(moduleHandle_);
    return nullptr;
  }
  // A host whose window is not per-monitor aware forces its own awareness on the editor's
  // window, which then reads the size and place given in the awareness it was made in
  // differently: they are given again in its own.
  FitWindow(reopen, x, y);
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    controls_.Get(i)->SetDirty(false);
  return window_;
}

void IGraphicsWin::FitWindow(bool move, int32_t x, int32_t y)
{
  const DpiAwarenessScope own = DpiAwarenessScope::Of(H(window_));
  SetWindowPos(H(window_), nullptr, x, y, DeviceWidth(), DeviceHeight(),
               (move ? 0 : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
}

void IGraphicsWin::SetUpTooltips()
{
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, H(window_), nullptr, Module(moduleHandle_),
                             nullptr);
  if (!tip)
  {
    tooltips_ = false;
    return;
  }
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TOOLINFOA info = {};
  // The first version of the record: accepted by every common-controls version.
  info.cbSize = TTTOOLINFOA_V1_SIZE;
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

void IGraphicsWin::ForgetTooltip()
{
  tooltipWindow_ = nullptr;
  tooltipTurn_.Forget();
}

void IGraphicsWin::CloseWindow()
{
  if (!window_)
    return;
  if (tooltipWindow_)
    DestroyWindow(H(tooltipWindow_));
  ForgetTooltip();
  // The bookkeeping happens in WindowDestroyed, which also runs when the host destroys
  // its own window and ours with it.
  DestroyWindow(H(window_));
  UnregisterIfUnused(moduleHandle_);
}

void IGraphicsWin::WindowDestroyed()
{
  EndDrag();
  SetWindowLongPtrA(H(window_), GWLP_USERDATA, 0);
  window_ = nullptr;
  // Owned by the editor window, the tooltip window and the entry box go with it.
  ForgetTooltip();
  entryWindow_ = nullptr;
  entryControl_ = nullptr;
  entryParam_ = nullptr;
  entryDefaultProc_ = nullptr;
  entryState_ = TextEntryState::Idle;
  if (entryFont_)
    DeleteObject(static_cast<HFONT>(entryFont_));
  entryFont_ = nullptr;
  ReleaseWindowRef();
}

void IGraphicsWin::Resize(int32_t width, int32_t height)
{
  if (width == width_ && height == height_)
    return;
  const int32_t deviceW = DeviceWidth(), deviceH = DeviceHeight();
  IGraphics::Resize(width, height);
  if (!window_)
    return;
  const int32_t dw = DeviceWidth() - deviceW, dh = DeviceHeight() - deviceH;
  const DpiAwarenessScope own = DpiAwarenessScope::Of(H(window_));
  ResizeWindowBy(window_, dw, dh);
  const int32_t api = plug_ ? plug_->GetApiCode() : 0;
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
  RECT all = {0, 0, DeviceWidth(), DeviceHeight()};
  InvalidateRect(H(window_), &all, FALSE);
}

void IGraphicsWin::ResizeWindowBy(void* window, int32_t dw, int32_t dh)
{
  RECT rect = {};
  GetWindowRect(H(window), &rect);
  SetWindowPos(H(window), nullptr, 0, 0, rect.right - rect.left + dw, rect.bottom - rect.top + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Cursor

void IGraphicsWin::HideMouseCursor()
{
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
  SetCursorPos(savedCursorX_, savedCursorY_);
  ShowCursor(TRUE);
  cursorHidden_ = false;
}

// ---- Folders

void IGraphicsWin::GetHostPath(GrowString& path) { ModuleFolder(nullptr, path); }

void IGraphicsWin::GetPluginPath(GrowString& path) { ModuleFolder(static_cast<HMODULE>(moduleHandle_), path); }

void IGraphicsWin::GetDesktopPath(GrowString& path)
{
  char folder[MAX_PATH] = {};
  path.Set(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_DESKTOP, FALSE) ? folder : "");
}

void IGraphicsWin::GetAppDataPath(GrowString& path, bool common)
{
  char folder[MAX_PATH] = {};
  const int csidl = common ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA;
  path.Set(SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder)) ? folder : "");
}

void IGraphicsWin::GetUserAppDataPath(GrowString& path) { GetAppDataPath(path, false); }

// ---- Images

PIX_IBitmap* IGraphicsWin::LoadPlatformBitmap(int32_t resourceId, const char* name)
{
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || _stricmp(dot + 1, "png") != 0)
    return nullptr;
  HMODULE module = static_cast<HMODULE>(moduleHandle_);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId & 0xFFFF), "PNG");
  if (!found)
    return nullptr;
  const DWORD size = SizeofResource(module, found);
  if (size <= 7 || size > 0x7FFFFFFF)
    return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data)
    return nullptr;
  return PIX_LoadPNGFromMemory(data, static_cast<int32_t>(size));
}
