// A small VST 3 host under Wine: it loads the real module the way a host does, reads its
// factory, runs the host session and compares the output with the native build's.
#include "QuarnixScenario.h"
#include "ModuleHostSupport.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace qxtest;


TEST(QuarnixModule, LoadScanRunAndMatchTheNativeBuild)
{
  HMODULE module = LoadLibraryW(Wide(QX_MODULE_PATH).c_str());
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  using BoolProc = bool (*)();
  auto getFactory = Entry<GetFactoryProc>(module, "GetPluginFactory");
  auto initDll = Entry<BoolProc>(module, "InitDll");
  auto exitDll = Entry<BoolProc>(module, "ExitDll");
  ASSERT_TRUE(getFactory && initDll && exitDll);
  EXPECT_TRUE(initDll());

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
  EXPECT_TRUE(exitDll());
  EXPECT_TRUE(FreeLibrary(module));

  ExpectNativeOutput(trace, QX_REFERENCE_TRACE, kScenarioFloatSamples);
}
