// The editor's size menu on the plug-in's editor: a right press that no control takes
// opens it on the background, the size chosen becomes the instance's and the user's
// default for new instances, and nothing a preset or a state brings changes it.
#include "EditorTestSupport.h"
#include "SettingsFolder.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using qxtest::EditorPlug;
using qxtest::kLeft;
using qxtest::kRight;
using Size = std::pair<int, int>;

// A place on the background that no control covers, and the centre of a knob.
constexpr int32_t kBareX = 4, kBareY = 4;

void Press(IGraphics& gui, int32_t x, int32_t y, const IMouseModifiers& button)
{
  gui.OnMouseDown(x, y, &button);
  gui.OnMouseUp(x, y, &button);
}

IMenu* Choose(IMenu& menu, int32_t index)
{
  menu.chosenIndex = index;
  return &menu;
}

// The plug-in's editor open, with a settings folder of the test's own.
class EditorSize : public ::testing::Test
{
protected:
  qxtest::SettingsFolder folder;
  EditorPlug editor;
  gfxtest::TestGraphics& gui = *editor.gui;
};

TEST_F(EditorSize, ARightPressOnTheBackgroundOpensTheSizeMenu)
{
  gui.menuChoice = [](IMenu& menu) { return Choose(menu, 1); };
  Press(gui, kBareX, kBareY, kRight);
  ASSERT_EQ(gui.shown.size(), 1u);
  EXPECT_EQ(gui.shown[0], "Editor size: 100 %*|Editor size: 150 %|Editor size: 200 %");
  EXPECT_EQ(gui.popupRects[0].left, kBareX);
  EXPECT_EQ(gui.popupRects[0].top, kBareY);
  EXPECT_EQ(editor.plug->ChosenEditorScale(), 150);
  EXPECT_EQ(gui.GetScale().percent, 150);
  EXPECT_EQ(editor.plug->resized, Size(870, 1125));
  EXPECT_EQ(folder.Read(), "EditorScale=150\n");

  // Chosen again, the menu shows it checked; a menu left without a choice changes nothing.
  gui.menuChoice = nullptr;
  Press(gui, kBareX, kBareY, kRight);
  EXPECT_EQ(gui.shown.back(), "Editor size: 100 %|Editor size: 150 %*|Editor size: 200 %");
  EXPECT_EQ(editor.plug->ChosenEditorScale(), 150);

  // A new instance starts at the user's default, a choice of its own it has not made.
  EditorPlug next(qxtest::EditorImages(), false);
  EXPECT_EQ(next.plug->EditorScalePercent(), 150);
  EXPECT_EQ(next.plug->ChosenEditorScale(), 0);
}

// Presses that a control takes stay the control's; a left press on the background opens
// nothing.
TEST_F(EditorSize, OtherPressesOpenNoSizeMenu)
{
  gui.menuChoice = [](IMenu& menu) { return Choose(menu, 2); };
  Press(gui, kBareX, kBareY, kLeft);
  const std::vector<IControl*> knobs = editor.BoundTo(Halvaren::kParamOutputVolume);
  ASSERT_FALSE(knobs.empty());
  const IRectangle& r = knobs.front()->GetRect();
  Press(gui, (r.left + r.right) / 2, (r.top + r.bottom) / 2, kRight);
  for (const std::string& menu : gui.shown)
    EXPECT_EQ(menu.find("Editor size"), std::string::npos) << menu;
  EXPECT_EQ(editor.plug->ChosenEditorScale(), 0);
  EXPECT_EQ(gui.GetScale().percent, 100);
  EXPECT_EQ(folder.Read(), "");
}

TEST_F(EditorSize, PresetsAndStatesOfThePlugInKeepTheSize)
{
  Quarnix& plug = *editor.plug;
  StateChunk state;
  ASSERT_TRUE(plug.SerializeState(state));
  plug.ChooseEditorScale(200);
  ASSERT_TRUE(plug.RestorePreset(5));
  EXPECT_EQ(plug.UnserializeState(state, 0), state.Size());
  editor.Tick();
  EXPECT_EQ(plug.ChosenEditorScale(), 200);
  EXPECT_EQ(editor.gui->GetScale().percent, 200);
  // The editor stays whole at its new size: its back buffer is the device size.
  EXPECT_EQ(editor.gui->GetDrawBitmap()->GetWidth(), 1160);
  EXPECT_EQ(editor.gui->GetDrawBitmap()->GetHeight(), 1500);
}
} // namespace
