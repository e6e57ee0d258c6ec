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
} // namespace winlayer
