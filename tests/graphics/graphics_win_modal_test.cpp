// Menus, dialogs and the tooltip in the window layer: a press that opens a menu or a dialog
// takes any tooltip away first and no tooltip shows while it runs, and whatever a closed
// menu, dialog or tooltip covered is repainted. Embedding hosts (a Linux host running the
// editor under Wine) cannot be relied on to tell the editor what was covered. Messages go
// to a real editor window in a shown host window; without a display every test skips.
#include "tests/SkipPolicy.h"
#include "MenuWalks.h"
#include "ModalCases.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace gfxtest;
using namespace wintest;

namespace
{
constexpr int kWidth = 200, kHeight = 100;

// An editor with tooltips: a drop-down at (10, 10)-(40, 40) whose press runs the test's
// action, and a plain control at (100, 10)-(140, 40).
struct Rig
{
  Rig()
  {
    dropDown = new Opener(log, "dropdown", &plug, IRectangle(10, 10, 40, 40));
    dropDown->SetTooltip("Drop-Down Selection");
    g.AttachControl(dropDown);
    g.AttachControl(new EventControl(log, "plain", &plug, IRectangle(100, 10, 140, 40)));
    g.HandleMouseOver(true);
    g.EnableTooltips(true);
    editor = static_cast<HWND>(g.OpenWindow(host.window));
    tip = static_cast<HWND>(g.GetTooltipWindow());
    TipAlwaysOverEditor(tip, editor);
  }

  // The pointer rests on the drop-down: the hover gives the tooltip its text and the
  // tooltip's own timer shows it a moment later.
  void RestOnDropDown()
  {
    g.Send(WM_MOUSEMOVE, 0, Pos(20, 20));
    g.Send(WM_MOUSEHOVER, 0, Pos(20, 20));
    PumpUntil([this] { return IsWindowVisible(tip) != FALSE; }, 3000);
  }

  // Whether the update region is the whole editor.
  bool WholeEditorInvalid() const
  {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN all = CreateRectRgn(0, 0, kWidth, kHeight);
    const bool whole = GetUpdateRgn(editor, update, FALSE) != ERROR && EqualRgn(update, all);
    DeleteObject(update);
    DeleteObject(all);
    return whole;
  }

  std::vector<std::string> log;
  HostWindow host{true};
  TestPlug plug;
  TestWin g{&plug, kWidth, kHeight};
  Opener* dropDown = nullptr;
  HWND editor = nullptr;
  HWND tip = nullptr;
};

class Modal : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
  }
};

TEST_F(Modal, APressOpeningAMenuOrDialogHidesTheTooltipAndRepaintsTheEditorAfter)
{
  IMenu menu;
  menu.AddEntry(new IMenuEntry("Linear"));
  menu.AddEntry(new IMenuEntry("Soft"));
  GrowString file, folder;
  IArgbColor colour(255, 10, 20, 30);
  struct Case
  {
    const char* name;
    std::function<void(Rig&)> open;
    std::function<void()> close;
  };
  // The popups that hold the X11 layer's editor too (ModalCases.h), then the system's
  // dialogs that only this layer has.
  std::vector<Case> cases;
  for (const auto& shared : modalcase::SharedPopups())
  {
    switch (shared.popup)
    {
    case modalcase::Popup::kMenu:
      cases.push_back(
          {shared.name, [&](Rig& r) { r.g.PopupMenu(&menu, r.dropDown->GetRect(), nullptr); }, [] { EndMenu(); }});
      break;
    case modalcase::Popup::kMessageBox:
      cases.push_back({shared.name, [](Rig& r) { r.g.ShowMessageBox("text", "qx modal test", MB_OK, nullptr); },
                       [] { CloseDialog(IDOK); }});
      break;
    case modalcase::Popup::kLinkQuestion:
      cases.push_back(
          {shared.name,
           [](Rig& r) { r.g.OpenURL("https://example.invalid/", "qx modal test", "Open?", nullptr); },
           [] { CloseDialog(IDNO); }});
      break;
    }
  }
  cases.push_back(
      {"file dialog", [&](Rig& r) { r.g.AskForFile(file.Get(), 0, folder.Get(), "qxp", nullptr); },
       [] { CloseDialog(IDCANCEL); }});
  cases.push_back({"colour dialog", [&](Rig& r) { r.g.AskForColour(colour, "qx modal test"); },
                   [] { CloseDialog(IDCANCEL); }});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Rig r;
    ASSERT_NE(r.editor, nullptr);
    ASSERT_NE(r.tip, nullptr);
    r.RestOnDropDown();
    ASSERT_TRUE(r.g.TooltipShown());
    ASSERT_TRUE(IsWindowVisible(r.tip));
    bool shownAtOpen = true, shownLater = false;
    std::string textAfterHover = "?";
    int visits = 0;
    r.dropDown->open = [&] { c.open(r); };
    {
      InsideModal inside([&] {
        ++visits;
        if (visits == 1)
        {
          shownAtOpen = IsWindowVisible(r.tip);
          // A hover asked for before the press arrives in the loop; the tooltip's own
          // timer runs on: neither may bring the tooltip back over the menu or dialog.
          r.g.Send(WM_MOUSEHOVER, 0, Pos(20, 20));
          textAfterHover = TipText(r.g);
        }
        else
          shownLater = shownLater || IsWindowVisible(r.tip) || r.g.TooltipShown();
        if (visits < 20)
          return;
        // Whatever the editor painted while it ran, all of it must be painted again.
        ValidateRect(r.editor, nullptr);
        c.close();
      });
      r.g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(20, 20));
    }
    EXPECT_GE(visits, 20);
    EXPECT_FALSE(shownAtOpen);
    EXPECT_FALSE(shownLater);
    EXPECT_EQ(textAfterHover, "");
    EXPECT_TRUE(r.WholeEditorInvalid());
    // Once it has closed, the tooltip shows again.
    r.g.Send(WM_LBUTTONUP, 0, Pos(20, 20));
    r.g.Send(WM_MOUSEMOVE, 0, Pos(120, 20));
    r.RestOnDropDown();
    EXPECT_TRUE(r.g.TooltipShown());
    EXPECT_EQ(TipText(r.g), "Drop-Down Selection");
    EXPECT_TRUE(IsWindowVisible(r.tip));
    r.g.CloseWindow();
  }
}

