// Message routing of the window layer, through messages sent to a real editor window
// inside a hidden host window of the test's own. Wine creates no window without a
// display, so every test skips itself when there is none.
#include "tests/SkipPolicy.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

using namespace gfxtest;
using namespace wintest;

namespace
{
class WindowLayer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    SetGraphicsModuleHandle(GetModuleHandleA(nullptr));
  }
};

TEST_F(WindowLayer, ClassLivesWhileAnyEditorIsOpen)
{
  HostWindow host;
  TestPlug plug;
  TestWin a(&plug), b(&plug);
  WNDCLASSA info;
  ASSERT_NE(a.OpenWindow(host.window), nullptr);
  ASSERT_NE(b.OpenWindow(host.window), nullptr);
  EXPECT_EQ(IGraphicsWin::WindowCount(), 2);
  char title[32] = {};
  GetWindowTextA(a.Window(), title, sizeof(title));
  EXPECT_STREQ(title, "IEffect");
  EXPECT_EQ(GetParent(a.Window()), host.window);
  a.CloseWindow();
  EXPECT_FALSE(a.WindowIsOpen());
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "IEffectWndClass", &info));
  // The close message closes the editor like CloseWindow.
  b.Send(WM_CLOSE, 0, 0);
  EXPECT_FALSE(b.WindowIsOpen());
  EXPECT_EQ(IGraphicsWin::WindowCount(), 0);
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "IEffectWndClass", &info));
}

TEST_F(WindowLayer, HostDestroyingItsWindowClosesTheEditor)
{
  TestPlug plug;
  TestWin g(&plug);
  {
    HostWindow host;
    ASSERT_NE(g.OpenWindow(host.window), nullptr);
    EXPECT_EQ(IGraphicsWin::WindowCount(), 1);
  }
  // The editor window went with its parent: nothing dangles, and the count is right.
  EXPECT_FALSE(g.WindowIsOpen());
  EXPECT_EQ(IGraphicsWin::WindowCount(), 0);
  g.CloseWindow();
  EXPECT_EQ(IGraphicsWin::WindowCount(), 0);
  // It opens again in a new host window.
  HostWindow host2;
  EXPECT_NE(g.OpenWindow(host2.window), nullptr);
}

// An editor of 200 x 100 in a hidden host window, its controls logging into log.
class Routed : public WindowLayer
{
protected:
  bool Open() { return g.OpenWindow(host.window) != nullptr; }

  std::vector<std::string> log;
  HostWindow host;
  TestPlug plug;
  TestWin g{&plug};
};

TEST_F(Routed, ReopeningKeepsPositionAndMarksEveryControlDirty)
{
  auto* c = new EventControl(log, "c", &plug, IRectangle(10, 10, 30, 30));
  g.AttachControl(c);
  ASSERT_TRUE(Open());
  SetWindowPos(g.Window(), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  c->SetClean();
  ASSERT_FALSE(c->IsDirty());
  ASSERT_NE(g.OpenWindow(host.window), nullptr);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_EQ(IGraphicsWin::WindowCount(), 1);
  // Same place in the bordered host window, same size.
  RECT r = {};
  GetWindowRect(g.Window(), &r);
  POINT origin = {r.left, r.top};
  ScreenToClient(host.window, &origin);
  EXPECT_EQ(origin.x, 7);
  EXPECT_EQ(origin.y, 9);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  EXPECT_EQ(g.NControls(), 1);
}

TEST_F(Routed, WheelGoesToTheControlUnderThePointerOrTheCapture)
{
  g.AttachControl(new EventControl(log, "a", &plug, IRectangle(10, 10, 40, 40)));
  g.AttachControl(new EventControl(log, "b", &plug, IRectangle(100, 10, 140, 40)));
  ASSERT_TRUE(Open());
  Wheel(g, 20, 20, 60);
  Wheel(g, 110, 20, -240);
  Wheel(g, 190, 90, 120); // over nothing
  EXPECT_EQ(log, (std::vector<std::string>{"a:wheel:0", "b:wheel:-2"}));
  log.clear();
  // Button held on a: the wheel goes there wherever the pointer is.
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
  Wheel(g, 110, 20, 240);
  g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
  Wheel(g, 110, 20, 120);
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:wheel:2", "a:up", "b:wheel:1"}));
}

TEST_F(Routed, DragReportsMovementOfTheCapturedControl)
{
  g.AttachControl(new EventControl(log, "a", &plug, IRectangle(10, 10, 40, 40)));
  ASSERT_TRUE(Open());
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Pos(20, 20));
  const bool captured = GetCapture() == g.Window();
  g.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, Pos(25, 18));
  g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(25, 18)); // no movement: nothing
  g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(-3, 70)); // outside the window, negative x
  g.Send(WM_LBUTTONUP, 0, Pos(-3, 70));
  if (!captured)
  {
    // Without a display, capture may not be granted; then no drag is reported.
    EXPECT_EQ(log, (std::vector<std::string>{"a:down+shift", "a:up"}));
    QX_SKIP_UNLESS_REQUIRED("mouse capture unavailable");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"a:down+shift", "a:drag:25,18/5,-2+shift", "a:drag:-3,70/-28,52", "a:up"}));
}

