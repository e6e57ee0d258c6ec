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
  gLog.clear();
  EditorEffect plug;
  auto* graphics = new WindowedGraphics(&plug, gLog, 580, 750);
  plug.AttachGraphics(graphics);
  AEffect* e = plug.GetAEffect();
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
  graphics->opens = false;
  EXPECT_EQ(Dispatch(e, effEditOpen, 0, 0, &parent), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"open"});
}
} // namespace
