// The tooltip in the window layer: resting on a control shows its tip after the delay,
// however the pointer got there, and a tip is never empty. Messages go to a real editor
// window in a shown host window; the system's part (the hover it sends once the pointer
// rests, if the editor's last request asked for one) is played by the test, since the
// real pointer is wherever other tests on the display put it. Without a display every
// test skips.
#include "tests/SkipPolicy.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfxtest;
using namespace wintest;

namespace
{
// Two controls with tips, "Drive" at (10, 10)-(40, 40) and "Tone" at (60, 10)-(90, 40),
// and one without at (110, 10)-(140, 40); the rest is background.
struct Rig
{
  Rig()
  {
    auto* drive = new EventControl(log, "drive", &plug, IRectangle(10, 10, 40, 40));
    drive->SetTooltip("Drive");
    auto* tone = new EventControl(log, "tone", &plug, IRectangle(60, 10, 90, 40));
    tone->SetTooltip("Tone");
    g.AttachControl(drive);
    g.AttachControl(tone);
    g.AttachControl(new EventControl(log, "plain", &plug, IRectangle(110, 10, 140, 40)));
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

// One step of the pointer: a move to (x, y), leaving the window, or a rest after which
// the named tip shows ("" : none shows).
struct Step
{
  enum Kind
  {
    kMove,
    kLeave,
    kRest,
  } kind;
  int x = 0, y = 0;
  const char* tip = "";
};

Step Move(int x, int y) { return {Step::kMove, x, y}; }
Step Leave() { return {Step::kLeave}; }
Step Rest(const char* tip) { return {Step::kRest, 0, 0, tip}; }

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
  const struct
  {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"arriving in one move", {Move(20, 20), Rest("Drive")}},
      {"moving on inside the control", {Move(15, 15), Move(20, 20), Move(30, 25), Rest("Drive")}},
      {"leaving the window and coming back", {Move(20, 20), Leave(), Move(22, 22), Rest("Drive")}},
      {"leaving for the background and coming back",
       {Move(20, 20), Move(50, 70), Move(25, 20), Move(26, 21), Rest("Drive")}},
      {"straight from a control whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(65, 20), Move(70, 25), Rest("Tone")}},
      {"back to the control whose tip showed, by another control",
       {Move(20, 20), Rest("Drive"), Move(70, 20), Move(20, 20), Move(21, 21), Rest("Drive")}},
      {"after a tip showed and the window was left",
       {Move(20, 20), Rest("Drive"), Leave(), Move(20, 25), Rest("Drive")}},
  };
  for (const auto& c : cases)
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
  const struct
  {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a control without a tip", {Move(120, 20), Rest("")}},
      {"the background", {Move(50, 70), Rest("")}},
      {"a control without a tip, straight from one whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(115, 20), Move(120, 25), Rest("")}},
      {"the background, straight from a control whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(50, 70), Move(55, 75), Rest("")}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Rig r;
    ASSERT_NE(r.tip, nullptr);
    Walk(r, c.steps);
    EXPECT_FALSE(r.emptyTipSeen);
    EXPECT_EQ(TipText(r.g), "");
  }
}
