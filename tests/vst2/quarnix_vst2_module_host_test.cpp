// A small 32-bit VST 2 host under Wine: it loads the real module the way a host does,
// takes the plug-in from each of its two entry points, drives the dispatcher and the
// process callbacks, and compares the output with the native build's.
#include "Vst2Scenario.h"
#include "ModuleHostSupport.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace qxtest;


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
  EXPECT_EQ(viaMain->flags, 0x1039); // with its editor
  EXPECT_EQ(viaMain->version, 10800);
  EXPECT_EQ(viaMain->numPrograms, 101);
  EXPECT_EQ(viaMain->numParams, 63);
  EXPECT_EQ(viaMain->uniqueID, ('w' << 24) | ('b' << 16) | ('6' << 8) | '3');
  char text[256] = {};
  EXPECT_EQ(Dispatch(viaMain, effGetEffectName, 0, 0, text), 1);
  EXPECT_STREQ(text, "Quarnix 1.8 FREE");
  EXPECT_EQ(Dispatch(viaMain, effGetProgramNameIndexed, 100, 0, text), 1);
  EXPECT_STREQ(text, "More presets available "); // the format's 23 characters of it
  void* bank = nullptr;
  EXPECT_GT(Dispatch(viaMain, effGetChunk, 0, 0, &bank), 101 * 9800);
  Dispatch(viaMain, effClose);

  const std::vector<double> trace = RunScenario(pluginMain);
  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_EQ(trace.size(), kScenarioSamples);

  ExpectNativeOutput(trace, QX_REFERENCE_TRACE, kScenarioFloatSamples);
}
