// The VST 3 editor view over the test plug-in, with a graphics object whose window side
// is scripted: what a host sees when it creates, attaches, sizes and removes the view.
#include "TestEffect.h"
#include "graphics/GraphicsTestSupport.h"
#include "vst3/HostDoubles.h"
#include "vst3/IEffectVST3View.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
std::vector<std::string> gLog;

using gfxtest::WindowedGraphics;

class ViewedEffect : public TestEffect
{
public:
  void OnEditorOpen() override { gLog.push_back("editor open"); }
  void OnEditorClose() override { gLog.push_back("editor close"); }
  void OnEditorResized() override { gLog.push_back("resized"); }
};

class Frame : public IPlugFrame
{
public:
  // Logs the size asked for and the view's size then, which a host compares with it.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override
  {
    ViewRect before;
    view->getSize(&before);
    gLog.push_back("resize " + std::to_string(rect->getWidth()) + "x" + std::to_string(rect->getHeight()) + " from " +
                   std::to_string(before.getWidth()) + "x" + std::to_string(before.getHeight()));
    lastView = view;
    return kResultOk;
  }
  QX_STACK_UNKNOWN(IPlugFrame)
  IPlugView* lastView = nullptr;
};

class Menu : public IContextMenu
{
public:
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    gLog.push_back("popup " + std::to_string(x) + "," + std::to_string(y));
    return kResultOk;
  }
  uint32 PLUGIN_API release() override
  {
    gLog.push_back("menu released");
    return 0;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
};

class MenuHandler : public IComponentHandler, public IComponentHandler3
{
public:
  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const ParamID* id) override
  {
    gLog.push_back("menu for " + std::to_string(id ? *id : -1));
    menuView = view;
    return &menu;
  }
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    QUERY_INTERFACE(queried, obj, FUnknown::iid, IComponentHandler)
    QUERY_INTERFACE(queried, obj, IComponentHandler::iid, IComponentHandler)
    QUERY_INTERFACE(queried, obj, IComponentHandler3::iid, IComponentHandler3)
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  Menu menu;
  IPlugView* menuView = nullptr;
};

class Vst3View : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gLog.clear();
    effect = new ViewedEffect();
    graphics = new WindowedGraphics(effect, gLog, 580, 750);
    effect->AttachGraphics(graphics); // the plug-in owns it from here
  }
  void TearDown() override { effect->release(); }

  IPlugView* Create() { return effect->createView(ViewType::kEditor); }

  ViewedEffect* effect = nullptr;
  WindowedGraphics* graphics = nullptr;
  int parent = 0; // stands for the host's window
};

TEST_F(Vst3View, OnlyTheEditorNameMakesAView)
{
  EXPECT_EQ(effect->createView("Editor"), nullptr);
  EXPECT_EQ(effect->createView(nullptr), nullptr);
  IPlugView* view = Create();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(effect->Views().size(), 1u);
  ViewRect size;
  EXPECT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  EXPECT_EQ(size.right, 580);
  EXPECT_EQ(size.bottom, 750);
  EXPECT_EQ(view->canResize(), kResultFalse);
  view->release();
}

TEST_F(Vst3View, PlatformTypes)
{
  IPlugView* view = Create();
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
  view->release();
}