TEST_F(Routed, DoubleClickResetsABoundControlAsAnEditOfItsOwn)
{
  plug.GetParam(2)->InitDouble("p", 5.0, 0.0, 10.0, 1.0);
  auto* knob = new EventControl(log, "knob", &plug, IRectangle(10, 10, 40, 40), 2);
  g.AttachControl(knob);
  ASSERT_TRUE(Open());
  g.UpdateParamControls(2, 5.0, false); // the editor's first value is the default
  knob->SetValue(0.9);
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
  g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
  g.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(20, 20));
  g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
  EXPECT_EQ(log, (std::vector<std::string>{"knob:down", "knob:up", "knob:dbl", "knob:up"}));
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  // The press's edit, then the reset's own: the double click opens no press edit.
  EXPECT_EQ(plug.begun, (std::vector<int>{2, 2}));
  EXPECT_EQ(plug.ended, (std::vector<int>{2, 2}));
  EXPECT_EQ(g.GetCapture(), -1);
}

TEST_F(Routed, KeysGoToControlsOrOnToTheHost)
{
  g.AttachBackground(new EventControl(log, "bg", &plug, IRectangle(0, 0, 200, 100), -1, true));
  ASSERT_TRUE(Open());
  // Over the background with no key catcher: a mapped key reaches the host, the
  // background is not asked.
  g.Send(WM_KEYDOWN, 'A', 0);
  g.Send(WM_KEYUP, 'A', 0);
  EXPECT_EQ(HostKeys(), (std::vector<std::string>{"down:65", "up:65"}));
  EXPECT_TRUE(log.empty());
  // A key catcher that takes the key keeps it from the host; the key-up still goes on.
  HostKeys().clear();
  g.SetKeyCatcher(new EventControl(log, "catcher", &plug, IRectangle(), -1, true));
  g.Send(WM_KEYDOWN, '7', 0);
  g.Send(WM_KEYUP, '7', 0);
  g.Send(WM_KEYDOWN, VK_F5, 0); // never routed to controls
  EXPECT_EQ(HostKeys(), (std::vector<std::string>{"up:55", "down:116"}));
  EXPECT_EQ(log, (std::vector<std::string>{"catcher:key:12"}));
  // A catcher that declines sends the key on as well.
  HostKeys().clear();
  log.clear();
  g.SetKeyCatcher(new EventControl(log, "catcher", &plug, IRectangle(), -1, false));
  g.Send(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"catcher:key:0"}));
  EXPECT_EQ(HostKeys(), (std::vector<std::string>{"down:32"}));
}

TEST_F(Routed, CapturedControlGetsTheKeys)
{
  g.AttachBackground(new EventControl(log, "bg", &plug, IRectangle(0, 0, 200, 100)));
  g.AttachControl(new EventControl(log, "knob", &plug, IRectangle(10, 10, 40, 40), -1, true));
  ASSERT_TRUE(Open());
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
  g.Send(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"knob:down", "knob:key:1"}));
  EXPECT_TRUE(HostKeys().empty());
  g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
}

TEST_F(Routed, MouseLeaveTellsEveryControl)
{
  g.AttachControl(new EventControl(log, "a", &plug, IRectangle(10, 10, 40, 40)));
  g.AttachControl(new EventControl(log, "b", &plug, IRectangle(50, 10, 90, 40)));
  g.HandleMouseOver(true);
  ASSERT_TRUE(Open());
  g.Send(WM_MOUSEMOVE, 0, Pos(60, 20));
  EXPECT_EQ(g.GetMouseOver(), 1);
  g.Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(g.GetMouseOver(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:out", "b:out"}));
}

TEST_F(WindowLayer, ResizeGrowsTheHostsChildWindowsOnlyOutsideVst3)
{
  // top (top-level) > frame (child) > editor: outside VST 3 the frame and, being a child
  // itself, the top window grow by the size difference too.
  for (int api : {1, 2, 3})
  {
    HostWindow top;
    HWND frame = CreateWindowExA(0, "QxTestHost", "frame", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, top.window,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    TestPlug plug(api);
    TestWin g(&plug);
    ASSERT_NE(g.OpenWindow(frame), nullptr);
    g.Resize(200, 100); // unchanged: nothing happens
    EXPECT_EQ(plug.resized, std::make_pair(0, 0));
    g.Resize(230, 140);
    EXPECT_EQ(plug.resized, std::make_pair(230, 140));
    const int grow = api == 2 ? 1 : 0;
    RECT editor = {}, f = {}, t = {};
    GetWindowRect(g.Window(), &editor);
    GetWindowRect(frame, &f);
    GetWindowRect(top.window, &t);
    EXPECT_EQ(editor.right - editor.left, 230) << api;
    EXPECT_EQ(editor.bottom - editor.top, 140) << api;
    EXPECT_EQ(f.right - f.left, 300 + 30 * grow) << api;
    EXPECT_EQ(f.bottom - f.top, 200 + 40 * grow) << api;
    EXPECT_EQ(t.right - t.left, 400 + 30 * grow) << api;
    EXPECT_EQ(t.bottom - t.top, 300 + 40 * grow) << api;
    g.CloseWindow();
  }
}
} // namespace
