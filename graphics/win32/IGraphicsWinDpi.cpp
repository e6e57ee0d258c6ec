// The Windows window layer: the DPI of the screen and the editor window's DPI awareness.
// The calls come from user32 and shcore at run time: older Windows and Wine lack some.
#include "graphics/win32/IGraphicsWinInternal.h"

using namespace winlayer;

namespace
{
using SetThreadAwarenessProc = HANDLE(WINAPI*)(HANDLE);
using WindowAwarenessProc = HANDLE(WINAPI*)(HWND);
using DpiForWindowProc = UINT(WINAPI*)(HWND);
using DpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// The awareness contexts by their fixed values (the system's headers of the build's
// Windows version have no names for them).
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3));
// GetDpiForMonitor's kind of DPI: the one the user's scale setting makes.
constexpr int kEffectiveDpi = 0;

template <typename Proc>
Proc Find(HMODULE module, const char* name)
{
  // The system's procedures are of many types; GetProcAddress returns one for all.
  return module ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct DpiCalls
{
  SetThreadAwarenessProc setThreadAwareness;
  WindowAwarenessProc windowAwareness;
  DpiForWindowProc dpiForWindow;
  DpiForMonitorProc dpiForMonitor;
};

const DpiCalls& Calls()
{
  static const DpiCalls calls = [] {
    HMODULE user = GetModuleHandleA("user32.dll");
    // Loaded once and kept for the process's life, as the system's own libraries are.
    HMODULE shcore = LoadLibraryA("shcore.dll");
    return DpiCalls{Find<SetThreadAwarenessProc>(user, "SetThreadDpiAwarenessContext"),
                    Find<WindowAwarenessProc>(user, "GetWindowDpiAwarenessContext"),
                    Find<DpiForWindowProc>(user, "GetDpiForWindow"),
                    Find<DpiForMonitorProc>(shcore, "GetDpiForMonitor")};
  }();
  return calls;
}
} // namespace

DpiAwarenessScope::DpiAwarenessScope(HANDLE context, HANDLE fallback)
{
  SetThreadAwarenessProc set = Calls().setThreadAwareness;
  if (set && context)
    previous_ = set(context);
  if (set && fallback && !previous_)
    previous_ = set(fallback);
}

DpiAwarenessScope DpiAwarenessScope::PerMonitor()
{
  // Windows 10 before 1703 and Wine know only the first per-monitor awareness: it serves
  // where the second is refused.
  return DpiAwarenessScope(kPerMonitorAwareV2, kPerMonitorAware);
}

DpiAwarenessScope DpiAwarenessScope::Of(HWND window)
{
  return DpiAwarenessScope(window && Calls().windowAwareness ? Calls().windowAwareness(window) : nullptr, nullptr);
}

DpiAwarenessScope::~DpiAwarenessScope()
{
  if (previous_)
    Calls().setThreadAwareness(previous_);
}

uint32_t winlayer::WindowDpi(HWND window)
{
  const DpiCalls& calls = Calls();
  if (window && !IsWindow(window))
    window = nullptr;
  if (window && calls.dpiForWindow)
    if (const UINT dpi = calls.dpiForWindow(window))
      return dpi;
  // A monitor's DPI and the screen's are given as the calling thread's awareness sees
  // them: an unaware thread is told 96 wherever it is.
  const DpiAwarenessScope aware = window ? DpiAwarenessScope::Of(window) : DpiAwarenessScope::PerMonitor();
  HMONITOR monitor =
      window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  if (monitor && calls.dpiForMonitor && SUCCEEDED(calls.dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && x > 0)
    return x;
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? uint32_t(dpi) : 0;
}
