// A small VST 3 host under Wine: it loads the real module the way a host does, reads its
// factory, runs the host session and compares the output with the native build's.
#include "QuarnixScenario.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace qxtest;

namespace
{
template <class Proc>
Proc Entry(HMODULE module, const char* name)
{
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring Wide(const char* s)
{
  std::string narrow(s);
  return std::wstring(narrow.begin(), narrow.end());
}
} // namespace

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

  FILE* f = std::fopen(QX_REFERENCE_TRACE, "rb");
  if (!f)
    GTEST_SKIP() << "no native reference at " << QX_REFERENCE_TRACE << " (the native tests write it)";
  std::vector<double> reference(trace.size() + 1);
  const size_t n = std::fread(reference.data(), sizeof(double), reference.size(), f);
  std::fclose(f);
  ASSERT_EQ(n, trace.size());
  // The first part of the session runs 32-bit samples: there the libraries' last bits
  // may round a float either way.
  const size_t floatSamples = size_t(151) * kScenarioBlock * 2;
  for (size_t i = 0; i < trace.size(); ++i)
  {
    const double tolerance = i < floatSamples ? 1e-9 + 1.2e-7 * std::fabs(reference[i]) : 1e-9;
    ASSERT_NEAR(trace[i], reference[i], tolerance) << "sample " << i;
  }
}
