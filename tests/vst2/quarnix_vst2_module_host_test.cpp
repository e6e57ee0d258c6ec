// A small VST 2 host, 32-bit under Wine and 64-bit on Linux: it loads the real module the
// way a host does, takes the plug-in from each of its two entry points, drives the
// dispatcher and the process callbacks, and compares the output with the native build's.
#include "Vst2Scenario.h"
#include "ModuleHostSupport.h"
#include "tests/FactoryDigest.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace qxtest;

TEST(QuarnixVst2Module, LoadRunAndMatchTheNativeBuild)
{
  ModuleHandle module = LoadModule(QX_MODULE_PATH);
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  auto pluginMain = Entry<PluginMainProc>(module, "VSTPluginMain");
  auto oldMain = Entry<PluginMainProc>(module, "main");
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
  // The editor's rectangle, and no editor without the host's window to open it in.
  ERect* rect = nullptr;
  EXPECT_EQ(Dispatch(viaMain, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 580);
  EXPECT_EQ(rect->bottom - rect->top, 750);
  EXPECT_EQ(Dispatch(viaMain, effEditOpen), 0);
  EXPECT_EQ(Dispatch(viaMain, effEditIdle), 0);
  Dispatch(viaMain, effClose);

  const std::vector<double> trace = RunScenario(pluginMain);
  EXPECT_TRUE(UnloadModule(module));
  ASSERT_EQ(trace.size(), kScenarioSamples);

  ExpectNativeOutput(trace, QX_REFERENCE_TRACE, kScenarioFloatSamples);
}

#if defined(QX_FACTORY_DIGEST)
// Every factory program, at two rates, through the module's entry point and its
// double-precision process callback, hashes exactly as the native build's plug-in class
// does (the test command writes that build's digest first). The host reports the tempo
// and metre the class is rendered with there (120 in 4/4): tempo-synced programs follow
// the host.
TEST(QuarnixVst2Module, FactoryProgramsSoundExactlyAsTheNativeBuild)
{
  std::ifstream reference(QX_FACTORY_DIGEST);
  if (!reference)
    QX_SKIP_UNLESS_REQUIRED(std::string("no native factory digest at ") + QX_FACTORY_DIGEST);
  ModuleHandle module = LoadModule(QX_MODULE_PATH);
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  auto pluginMain = Entry<PluginMainProc>(module, "VSTPluginMain");
  ASSERT_TRUE(pluginMain);
  Host() = RecordingHost{};
  Host().giveTime = true;
  Host().time.tempo = 120.0;
  Host().time.timeSigNumerator = 4;
  Host().time.timeSigDenominator = 4;
  Host().time.flags = kVstTempoValid | kVstTimeSigValid;
  int lines = 0;
  for (std::string expected; std::getline(reference, expected); ++lines)
  {
    int program = -1, rate = 0;
    ASSERT_EQ(std::sscanf(expected.c_str(), "%d %d", &program, &rate), 2) << expected;
    AEffect* e = pluginMain(&HostCallback);
    ASSERT_NE(e, nullptr);
    Dispatch(e, effOpen);
    Dispatch(e, effSetSampleRate, 0, 0, nullptr, float(rate));
    Dispatch(e, effSetBlockSize, 0, kDigestMaxBlock);
    Dispatch(e, effMainsChanged, 0, 1);
    Dispatch(e, effSetProgram, 0, program);
    const uint64_t digest = RenderFactoryDigest(rate, [e](double** in, double** out, int frames) {
      e->processDoubleReplacing(e, in, out, frames);
    });
    Dispatch(e, effMainsChanged, 0, 0);
    Dispatch(e, effClose);
    EXPECT_EQ(FormatDigestLine(program, rate, digest), expected);
  }
  EXPECT_EQ(lines, 2 * 101);
  EXPECT_TRUE(UnloadModule(module));
}
#endif
