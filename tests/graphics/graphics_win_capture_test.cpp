// The pointer's capture in the window layer: however a press ends, the editor window gives
// the capture back, the control holding the press gets its release and the press's edit
// ends. A capture that outlives its press is a pointer grab that keeps the host's own
// widgets from the mouse. Messages are sent to a real editor window in a shown host
// window; without a display every test skips itself.
#include "tests/SkipPolicy.h"
#include "ModalCases.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace gfxtest;
using namespace wintest;

namespace
{
using Log = std::vector<std::string>;

// Records whether the host's parameter menu was asked for while the editor held the
// capture.
class MenuPlug : public TestPlug
{
public:
  explicit MenuPlug(int32_t api) : TestPlug(api) {}
  void ShowHostParamMenu(int index, int x, int y) override
  {
    TestPlug::ShowHostParamMenu(index, x, y);
    if (duringMenu)
      duringMenu();
  }
  std::function<void()> duringMenu;
};

// An editor of 200 x 100 in a shown host window: a knob bound to parameter 2 at
// (10, 10)-(40, 40) and an unbound button at (100, 10)-(140, 40).
struct Rig
{
  explicit Rig(int32_t api = 0) : plug(api)
  {
    knob = new Opener(log, "knob", &plug, IRectangle(10, 10, 40, 40), 2);
    g.AttachControl(knob);
    g.AttachControl(new EventControl(log, "button", &plug, IRectangle(100, 10, 140, 40)));
    editor = static_cast<HWND>(g.OpenWindow(host.window));
  }

  // The events without the paints.
  Log Events() const
  {
    Log out;
    for (const auto& e : log)
      if (e.find(":draw") == std::string::npos)
        out.push_back(e);
    return out;
  }

  // After a press ended: the capture is not the editor's, no press is held, every edit
  // begun has ended, and a move with the button down drags nothing.
  void ExpectReleased()
  {
    EXPECT_NE(GetCapture(), editor);
    EXPECT_EQ(g.GetCapture(), -1);
    EXPECT_FALSE(g.PressHeld());
    EXPECT_EQ(plug.ended, plug.begun);
    if (IsWindow(editor))
    {
      const Log before = Events();
      g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(30, 30));
      EXPECT_EQ(Events(), before);
    }
  }

  Log log;
  HostWindow host{true};
  MenuPlug plug;
  TestWin g{&plug};
  Opener* knob = nullptr;
  HWND editor = nullptr;
};

class Capture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
  }
};

TEST_F(Capture, EveryWayADragEndsGivesTheCaptureBack)
{
  struct Case
  {
    const char* name;
    std::function<void(Rig&)> end;
    Log expected;
  } cases[] = {
      {"release inside", [](Rig& r) { r.g.Send(WM_LBUTTONUP, 0, Pos(20, 20)); }, {"knob:down", "knob:up"}},
      {"release outside", [](Rig& r) { r.g.Send(WM_LBUTTONUP, 0, Pos(-30, 150)); }, {"knob:down", "knob:up"}},
      {"capture taken by another window",
       [](Rig& r) {
         SetCapture(r.host.window);
         EXPECT_EQ(GetCapture(), r.host.window);
         ReleaseCapture();
       },
       {"knob:down", "knob:up"}},
      {"capture dropped by someone else", [](Rig&) { ReleaseCapture(); }, {"knob:down", "knob:up"}},
      {"editor window hidden", [](Rig& r) { ShowWindow(r.editor, SW_HIDE); }, {"knob:down", "knob:up"}},
      {"host window hidden",
       [](Rig& r) {
         ShowWindow(r.host.window, SW_HIDE);
         r.g.Send(WM_TIMER, 2, 0);
       },
       {"knob:down", "knob:up"}},
      {"editor window destroyed", [](Rig& r) { DestroyWindow(r.editor); }, {"knob:down", "knob:up"}},
      {"editor closed", [](Rig& r) { r.g.CloseWindow(); }, {"knob:down", "knob:up"}},
      // The release went to another window: the next press ends the drag first.
      {"release lost",
       [](Rig& r) {
         r.g.Send(WM_RBUTTONDOWN, MK_RBUTTON, Pos(120, 20));
         EXPECT_EQ(GetCapture(), r.editor);
         r.g.Send(WM_RBUTTONUP, 0, Pos(120, 20));
       },
       {"knob:down", "knob:up", "button:down", "button:up"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Rig r;
    ASSERT_NE(r.editor, nullptr);
    r.g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
    ASSERT_EQ(GetCapture(), r.editor);
    ASSERT_TRUE(r.g.PressHeld());
    r.g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(22, 25));
    c.end(r);
    Log expected = c.expected;
    expected.insert(expected.begin() + 1, "knob:drag:22,25/2,5");
    EXPECT_EQ(r.Events(), expected);
    EXPECT_EQ(r.plug.begun, (std::vector<int>{2}));
    r.ExpectReleased();
  }
}

TEST_F(Capture, AnotherButtonDuringADragIsPassedBy)
{
  for (UINT down : {WM_RBUTTONDOWN, WM_MBUTTONDOWN})
  {
    SCOPED_TRACE(down);
    const WPARAM other = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
    Rig r;
    ASSERT_NE(r.editor, nullptr);
    r.g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
    r.g.Send(down, MK_LBUTTON | other, Pos(120, 20));
    r.g.Send(WM_MOUSEMOVE, MK_LBUTTON | other, Pos(25, 20));
    r.g.Send(down + 1, MK_LBUTTON, Pos(120, 20)); // its release
    EXPECT_EQ(GetCapture(), r.editor);
    EXPECT_TRUE(r.g.PressHeld());
    EXPECT_TRUE(r.plug.ended.empty());
    r.g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(25, 22));
    r.g.Send(WM_LBUTTONUP, 0, Pos(25, 22));
    EXPECT_EQ(r.Events(), (Log{"knob:down", "knob:drag:25,20/5,0", "knob:drag:25,22/0,2", "knob:up"}));
    r.ExpectReleased();
    // Pressed during the drag and released after it: that release is passed by too.
    r.g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
    r.g.Send(down, MK_LBUTTON | other, Pos(120, 20));
    r.g.Send(WM_LBUTTONUP, other, Pos(20, 20));
    r.g.Send(down + 1, 0, Pos(120, 20));
    EXPECT_EQ(r.Events(), (Log{"knob:down", "knob:drag:25,20/5,0", "knob:drag:25,22/0,2", "knob:up", "knob:down",
                               "knob:up"}));
    r.ExpectReleased();
  }
}

