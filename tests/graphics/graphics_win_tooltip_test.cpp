// The tooltip in the window layer: resting on a control shows its tip after the delay,
// however the pointer got there, and a tip is never empty. Messages go to a real editor
// window in a shown host window; the system's part (the hover it sends once the pointer
// rests, if the editor's last request asked for one) is played by the test, since the
// real pointer is wherever other tests on the display put it. Without a display every
// test skips.
#include "tests/SkipPolicy.h"
#include "TooltipWalks.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfxtest;
using namespace wintest;
using namespace tipwalk;

namespace
{
// The walks' controls (TooltipWalks.h).
struct Rig
{
  Rig()
  {
    AttachWalkControls(g, [this](const char* name, const IRectangle& rect) {
      return new EventControl(log, name, &plug, rect);
    });
    g.HandleMouseOver(true);
    g.EnableTooltips(true);
    editor = static_cast<HWND>(g.OpenWindow(host.window));
    tip = static_cast<HWND>(g.GetTooltipWindow());
    TipAlwaysOverEditor(tip, editor);
    // A request replaces the one before it; a hover, once sent, is not asked for any more.
    g.trackPointer = [this](uint32_t flags) {
      if (flags & TME_CANCEL)
        hoverAsked = hoverAsked && !(flags & TME_HOVER);
      else
        hoverAsked = (flags & TME_HOVER) != 0;
    };
  }
  ~Rig() { g.CloseWindow(); }

  // The pointer moves to (x, y).
  void Move(int x, int y)
  {
    g.Send(WM_MOUSEMOVE, 0, Pos(x, y));
    at = Pos(x, y);
  }

  // The pointer leaves the editor's window.
  void Leave() { g.Send(WM_MOUSELEAVE, 0, 0); }

  // The pointer rests where it is: the hover comes if the editor asked for one, and the
  // tooltip's own timer shows the tip. Answers the text of the tip once it shows, or ""
  // when none shows within waitMs.
  std::string Rest(DWORD waitMs)
  {
    if (hoverAsked)
      g.Send(WM_MOUSEHOVER, 0, at);
    hoverAsked = false;
    bool visible = false;
    PumpUntil(
        [&] {
          visible = IsWindowVisible(tip) != FALSE;
          emptyTipSeen = emptyTipSeen || (visible && TipText(g).empty());
          return visible;
        },
        waitMs);
    return visible ? TipText(g) : "";
  }

  std::vector<std::string> log;
  HostWindow host{true};
  TestPlug plug;
  TestWin g{&plug, 200, 100};
  HWND editor = nullptr;
  HWND tip = nullptr;
  LPARAM at = 0;
  bool hoverAsked = false;
  bool emptyTipSeen = false;
};

class Tooltip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
  }
};

// Takes the steps; a rest waits for its tip to show, or a while for none to show.
void Walk(Rig& r, const std::vector<Step>& steps)
{
  for (const Step& s : steps)
  {
    if (s.kind == Step::kMove)
      r.Move(s.x, s.y);
    else if (s.kind == Step::kLeave)
      r.Leave();
    else
      EXPECT_EQ(r.Rest(*s.tip ? 3000 : 1500), s.tip) << "step " << (&s - steps.data());
  }
}
} // namespace

TEST_F(Tooltip, RestingOnAControlShowsItsTipHoweverThePointerArrived)
{
  for (const auto& c : WalksToATip())
  {
    SCOPED_TRACE(c.what);
    Rig r;
    ASSERT_NE(r.editor, nullptr);
    ASSERT_NE(r.tip, nullptr);
    Walk(r, c.steps);
    EXPECT_FALSE(r.emptyTipSeen);
  }
}

// Where there is no text to show (a control without a tip, the background) nothing shows,
// not even after a tip showed elsewhere: the tooltip never shows empty.
TEST_F(Tooltip, NoTipShowsWhereThereIsNoText)
{
  for (const auto& c : WalksToNoTip())
  {
    SCOPED_TRACE(c.what);
    Rig r;
    ASSERT_NE(r.tip, nullptr);
    Walk(r, c.steps);
    EXPECT_FALSE(r.emptyTipSeen);
    EXPECT_EQ(TipText(r.g), "");
  }
}