TEST_F(Modal, AClosedTooltipHasTheEditorRepainted)
{
  struct Case
  {
    const char* name;
    std::function<void(Rig&)> hide;
  } cases[] = {
      {"a press", [](Rig& r) { r.g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(120, 20)); }},
      {"moving to another control", [](Rig& r) { r.g.Send(WM_MOUSEMOVE, 0, Pos(120, 20)); }},
      {"the tooltip popped", [](Rig& r) { SendMessageA(r.tip, TTM_POP, 0, 0); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Rig r;
    ASSERT_NE(r.tip, nullptr);
    r.RestOnDropDown();
    ASSERT_TRUE(IsWindowVisible(r.tip));
    ValidateRect(r.editor, nullptr);
    c.hide(r);
    EXPECT_FALSE(IsWindowVisible(r.tip));
    EXPECT_TRUE(r.WholeEditorInvalid());
    r.g.Send(WM_LBUTTONUP, 0, Pos(120, 20));
  }
}

// The system's key messages for a shared walk's key, as the keyboard would post them.
void PostKey(HWND window, menuwalk::Key key)
{
  static const UINT kVirtualKeys[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_RETURN, VK_ESCAPE};
  const UINT vk = kVirtualKeys[int(key)];
  const LPARAM scan = LPARAM(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(window, WM_KEYDOWN, vk, scan | 1);
  PostMessageA(window, WM_KEYUP, vk, scan | 1 | (LPARAM(3) << 30));
}

// The menu answers its keys as the X11 layer's drawn menu does (MenuWalks.h): they are
// posted from inside the menu's own loop, which takes the thread's keys while it runs.
TEST_F(Modal, MenusAnswerTheKeys)
{
  for (const auto& walk : menuwalk::KeyWalks())
  {
    SCOPED_TRACE(walk.what);
    Rig r;
    ASSERT_NE(r.editor, nullptr);
    menuwalk::WalkMenu menu;
    int visits = 0;
    bool forced = false;
    IMenu* chosen = nullptr;
    {
      InsideModal inside([&] {
        if (++visits == 1)
          for (menuwalk::Key key : walk.keys)
            PostKey(r.editor, key);
        else if (visits == 100)
        {
          // A guard against a menu that never heard its keys.
          forced = true;
          EndMenu();
        }
      });
      // The modal loop answers before the call returns.
      bool answered = false;
      r.g.PopupMenu(&menu.top, IRectangle(10, 10, 40, 40), [&](IMenu* m) {
        answered = true;
        chosen = m;
      });
      EXPECT_TRUE(answered);
    }
    EXPECT_GE(visits, 1) << "the menu ran its loop";
    EXPECT_FALSE(forced) << "the keys ended the menu";
    IMenu* const levels[] = {&menu.top, &menu.sub};
    if (walk.chosenLevel < 0)
      EXPECT_EQ(chosen, nullptr);
    else
    {
      EXPECT_EQ(chosen, levels[walk.chosenLevel]);
      EXPECT_EQ(chosen ? chosen->chosenIndex : -2, walk.chosenIndex);
    }
    r.g.CloseWindow();
  }
}
} // namespace
