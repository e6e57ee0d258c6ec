// A small VST 3 host, under Wine and on Linux: it loads the real module the way a host
// does, reads its factory, runs the host session and compares the output with the native
// build's.
#include "QuarnixScenario.h"
#include "ModuleHostSupport.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstdio>
#include <string>

using namespace qxtest;

TEST(QuarnixModule, LoadScanRunAndMatchTheNativeBuild)
{
  ModuleHandle module = LoadModule(QX_MODULE_PATH);
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  auto getFactory = Entry<GetFactoryProc>(module, "GetPluginFactory");
  ASSERT_TRUE(getFactory);
  EXPECT_TRUE(EnterModule(module));

  IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Halvaren");
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo cls;
  ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
  EXPECT_STREQ(cls.category, "Audio Module Class");
  EXPECT_STREQ(cls.name, "Quarnix 1.8 FREE");
  EXPECT_EQ(std::memcmp(cls.cid + 8, "Vakrwb63", 8), 0);
  IPluginFactory2* factory2 = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
  PClassInfo2 cls2;
  ASSERT_EQ(factory2->getClassInfo2(0, &cls2), kResultOk);
  EXPECT_STREQ(cls2.subCategories, "Fx|Distortion|Filter");
  EXPECT_STREQ(cls2.version, "1.8.0.5160");
  EXPECT_STREQ(cls2.sdkVersion, "VST 3.6.9");
  factory2->release();

  const std::vector<double> trace = RunScenario(factory);
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_TRUE(ExitModule(module));
  EXPECT_TRUE(UnloadModule(module));

  ExpectNativeOutput(trace, QX_REFERENCE_TRACE, kScenarioFloatSamples);
}

#if !defined(_WIN32)
// The Linux view embeds in an X11 window and in nothing else; a parent that is no window
// (none, or an id no server knows, with or without a display) opens nothing, and the
// view can be removed all the same.
TEST(QuarnixModule, TheViewTakesOnlyAnX11Window)
{
  ModuleHandle module = LoadModule(QX_MODULE_PATH);
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  ASSERT_TRUE(EnterModule(module));
  IPluginFactory* factory = Entry<GetFactoryProc>(module, "GetPluginFactory")();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix View Host");
  ScenarioInstance s = CreateScenarioInstance(factory, &host, kSample32);
  ASSERT_NE(s.controller, nullptr);
  IPlugView* view = s.controller->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  ViewRect size;
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 580);
  EXPECT_EQ(size.getHeight(), 750);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x7FFFFFF)), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x7FFFFFF)), kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->removed(), kResultOk);
  view->release();
  ReleaseScenarioInstance(s);
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_TRUE(ExitModule(module));
  EXPECT_TRUE(UnloadModule(module));
}
#endif
