// What the files of the Windows window layer share: the system headers and a few small
// conversions. Only the window layer's own .cpp files include it.
#pragma once

#include "graphics/win32/IGraphicsWin.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText

#include <cstdint>

namespace winlayer
{
inline HWND H(void* window) { return static_cast<HWND>(window); }
inline HINSTANCE Module(void* module) { return static_cast<HINSTANCE>(module); }

inline IMouseModifiers ModifiersOf(WPARAM keys)
{
  IMouseModifiers mod;
  mod.left = (keys & MK_LBUTTON) != 0;
  mod.right = (keys & MK_RBUTTON) != 0;
  mod.shift = (keys & MK_SHIFT) != 0;
  mod.control = (keys & MK_CONTROL) != 0;
  mod.alt = GetKeyState(VK_MENU) < 0;
  return mod;
}

inline int32_t LowX(LPARAM lParam) { return static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF)); }
inline int32_t HighY(LPARAM lParam) { return static_cast<int16_t>(static_cast<uint16_t>((lParam >> 16) & 0xFFFF)); }

// The graphics object a window of the layer belongs to (its creation parameter).
inline IGraphicsWin* ObjectOf(HWND window)
{
  return reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

inline COLORREF Rgb(const IArgbColor& c)
{
  return RGB(static_cast<BYTE>(c.red), static_cast<BYTE>(c.green), static_cast<BYTE>(c.blue));
}

// The editor window's redraw timer.
constexpr UINT_PTR kRedrawTimer = 2;

// The messages of a DPI change (the build's Windows version predates them): a top-level
// window gets the first, a child window the other once its parent has had its own.
constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// The thread's DPI awareness for the scope's life, the earlier one back after it. The
// system reads the coordinates and sizes a call passes or returns in the calling thread's
// awareness, and a window's message handler runs in the window's own; so a call about the
// editor's window from outside its handler (the host's call that opens, resizes or
// rescales it) runs in the window's awareness, where its device pixels are the window's
// own. Where the system has no such awareness (before Windows 10), nothing happens.
class DpiAwarenessScope
{
public:
  // The awareness the editor's window is made in: aware of each monitor's DPI.
  static DpiAwarenessScope PerMonitor();
  // The awareness of the window (which may be the parent's, forced on it).
  static DpiAwarenessScope Of(HWND window);
  ~DpiAwarenessScope();
  DpiAwarenessScope(const DpiAwarenessScope&) = delete;
  DpiAwarenessScope& operator=(const DpiAwarenessScope&) = delete;

private:
  // Sets context, or fallback where the system refuses it.
  DpiAwarenessScope(HANDLE context, HANDLE fallback);
  HANDLE previous_ = nullptr;
};

// The DPI the system gives the window: its monitor's for a window aware of it, 96 for one
// that the system scales itself. Without a window, the primary monitor's. 0 when nothing
// can be read.
uint32_t WindowDpi(HWND window);
} // namespace winlayer
