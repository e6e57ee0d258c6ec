// The window layer on a real display: painting from the redraw timer and the tooltip.
// Without a display (no DISPLAY for Wine) every test skips itself.
#include "WinTestSupport.h"

#include <commctrl.h>

#include <gtest/gtest.h>


using namespace gfxtest;
using namespace wintest;

namespace
{
class OnDisplay : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      GTEST_SKIP() << "no display";
    SetGraphicsModuleHandle(GetModuleHandleA(nullptr));
    g.CreateDrawBitmaps();
  }

  void Pump()
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  std::vector<std::string> log;
  HostWindow host{true};
  TestPlug plug;
  TestWin g{&plug};
};

int Count(const std::vector<std::string>& log, const std::string& what)
{
  int n = 0;
  for (const auto& e : log)
    n += e == what;
  return n;
}

TEST_F(OnDisplay, TimerPaintsWhatIsDirtyAndTheFirstTickEverything)
{
  auto* a = new EventControl(log, "a", &plug, IRectangle(10, 10, 40, 40));
  auto* b = new EventControl(log, "b", &plug, IRectangle(120, 10, 160, 40));
  g.AttachControl(a);
  g.AttachControl(b);
  ASSERT_NE(g.OpenWindow(host.window), nullptr);
  Pump();
  // Drop whatever the system's own first paint did; the tick must repaint it all.
  ValidateRect(g.Window(), nullptr);
  a->SetDirty(false);
  b->SetDirty(false);
  log.clear();
  g.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(Count(log, "a:draw"), 1);
  EXPECT_EQ(Count(log, "b:draw"), 1);
  EXPECT_FALSE(a->IsDirty());
  EXPECT_FALSE(b->IsDirty());
  // Only b dirty: the union is b's rect, which does not reach a.
  log.clear();
  b->SetDirty(false);
  g.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b:draw"}));
  // Another timer id does nothing.
  log.clear();
  b->SetDirty(false);
  g.Send(WM_TIMER, 7, 0);
  EXPECT_TRUE(log.empty());
  RECT r;
  EXPECT_FALSE(GetUpdateRect(g.Window(), &r, FALSE));
  g.CloseWindow();
}

TEST_F(OnDisplay, PaintWithoutControlsLeavesNoUpdateRegion)
{
  ASSERT_NE(g.OpenWindow(host.window), nullptr);
  InvalidateRect(g.Window(), nullptr, FALSE);
  UpdateWindow(g.Window());
  RECT r;
  EXPECT_FALSE(GetUpdateRect(g.Window(), &r, FALSE));
  g.CloseWindow();
}

std::string TipText(TestWin& g)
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

TEST_F(OnDisplay, TooltipShowsTheControlsTextAndAPressHidesIt)
{
  auto* knob = new EventControl(log, "knob", &plug, IRectangle(10, 10, 40, 40));
  knob->SetTooltip("Drive");
  g.AttachControl(knob);
  g.AttachControl(new EventControl(log, "plain", &plug, IRectangle(60, 10, 90, 40)));
  g.HandleMouseOver(true);
  g.EnableTooltips(true);
  ASSERT_NE(g.OpenWindow(host.window), nullptr);
  ASSERT_NE(g.GetTooltipWindow(), nullptr);
  g.Send(WM_MOUSEMOVE, 0, Pos(20, 20));
  EXPECT_EQ(g.TooltipIndex(), 0);
  g.Send(WM_MOUSEHOVER, 0, Pos(20, 20));
  EXPECT_TRUE(g.TooltipShown());
  EXPECT_EQ(TipText(g), "Drive");
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
  g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
  EXPECT_FALSE(g.TooltipShown());
  EXPECT_EQ(TipText(g), "");
  // A control without a tooltip shows the empty text.
  g.Send(WM_MOUSEMOVE, 0, Pos(70, 20));
  EXPECT_EQ(g.TooltipIndex(), 1);
  g.Send(WM_MOUSEHOVER, 0, Pos(70, 20));
  EXPECT_EQ(TipText(g), "");
  g.CloseWindow();
  EXPECT_EQ(g.GetTooltipWindow(), nullptr);
}
} // namespace