TEST_F(Capture, AMenuOrDialogOpenedByAPressRunsWithoutTheCapture)
{
  IMenu menu;
  menu.AddEntry(new IMenuEntry("one"));
  menu.AddEntry(new IMenuEntry("two"));
  struct Case
  {
    const char* name;
    int32_t api;
    UINT press;
    std::function<void(Rig&)> open;
    Log expected;
    std::vector<int> edits;
    UINT_PTR answer; // the command that closes a dialog
  };
  // The popups that a press opens on the X11 layer too, where they also end the press
  // (ModalCases.h), then the host's menu, which only this layer's hosts give.
  std::vector<Case> cases;
  for (const auto& shared : modalcase::SharedPopups())
  {
    Case c{shared.name, 0, WM_LBUTTONDOWN, nullptr, {"knob:down", "knob:up"}, {2}, IDOK};
    switch (shared.popup)
    {
    case modalcase::Popup::kMenu:
      c.open = [&](Rig& r) { r.g.PopupMenu(&menu, IRectangle(10, 10, 40, 40), nullptr); };
      break;
    case modalcase::Popup::kMessageBox:
      c.open = [](Rig& r) { r.g.ShowMessageBox("press", "qx capture test", MB_OK, nullptr); };
      break;
    case modalcase::Popup::kLinkQuestion:
      c.open = [](Rig& r) { r.g.OpenURL("https://example.invalid/", "qx capture test", "Open?", nullptr); };
      c.answer = IDNO;
      break;
    }
    cases.push_back(c);
  }
  // A right press on a bound control in VST 3 opens the host's menu, not the control's.
  cases.push_back({"host parameter menu", 1, WM_RBUTTONDOWN, nullptr, {}, {}, IDOK});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Rig r(c.api);
    ASSERT_NE(r.editor, nullptr);
    bool capturedInside = true, heldInside = true;
    int visits = 0;
    auto note = [&] {
      capturedInside = GetCapture() == r.editor;
      heldInside = r.g.PressHeld();
    };
    r.plug.duringMenu = note;
    if (c.open)
      r.knob->open = [&] { c.open(r); };
    {
      // Closes the menu or message box that the press opened, from inside its own loop,
      // after noting what held the capture then.
      InsideModal inside([&] {
        if (++visits == 1)
          note();
        EndMenu();
        CloseDialog(c.answer);
      });
      r.g.Send(c.press, c.press == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, Pos(20, 20));
    }
    EXPECT_FALSE(capturedInside);
    EXPECT_FALSE(heldInside);
    // The release came inside the modal loop: the press ended when its handler returned.
    EXPECT_EQ(r.Events(), c.expected);
    EXPECT_EQ(r.plug.begun, c.edits);
    r.ExpectReleased();
  }
}

TEST_F(Capture, ATextEntryOpenedByAPressStillGivesTheCaptureBackOnTheRelease)
{
  Rig r;
  ASSERT_NE(r.editor, nullptr);
  SetForegroundWindow(r.host.window);
  r.knob->open = [&] { r.g.CreateTextEntry(r.knob, ITextStyle(), r.knob->GetRect(), "name", nullptr); };
  r.g.Send(WM_RBUTTONDOWN, MK_RBUTTON, Pos(20, 20));
  ASSERT_NE(r.g.GetEntryWindow(), nullptr);
  ASSERT_EQ(r.g.EntryState(), IGraphicsWin::TextEntryState::Editing);
  r.g.Send(WM_RBUTTONUP, 0, Pos(20, 20));
  EXPECT_EQ(r.Events(), (Log{"knob:down", "knob:up"}));
  r.ExpectReleased();
  // The entry stays open for typing.
  EXPECT_NE(r.g.GetEntryWindow(), nullptr);
}
} // namespace
