// What the Windows test hosts need to show a module's editor: a visible host window, a
// message pump, mouse messages posted as a user's hand would make them, and a capture of
// the editor window (written to a PNG file with tests/EditorCapture.h).
#pragma once

#include "tests/EditorCapture.h"
#include "tests/SkipPolicy.h"
#include "tests/WinHostWindow.h"

#include <windows.h>

#include <string>
#include <vector>

namespace qxtest
{
// The host's window that the editor opens into, visible and large enough for an editor of
// the given size (the plug-in's at 1x by default).
class EditorHostWindow : public HostWindow
{
public:
  explicit EditorHostWindow(int editorWidth = 580, int editorHeight = 750)
      : HostWindow(true, editorWidth + 60, editorHeight + 70)
  {
  }
  HWND Get() const { return window; }
  // The editor's own child window, once the plug-in has opened it.
  HWND Editor() const { return FindWindowExA(window, nullptr, "IEffectWndClass", nullptr); }
};

// Runs the thread's messages (the editor's timer and paints among them) for a while.
inline void Pump(int milliseconds)
{
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  do
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

inline LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// A left-button drag from (x, y) by dy pixels, in small steps, as the mouse sends it.
inline void Drag(HWND editor, int x, int y, int dy)
{
  PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  Pump(30);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i)
  {
    PostMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + dy * i / steps));
    Pump(10);
  }
  PostMessageA(editor, WM_LBUTTONUP, 0, At(x, y + dy));
  Pump(30);
}

inline void Click(HWND editor, int x, int y)
{
  PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  PostMessageA(editor, WM_LBUTTONUP, 0, At(x, y));
  Pump(60);
}

// The editor window's pixels as the screen shows them (0x00RRGGBB, rows top-down).
inline std::vector<uint32_t> Capture(HWND editor, int& width, int& height)
{
  RECT r;
  GetClientRect(editor, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
  std::vector<uint32_t> pixels(static_cast<size_t>(width > 0 && height > 0 ? width * height : 0));
  if (pixels.empty())
    return pixels;
  HDC windowDc = GetDC(editor);
  HDC memory = CreateCompatibleDC(windowDc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* src = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = src[i] & 0x00FFFFFFu;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(editor, windowDc);
  return pixels;
}
} // namespace qxtest
