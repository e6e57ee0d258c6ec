// The VST 2 editor opcodes over a plain effect with a graphics object whose window side is
// scripted: what a host sees when it asks for the editor's rectangle, opens and closes it.
#include "tests/TestProduct.h"
#include "Vst2Host.h"

#include "graphics/GraphicsTestSupport.h"
#include "vst2/IEffectVST.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qxtest::Dispatch;
using qxtest::HostCallback;

std::vector<std::string> gLog;

using gfxtest::WindowedGraphics;

class EditorEffect : public IEffectVST
{
public:
  EditorEffect() : IEffectVST(kTestProduct, &HostCallback) {}
  void OnEditorOpen() override { gLog.push_back("editor open"); }
  void OnEditorClose() override { gLog.push_back("editor close"); }
};

// The effect with a graphics object of the editor's size, its window closed.
struct WindowedEditor
{
  WindowedEditor()
  {
    gLog.clear();
    plug.AttachGraphics(graphics);
  }
  EditorEffect plug;
  WindowedGraphics* graphics = new WindowedGraphics(&plug, gLog, 580, 750); // the plug-in's once attached
  AEffect* e = plug.GetAEffect();
};

TEST(Vst2Editor, WithoutGraphicsThereIsNoEditor)
{
  EditorEffect plug;
  AEffect* e = plug.GetAEffect();
  ERect* rect = nullptr;
  EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
  EXPECT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(Dispatch(e, effEditOpen), 0);
  EXPECT_EQ(Dispatch(e, effEditClose), 0);
  EXPECT_TRUE(gLog.empty());
}

TEST(Vst2Editor, OpenAndCloseInTheHostsWindow)
{
  WindowedEditor editor;
  AEffect* e = editor.e;
  EXPECT_NE(e->flags & effFlagsHasEditor, 0);
  ERect* rect = nullptr;
  ASSERT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 580);
  EXPECT_EQ(rect->bottom - rect->top, 750);

  int parent = 0; // stands for the host's window
  EXPECT_EQ(Dispatch(e, effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(Dispatch(e, effEditIdle), 0);
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"open", "editor open", "editor close", "close"}));

  // A window that could not be made is no open editor.
  gLog.clear();
  editor.graphics->opens = false;
  EXPECT_EQ(Dispatch(e, effEditOpen, 0, 0, &parent), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"open"});
}

// The rectangle answers the device size at the scale that applies, also before the editor
// opens; the window opens at it. A change of size while open asks the host to fit its
// window (audioMasterSizeWindow, with the device size), and the rectangle follows.
TEST(Vst2Editor, TheRectangleIsTheDeviceSizeAndAChangeAsksTheHost)
{
  WindowedEditor editor;
  EditorEffect& plug = editor.plug;
  WindowedGraphics* graphics = editor.graphics;
  AEffect* e = editor.e;
  auto rectangle = [&] {
    ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    return rect ? std::to_string(rect->right - rect->left) + "x" + std::to_string(rect->bottom - rect->top) : "";
  };
  auto sizeRequests = [] {
    std::vector<std::string> out;
    for (const qxtest::HostCall& c : qxtest::Host().calls)
      if (c.opcode == audioMasterSizeWindow)
        out.push_back(std::to_string(c.index) + "x" + std::to_string(c.value));
    return out;
  };
  qxtest::Host().calls.clear();

  plug.ChooseEditorScale(200);
  EXPECT_EQ(rectangle(), "1160x1500");
  graphics->screenPercent = 150; // outranked by the choice
  EXPECT_EQ(rectangle(), "1160x1500");
  int parent = 0;
  ASSERT_EQ(Dispatch(e, effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(graphics->GetScale().percent, 200);
  EXPECT_TRUE(sizeRequests().empty());

  plug.ChooseEditorScale(150);
  EXPECT_EQ(sizeRequests(), std::vector<std::string>{"870x1125"});
  EXPECT_EQ(rectangle(), "870x1125");
  plug.ChooseEditorScale(150);
  EXPECT_EQ(sizeRequests().size(), 1u);
  EXPECT_EQ(Dispatch(e, effEditClose), 1);

  // Closed, a change only sets what the rectangle answers.
  plug.ChooseEditorScale(100);
  EXPECT_EQ(rectangle(), "580x750");
  EXPECT_EQ(sizeRequests().size(), 1u);
}
} // namespace
