// What a VST 2 host does with the plug-in over a session, through its entry point: create,
// open, set rate and block size, resume, choose a program, process a test signal in 32
// bits with automation, save a program chunk, restore it into a second instance, and run
// both in 64 bits. The first instance's outputs are collected, so that the native build
// and the Windows module can be compared sample by sample.
#pragma once

#include "Vst2Host.h"
#include "tests/ScenarioSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qxtest
{
using PluginMainProc = AEffect*(VSTCALLBACK*)(audioMasterCallback);

inline AEffect* OpenScenarioInstance(PluginMainProc pluginMain, audioMasterCallback host = &HostCallback)
{
  AEffect* e = pluginMain(host);
  if (!e)
    return nullptr;
  Dispatch(e, effOpen);
  Dispatch(e, effSetSampleRate, 0, 0, nullptr, float(kScenarioRate));
  Dispatch(e, effSetBlockSize, 0, kScenarioBlock);
  Dispatch(e, effMainsChanged, 0, 1);
  return e;
}

template <class Sample>
void ScenarioBlock(AEffect* e, int start, std::vector<double>* trace, bool silence = false)
{
  Buffers<Sample> in(2, kScenarioBlock, Sample(0));
  Buffers<Sample> out(2, kScenarioBlock, Sample(0));
  for (int c = 0; c < 2 && !silence; ++c)
    for (int i = 0; i < kScenarioBlock; ++i)
      in.data[size_t(c)][size_t(i)] = static_cast<Sample>(ScenarioSignal(start + i, c));
  if constexpr (sizeof(Sample) == 4)
    e->processReplacing(e, in.get(), out.get(), kScenarioBlock);
  else
    e->processDoubleReplacing(e, in.get(), out.get(), kScenarioBlock);
  if (trace)
    for (int i = 0; i < kScenarioBlock; ++i)
      for (int c = 0; c < 2; ++c)
        trace->push_back(static_cast<double>(out.data[size_t(c)][size_t(i)]));
}

// The whole session. Returns the first instance's output samples, interleaved.
inline std::vector<double> RunScenario(PluginMainProc pluginMain)
{
  std::vector<double> trace;
  AEffect* a = OpenScenarioInstance(pluginMain);
  if (!a)
    return trace;
  EXPECT_EQ(a->numParams, 63);
  Dispatch(a, effSetProgram, 0, kScenarioProgram);
  EXPECT_EQ(Dispatch(a, effGetProgram), kScenarioProgram);
  int frame = 0;
  ScenarioBlock<float>(a, frame, &trace);
  frame += kScenarioBlock;
  for (int k = 0; k < kScenarioFloatBlocks - 1; ++k, frame += kScenarioBlock)
  {
    // The format sets a parameter between blocks only.
    ScenarioAutomation<float>(k, [a](int index, float value, bool) { a->setParameter(a, index, value); });
    ScenarioBlock<float>(a, frame, &trace);
  }

  void* data = nullptr;
  const VstIntPtr size = Dispatch(a, effGetChunk, 1, 0, &data);
  EXPECT_EQ(size, 9808);
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max<VstIntPtr>(size, 0));

  AEffect* b = OpenScenarioInstance(pluginMain);
  EXPECT_NE(b, nullptr);
  if (!b)
    return trace;
  EXPECT_EQ(Dispatch(b, effSetChunk, 1, VstIntPtr(saved.size()), const_cast<uint8_t*>(saved.data())), 1);
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    EXPECT_EQ(b->getParameter(b, i), a->getParameter(a, i)) << "parameter " << i;
  // A state holds no filter memory or smoother position: let both settle on silence.
  for (int k = 0; k < kScenarioSettleBlocks; ++k)
  {
    ScenarioBlock<double>(a, 0, nullptr, true);
    ScenarioBlock<double>(b, 0, nullptr, true);
  }
  std::vector<double> traceB;
  for (int k = 0; k < kScenarioDoubleBlocks; ++k, frame += kScenarioBlock)
  {
    traceB.clear();
    const size_t before = trace.size();
    ScenarioBlock<double>(a, frame, &trace);
    ScenarioBlock<double>(b, frame, &traceB);
    EXPECT_LE(WorstDifference(trace.data() + before, traceB.data(), traceB.size()), 1e-9) << "block " << k;
  }
  // A bank brings the program the first instance is on into a fresh one, with its state,
  // for a host that never chooses the program after it.
  const VstIntPtr bankSize = Dispatch(a, effGetChunk, 0, 0, &data);
  EXPECT_GT(bankSize, 0);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max<VstIntPtr>(bankSize, 0));
  AEffect* c = OpenScenarioInstance(pluginMain);
  EXPECT_NE(c, nullptr);
  if (c)
  {
    EXPECT_EQ(Dispatch(c, effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
    EXPECT_EQ(Dispatch(c, effGetProgram), kScenarioProgram);
    for (int i = 0; i < IEffectBase::kNumParams; ++i)
      EXPECT_EQ(c->getParameter(c, i), a->getParameter(a, i)) << "parameter " << i;
    Dispatch(c, effMainsChanged, 0, 0);
    Dispatch(c, effClose);
  }
  Dispatch(b, effMainsChanged, 0, 0);
  Dispatch(b, effClose);
  Dispatch(a, effMainsChanged, 0, 0);
  Dispatch(a, effClose);
  return trace;
}
} // namespace qxtest
