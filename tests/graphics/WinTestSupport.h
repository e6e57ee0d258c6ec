// Shared pieces of the window-layer tests: a host window of the test's own that records
// the keys it receives, a window-layer object with a key catcher setter, and a control
// that logs the events routed to it.
#pragma once

#include "GraphicsTestSupport.h"

#include "graphics/win32/IGraphicsWin.h"
#include "tests/WinHostWindow.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText

#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gfxtest
{
using qxtest::HaveDisplay;
using qxtest::HostKeys;
using qxtest::HostWindow;

// The test program stands in for the plug-in module; set before any fixture builds its
// graphics object.
inline const bool kModuleHandleSet = (SetGraphicsModuleHandle(GetModuleHandleA(nullptr)), true);

class TestWin : public IGraphicsWin
{
public:
  explicit TestWin(IEffectBase* plug, int32_t width = 200, int32_t height = 100)
      : IGraphicsWin(plug, width, height, 25)
  {
  }
  void SetKeyCatcher(IControl* control)
  {
    delete keyCatcher_;
    keyCatcher_ = control;
  }
  HWND Window() { return static_cast<HWND>(GetWindow()); }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageA(Window(), message, wParam, lParam); }

  // When set, the pointer tracking that the window layer asks of the system comes here
  // instead: the test plays the system, whose answers follow the real pointer (which
  // other tests on the display move).
  std::function<void(uint32_t flags)> trackPointer;

protected:
  void TrackPointer(uint32_t flags) override
  {
    if (trackPointer)
      trackPointer(flags);
    else
      IGraphicsWin::TrackPointer(flags);
  }
};

// Logs "name:event[:detail]" for every routed event; takes keys when told to.
class EventControl : public IControl
{
public:
  EventControl(std::vector<std::string>& log, const char* name, IEffectBase* plug, const IRectangle& rect,
               int32_t paramIndex = -1, bool takesKeys = false)
      : IControl(plug, rect, paramIndex), log_(log), name_(name), takesKeys_(takesKeys)
  {
  }

  bool Draw(IGraphics*) override { return Note("draw"); }
  void OnMouseDown(int32_t, int32_t, const IMouseModifiers* m) override
  {
    Note(std::string("down") + (m->shift ? "+shift" : ""));
  }
  void OnMouseUp(int32_t, int32_t, const IMouseModifiers*) override { Note("up"); }
  void OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t dY, const IMouseModifiers* m) override
  {
    Note("drag:" + std::to_string(x) + "," + std::to_string(y) + "/" + std::to_string(dX) + "," +
         std::to_string(dY) + (m->shift ? "+shift" : ""));
  }
  void OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers* m) override
  {
    Note("dbl");
    IControl::OnMouseDblClick(x, y, m);
  }
  void OnMouseWheel(int32_t, int32_t, const IMouseModifiers*, int32_t steps) override
  {
    Note("wheel:" + std::to_string(steps));
  }
  bool OnKeyDown(int32_t, int32_t, int32_t key) override
  {
    Note("key:" + std::to_string(key));
    return takesKeys_;
  }
  void OnMouseOut() override { Note("out"); }
  void AcceptEnteredText(const char* text) override { Note(std::string("text:") + text); }

private:
  bool Note(const std::string& event)
  {
    log_.push_back(name_ + ":" + event);
    return true;
  }
  std::vector<std::string>& log_;
  std::string name_;
  bool takesKeys_;
};

// A control whose press runs the test's action (a menu, a dialog, a text entry).
class Opener : public EventControl
{
public:
  using EventControl::EventControl;
  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* m) override
  {
    EventControl::OnMouseDown(x, y, m);
    if (open)
      open();
  }
  std::function<void()> open;
};

// Runs an action from inside the loop of a menu or dialog that a press opened, every
// 50 ms while the object lives: a thread timer, which any modal loop dispatches.
class InsideModal
{
public:
  explicit InsideModal(std::function<void()> action)
  {
    Action() = std::move(action);
    timer_ = SetTimer(nullptr, 0, 50, Tick);
  }
  ~InsideModal()
  {
    KillTimer(nullptr, timer_);
    Action() = nullptr;
  }
  InsideModal(const InsideModal&) = delete;
  InsideModal& operator=(const InsideModal&) = delete;

private:
  static std::function<void()>& Action()
  {
    static std::function<void()> action;
    return action;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
  {
    if (Action())
      Action()();
  }
  UINT_PTR timer_ = 0;
};

// The first shown window of this thread's of the given class (other test programs on the
// same display may show theirs), or null.
inline HWND ThreadWindowOfClass(const char* className)
{
  struct Search
  {
    const char* className;
    HWND found;
    static BOOL CALLBACK Each(HWND window, LPARAM data)
    {
      auto* search = reinterpret_cast<Search*>(data);
      char name[16] = {};
      if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof(name)) &&
          std::string(name) == search->className)
      {
        search->found = window;
        return FALSE;
      }
      return TRUE;
    }
  } search = {className, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), Search::Each, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Closes the dialog or message box that this thread shows with the given command.
inline void CloseDialog(UINT_PTR command)
{
  if (HWND dialog = ThreadWindowOfClass("#32770"))
    PostMessageA(dialog, WM_COMMAND, command, 0);
}

// The tooltip window's current text for the editor's one tool.
inline std::string TipText(TestWin& g)
{
  char text[128] = {};
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  info.hwnd = g.Window();
  info.uId = reinterpret_cast<UINT_PTR>(g.Window());
  info.lpszText = text;
  SendMessageA(static_cast<HWND>(g.GetTooltipWindow()), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
  return text;
}

// The tooltip's timer asks which window is under the pointer; other tests on the same
// display move the pointer and their windows, so the editor's tooltip is made to hear the
// editor always.
inline void TipAlwaysOverEditor(HWND tip, HWND editor)
{
  struct Tip
  {
    static Tip& Of()
    {
      static Tip tip = {};
      return tip;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
      if (message == TTM_WINDOWFROMPOINT)
        return reinterpret_cast<LRESULT>(Of().editor);
      return CallWindowProcA(Of().proc, window, message, wParam, lParam);
    }
    HWND editor;
    WNDPROC proc;
  };
  if (!tip)
    return;
  Tip::Of() = {editor, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(tip, GWLP_WNDPROC))};
  SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Tip::Proc));
}

// Runs the thread's messages until done() holds, for at most the given time; answers
// whether it held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds)
{
  const DWORD end = GetTickCount() + milliseconds;
  for (;;)
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
    if (done())
      return true;
    if (static_cast<LONG>(end - GetTickCount()) <= 0)
      return false;
    Sleep(10);
  }
}

inline LPARAM Pos(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A wheel message at client position (x, y) of the window with the given delta.
inline void Wheel(TestWin& g, int x, int y, int delta)
{
  RECT r = {};
  GetWindowRect(g.Window(), &r);
  g.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))), Pos(r.left + x, r.top + y));
}
} // namespace gfxtest

// The window-layer tests name these pieces by the window layer's own name as well.
namespace wintest = gfxtest;
