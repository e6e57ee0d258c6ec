// A top-level window of the test program's own standing in for a host's window, and the
// keys it receives: shared by the window-layer tests and the module editor hosts.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qxtest
{
// Wine makes windows only with an X display to put them on.
inline bool HaveDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Keys the host's top-level window received, as "down:<vk>" or "up:<vk>".
inline std::vector<std::string>& HostKeys()
{
  static std::vector<std::string> keys;
  return keys;
}

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_KEYDOWN)
    HostKeys().push_back("down:" + std::to_string(wParam));
  if (message == WM_KEYUP)
    HostKeys().push_back("up:" + std::to_string(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

class HostWindow
{
public:
  explicit HostWindow(bool visible = false, int width = 400, int height = 300)
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QxTestHost";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "QxTestHost", "host", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 10, 10,
                             width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HostKeys().clear();
  }
  ~HostWindow()
  {
    if (window && IsWindow(window))
      DestroyWindow(window);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND window = nullptr;
};
} // namespace qxtest