TEST_F(Vst3View, AttachOpensTheWindowAndRemoveClosesIt)
{
  IPlugView* view = Create();
  for (int round = 0; round < 2; ++round) // a view may be attached and removed again
  {
    gLog.clear();
    EXPECT_EQ(view->attached(&parent, kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(gLog, (std::vector<std::string>{"open", "editor open", "editor close", "close"}));
  }
  view->release();
}

// A window that could not be made, or a window of a kind the editor cannot live in, is
// no open editor: the host hears so and the plug-in is not told otherwise.
TEST_F(Vst3View, NoWindowNoOpenEditor)
{
  IPlugView* view = Create();
  graphics->opens = false;
  EXPECT_EQ(view->attached(&parent, kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(gLog, std::vector<std::string>{"open"});
  gLog.clear();
  graphics->opens = true;
  EXPECT_EQ(view->attached(&parent, kPlatformTypeHIView), kResultFalse);
  EXPECT_TRUE(gLog.empty());
  view->release();
}

TEST_F(Vst3View, ResizeGoesThroughTheHostFrameAndIsAnsweredOnce)
{
  IPlugView* view = Create();
  Frame frame;
  effect->ResizeEditor(600, 700); // no frame yet: nothing happens
  EXPECT_TRUE(gLog.empty());
  view->setFrame(&frame);
  effect->ResizeEditor(600, 700);
  EXPECT_EQ(frame.lastView, view);
  ViewRect r(0, 0, 600, 700);
  EXPECT_EQ(view->onSize(&r), kResultOk);
  EXPECT_EQ(view->onSize(&r), kResultOk); // not asked for: no second notice
  EXPECT_EQ(view->onSize(nullptr), kResultOk);
  EXPECT_EQ(gLog, (std::vector<std::string>{"resize 600x700 from 580x750", "resized"}));
  view->setFrame(nullptr);
  view->release();
}

TEST_F(Vst3View, HostParameterMenuForTheFirstView)
{
  MenuHandler handler;
  effect->ShowHostParamMenu(3, 10, 20); // no handler, no view: nothing
  ASSERT_EQ(effect->setComponentHandler(&handler), kResultTrue);
  effect->ShowHostParamMenu(3, 10, 20); // no view: nothing
  EXPECT_TRUE(gLog.empty());
  IPlugView* view = Create();
  effect->ShowHostParamMenu(3, 10, 20);
  EXPECT_EQ(handler.menuView, view);
  EXPECT_EQ(gLog, (std::vector<std::string>{"menu for 3", "popup 10,20", "menu released"}));
  effect->setComponentHandler(nullptr);
  view->release();
}

// A view going away takes every view out of the plug-in's list, so nothing ever reaches
// a view that is gone; the view's reference keeps the plug-in alive meanwhile.
TEST_F(Vst3View, ReleasingAViewEmptiesTheList)
{
  IPlugView* first = Create();
  IPlugView* second = Create();
  EXPECT_EQ(effect->Views().size(), 2u);
  first->release();
  EXPECT_TRUE(effect->Views().empty());
  Frame frame;
  second->setFrame(&frame);
  effect->ResizeEditor(580, 750);
  EXPECT_TRUE(gLog.empty());
  second->setFrame(nullptr);
  second->release();
}

namespace
{
std::string SizeOf(IPlugView* view)
{
  ViewRect r;
  if (view->getSize(&r) != kResultOk)
    return "none";
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.getWidth()) + "x" +
         std::to_string(r.getHeight());
}
} // namespace

// The host's content scale is taken as the nearest drawn scale, held to 100..200 %, and the
// size is answered in device pixels from then on, before the view is attached too; the
// window then opens at that size without another request.
TEST_F(Vst3View, TheContentScaleSetsTheSizeInDevicePixels)
{
  IPlugView* view = Create();
  FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
  ASSERT_TRUE(scale);
  const struct
  {
    float factor;
    const char* size;
  } cases[] = {
      {2.0f, "0,0 1160x1500"}, {1.5f, "0,0 870x1125"}, {1.2f, "0,0 580x750"},   {2.6f, "0,0 1160x1500"},
      {3.5f, "0,0 1160x1500"}, {1.0f, "0,0 580x750"},  {0.5f, "0,0 580x750"},   {1.25f, "0,0 870x1125"},
      {1.74f, "0,0 870x1125"}, {1.75f, "0,0 1160x1500"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(scale->setContentScaleFactor(c.factor), kResultTrue) << c.factor;
    EXPECT_EQ(SizeOf(view), c.size) << c.factor;
  }
  for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    EXPECT_EQ(scale->setContentScaleFactor(bad), kInvalidArgument);
  EXPECT_EQ(SizeOf(view), "0,0 1160x1500");

  // One size at each scale: whatever the host proposes becomes it, where it proposed it.
  ViewRect proposed(10, 20, 300, 400);
  EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultTrue);
  EXPECT_EQ(std::vector<int32>({proposed.left, proposed.top, proposed.right, proposed.bottom}),
            std::vector<int32>({10, 20, 1170, 1520}));
  EXPECT_EQ(view->checkSizeConstraint(nullptr), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultFalse);

  Frame frame;
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(&parent, kPlatformTypeHWND), kResultOk);
  EXPECT_EQ(graphics->GetScale().percent, 200);
  EXPECT_EQ(gLog, (std::vector<std::string>{"open", "editor open"}));
  view->removed();
  view->setFrame(nullptr);
  view->release();
}

// Attached, a change of the size asks the host's frame for the new device size once, while
// the view still answers the size the host knows, and the host's onSize answers it; a size
// the host sets otherwise is not the editor's. The instance's own choice outranks the
// host's scale.
TEST_F(Vst3View, AScaleChangeWhileAttachedAsksTheHostToResize)
{
  IPlugView* view = Create();
  FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
  Frame frame;
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(&parent, kPlatformTypeHWND), kResultOk);
  gLog.clear();
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultTrue);
  EXPECT_EQ(frame.lastView, view);
  EXPECT_EQ(graphics->DeviceWidth(), 1160);
  ViewRect r(0, 0, 1160, 1500);
  EXPECT_EQ(view->onSize(&r), kResultOk);
  EXPECT_EQ(SizeOf(view), "0,0 1160x1500");
  ViewRect wider(0, 0, 1224, 1500);
  EXPECT_EQ(view->onSize(&wider), kResultOk);
  EXPECT_EQ(SizeOf(view), "0,0 1160x1500");
  EXPECT_EQ(scale->setContentScaleFactor(2.2f), kResultTrue); // the same drawn scale
  effect->ChooseEditorScale(150);
  EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultTrue);
  EXPECT_EQ(SizeOf(view), "0,0 870x1125");
  EXPECT_EQ(gLog, (std::vector<std::string>{"resize 1160x1500 from 580x750", "resized",
                                            "resize 870x1125 from 1160x1500"}));
  view->removed();
  view->setFrame(nullptr);
  view->release();
}

TEST_F(Vst3View, WithoutGraphicsNothingOpens)
{
  ViewedEffect* bare = new ViewedEffect();
  IPlugView* view = bare->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  ViewRect size;
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->attached(&parent, kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->getSize(&size), kResultFalse);
  EXPECT_EQ(view->checkSizeConstraint(&size), kResultFalse);
  FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultFalse);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(gLog.empty());
  view->release();
  bare->release();
}
} // namespace
