// A small 32-bit VST 2 host under Wine: it loads the real module the way a host does,
// takes the plug-in from each of its two entry points, drives the dispatcher and the
// process callbacks, and compares the output with the native build's.
#include "Vst2Scenario.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace qxtest;

namespace
{
std::wstring Wide(const char* s)
{
  std::string narrow(s);
  return std::wstring(narrow.begin(), narrow.end());
}
} // namespace

TEST(QuarnixVst2Module, LoadRunAndMatchTheNativeBuild)
{
  HMODULE module = LoadLibraryW(Wide(QX_MODULE_PATH).c_str());
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  auto pluginMain = reinterpret_cast<PluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
  auto oldMain = reinterpret_cast<PluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, "main")));
  ASSERT_TRUE(pluginMain && oldMain);

  // The older entry point gives an instance of its own, alike in every field a host reads.
  Host() = RecordingHost{};
  AEffect* viaMain = oldMain(&HostCallback);
  ASSERT_NE(viaMain, nullptr);
  EXPECT_EQ(viaMain->magic, kEffectMagic);
  EXPECT_EQ(viaMain->flags, 0x1038);
  EXPECT_EQ(viaMain->version, 10800);
  EXPECT_EQ(viaMain->numPrograms, 101);
  EXPECT_EQ(viaMain->numParams, 63);
  EXPECT_EQ(viaMain->uniqueID, ('w' << 24) | ('b' << 16) | ('6' << 8) | '3');
  char text[256] = {};
  EXPECT_EQ(Dispatch(viaMain, effGetEffectName, 0, 0, text), 1);
  EXPECT_STREQ(text, "Quarnix 1.8 FREE");
  EXPECT_EQ(Dispatch(viaMain, effGetProgramNameIndexed, 100, 0, text), 1);
  void* bank = nullptr;
  EXPECT_GT(Dispatch(viaMain, effGetChunk, 0, 0, &bank), 101 * 9800);
  Dispatch(viaMain, effClose);

  const std::vector<double> trace = RunScenario(pluginMain);
  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_EQ(trace.size(), size_t(kScenarioFloatBlocks + kScenarioDoubleBlocks) * kScenarioBlock * 2);

  FILE* f = std::fopen(QX_REFERENCE_TRACE, "rb");
  if (!f)
    GTEST_SKIP() << "no native reference at " << QX_REFERENCE_TRACE << " (the native tests write it)";
  std::vector<double> reference(trace.size() + 1);
  const size_t n = std::fread(reference.data(), sizeof(double), reference.size(), f);
  std::fclose(f);
  ASSERT_EQ(n, trace.size());
  // The first part of the session runs 32-bit samples: there the libraries' last bits
  // may round a float either way.
  const size_t floatSamples = size_t(kScenarioFloatBlocks) * kScenarioBlock * 2;
  for (size_t i = 0; i < trace.size(); ++i)
  {
    const double tolerance = i < floatSamples ? 1e-9 + 1.2e-7 * std::fabs(reference[i]) : 1e-9;
    ASSERT_NEAR(trace[i], reference[i], tolerance) << "sample " << i;
  }
}
