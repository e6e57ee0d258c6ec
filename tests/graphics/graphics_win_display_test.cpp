// The window layer on a real display: painting from the redraw timer and the tooltip.
// Without a display (no DISPLAY for Wine) every test skips itself.
#include "tests/SkipPolicy.h"
#include "TextEntryCases.h"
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
      QX_SKIP_UNLESS_REQUIRED("no display");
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
class Entry : public OnDisplay
{
protected:
  void OpenEntry(const char* text, int length = 60)
  {
    control = new EventControl(log, "name", &plug, IRectangle(20, 10, 120, 30));
    control->SetTextEntryLength(length);
    g.AttachControl(control);
    ASSERT_NE(g.OpenWindow(host.window), nullptr);
    SetForegroundWindow(host.window);
    ITextStyle style;
    style.align = ITextStyle::kAlignLeft;
    g.CreateTextEntry(control, style, control->GetRect(), text, nullptr);
    ASSERT_NE(g.GetEntryWindow(), nullptr);
    entry = static_cast<HWND>(g.GetEntryWindow());
    log.clear();
  }
  void Tick() { g.Send(WM_TIMER, 2, 0); }

  EventControl* control = nullptr;
  HWND entry = nullptr;
};

TEST_F(Entry, BoxCoversTheControlAndEnterCommitsOnTheNextTick)
{
  OpenEntry("Init");
  EXPECT_EQ(GetDlgCtrlID(entry), 99);
  RECT r = {};
  GetWindowRect(entry, &r);
  EXPECT_EQ(r.right - r.left, 101);
  EXPECT_EQ(r.bottom - r.top, 21);
  EXPECT_EQ(GetFocus(), entry);
  EXPECT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::Editing);
  // A second entry while one is open is refused.
  g.CreateTextEntry(control, ITextStyle(), control->GetRect(), "other", nullptr);
  EXPECT_EQ(g.GetEntryWindow(), entry);
  SetWindowTextA(entry, "0123456789012345678901234567890123456789");
  SendMessageA(entry, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::CommitPending);
  EXPECT_TRUE(log.empty());
  Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"name:text:0123456789012345678901234567890"}));
  EXPECT_EQ(g.GetEntryWindow(), nullptr);
  EXPECT_FALSE(IsWindow(entry));
}

TEST_F(Entry, EscapeAndAClickWhileTypingCancel)
{
  OpenEntry("Init");
  SendMessageA(entry, WM_KEYDOWN, VK_ESCAPE, 0);
  Tick();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g.GetEntryWindow(), nullptr);

  control->SetTextEntryLength(60);
  ITextStyle style;
  g.CreateTextEntry(control, style, control->GetRect(), "Init", nullptr);
  ASSERT_NE(g.GetEntryWindow(), nullptr);
  ASSERT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::Editing);
  // The box has the focus: a press on the editor cancels and the timer waits.
  g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(150, 50));
  EXPECT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::CancelPending);
  Tick();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g.GetEntryWindow(), nullptr);
}

TEST_F(Entry, LosingTheFocusOrAClickAfterItCommits)
{
  OpenEntry("Kept");
  SetFocus(g.Window()); // the box loses the focus: commit requested
  EXPECT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::CommitPending);
  Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"name:text:Kept"}));
  log.clear();
  // The focus leaving by itself commits as well.
  g.CreateTextEntry(control, ITextStyle(), control->GetRect(), "Third", nullptr);
  ASSERT_NE(g.GetEntryWindow(), nullptr);
  SendMessageA(static_cast<HWND>(g.GetEntryWindow()), WM_KILLFOCUS, 0, 0);
  Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"name:text:Third"}));
  log.clear();
  g.CreateTextEntry(control, ITextStyle(), control->GetRect(), "Fourth", nullptr);
  SendMessageA(static_cast<HWND>(g.GetEntryWindow()), WM_SETFOCUS, 0, 0);
  g.Send(WM_RBUTTONDOWN, MK_RBUTTON, Pos(150, 50)); // a right press while typing cancels
  Tick();
  EXPECT_TRUE(log.empty());
}

TEST_F(Entry, ClosingTheEditorWithAnOpenEntryLeavesNothingBehind)
{
  OpenEntry("Open");
  g.CloseWindow();
  EXPECT_EQ(g.GetEntryWindow(), nullptr);
  EXPECT_FALSE(IsWindow(entry));
  EXPECT_TRUE(log.empty());
}

// The box's messages for a step of a shared entry session: typing as the keyboard's
// characters arrive, keys as they go down, a press on the editor away from the box.
void Play(TestWin& g, HWND entry, const entrycase::Step& step)
{
  switch (step.kind)
  {
  case entrycase::Step::kType:
    for (const char* c = step.text; *c; ++c)
      SendMessageA(entry, WM_CHAR, static_cast<unsigned char>(*c), 1);
    break;
  case entrycase::Step::kEnd:
    SendMessageA(entry, WM_KEYDOWN, VK_END, 1);
    break;
  case entrycase::Step::kEnter:
    SendMessageA(entry, WM_KEYDOWN, VK_RETURN, 1);
    break;
  case entrycase::Step::kEscape:
    SendMessageA(entry, WM_KEYDOWN, VK_ESCAPE, 1);
    break;
  case entrycase::Step::kPressOutside:
    g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(150, 50));
    g.Send(WM_LBUTTONUP, 0, Pos(150, 50));
    break;
  }
}

// The sessions the X11 layer's entry ends alike (TextEntryCases.h); here the control is
// handed its text on the tick after the session ends, never before.
TEST_F(Entry, SessionsEndAsOnEveryLayer)
{
  bool first = true;
  for (const auto& session : entrycase::Sessions())
  {
    SCOPED_TRACE(session.what);
    if (first)
      OpenEntry(entrycase::kEntryText, entrycase::kEntryLength);
    else
      g.CreateTextEntry(control, ITextStyle(), control->GetRect(), entrycase::kEntryText, nullptr);
    first = false;
    entry = static_cast<HWND>(g.GetEntryWindow());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(g.EntryState(), IGraphicsWin::TextEntryState::Editing);
    for (const auto& step : session.steps)
      Play(g, entry, step);
    EXPECT_TRUE(log.empty());
    Tick();
    EXPECT_EQ(g.GetEntryWindow(), nullptr);
    if (session.handed)
      EXPECT_EQ(log, std::vector<std::string>{std::string("name:text:") + session.handed});
    else
      EXPECT_TRUE(log.empty());
    log.clear();
  }
}
} // namespace
