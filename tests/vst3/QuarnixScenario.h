// What a VST 3 host does with the plug-in over a session, run through the module's
// factory: scan, create, initialise, set up, process a test signal in 32 and 64 bits with
// automation, switch a preset, bypass, save the state, restore it into a second instance
// and process both. The outputs of the first instance are collected, so that the native
// build and the Windows module can be compared sample by sample.
#pragma once

#include "HostDoubles.h"
#include "tests/ScenarioSignal.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <vector>

namespace qxtest
{
constexpr ParamID kScenarioPresetId = ('p' << 24) | ('r' << 16) | ('s' << 8) | 't';
constexpr ParamID kScenarioBypassId = ('b' << 24) | ('p' << 16) | ('a' << 8) | 's';

// The preset parameter's value that chooses the session's program among the presets.
constexpr double ScenarioPresetValue()
{
  return kScenarioProgram / double(IEffectBase::kNumPresets);
}

struct ScenarioInstance
{
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
};

inline ScenarioInstance CreateScenarioInstance(IPluginFactory* factory, FUnknown* context, int32 sampleSize)
{
  ScenarioInstance s;
  PClassInfo cls;
  EXPECT_EQ(factory->getClassInfo(0, &cls), kResultOk);
  void* obj = nullptr;
  EXPECT_EQ(factory->createInstance(cls.cid, IComponent::iid, &obj), kResultOk);
  s.component = static_cast<IComponent*>(obj);
  if (!s.component)
    return s;
  EXPECT_EQ(s.component->initialize(context), kResultOk);
  s.component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&s.processor));
  s.component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&s.controller));
  s.component->activateBus(kAudio, kInput, 0, true);
  s.component->activateBus(kAudio, kOutput, 0, true);
  ProcessSetup setup{kRealtime, sampleSize, kScenarioBlock, kScenarioRate};
  EXPECT_EQ(s.processor->setupProcessing(setup), kResultOk);
  EXPECT_EQ(s.component->setActive(true), kResultOk);
  s.processor->setProcessing(true); // not implemented by this plug-in; hosts call it anyway
  return s;
}

inline void ReleaseScenarioInstance(ScenarioInstance& s)
{
  if (!s.component)
    return;
  s.processor->setProcessing(false);
  s.component->setActive(false);
  s.component->terminate();
  s.processor->release();
  s.controller->release();
  EXPECT_EQ(s.component->release(), 0u);
  s = ScenarioInstance{};
}

// One block of the test signal starting at frame `start`; outputs appended to trace.
template <class Sample>
void ScenarioBlock(ScenarioInstance& s, int start, ParamChanges* changes, std::vector<double>* trace,
                   bool silence = false)
{
  HostBus<Sample> in(2, kScenarioBlock, Sample(0));
  HostBus<Sample> out(2, kScenarioBlock, Sample(0));
  for (int c = 0; c < 2 && !silence; ++c)
    for (int i = 0; i < kScenarioBlock; ++i)
      in.channels[c][i] = static_cast<Sample>(ScenarioSignal(start + i, c));
  ProcessData data = BlockData(&in, &out, kScenarioBlock, changes);
  ASSERT_EQ(s.processor->process(data), kResultOk);
  if (trace)
    for (int i = 0; i < kScenarioBlock; ++i)
      for (int c = 0; c < 2; ++c)
        trace->push_back(static_cast<double>(out.channels[c][i]));
}

// The whole session. Returns the first instance's output samples, interleaved.
inline std::vector<double> RunScenario(IPluginFactory* factory)
{
  std::vector<double> trace;
  NamedHost host(u"Quarnix Scenario Host");
  ScenarioInstance a = CreateScenarioInstance(factory, &host, kSample32);
  if (!a.component)
    return trace;
  EXPECT_EQ(a.controller->getParameterCount(), 65);
  int frame = 0;
  ParamChanges preset;
  preset.Add(kScenarioPresetId, {{0, ScenarioPresetValue()}});
  ScenarioBlock<float>(a, frame, &preset, &trace);
  frame += kScenarioBlock;
  for (int k = 0; k < kScenarioFloatBlocks - 1; ++k, frame += kScenarioBlock)
  {
    ParamChanges changes;
    ScenarioAutomation<double>(k, [&changes](int index, double value, bool atEnd) {
      changes.Add(ParamID(index), {{atEnd ? kScenarioBlock - 1 : 0, value}});
    });
    // Bypassed for a while, then on again.
    if (k == 100)
      changes.Add(kScenarioBypassId, {{0, 1.0}});
    if (k == 110)
      changes.Add(kScenarioBypassId, {{0, 0.0}});
    ScenarioBlock<float>(a, frame, &changes, &trace);
  }

  // Save, restore into a second instance running 64-bit samples; both then sound alike.
  ByteStream state;
  EXPECT_EQ(a.component->getState(&state), kResultOk);
  EXPECT_EQ(state.bytes.size(), 9828u); // the state, the bypass flag and the tail
  a.component->setActive(false);
  ProcessSetup setup64{kRealtime, kSample64, kScenarioBlock, kScenarioRate};
  EXPECT_EQ(a.processor->setupProcessing(setup64), kResultOk);
  a.component->setActive(true);

  ScenarioInstance b = CreateScenarioInstance(factory, &host, kSample64);
  ByteStream restore(state.bytes);
  EXPECT_EQ(b.component->setState(&restore), kResultOk);
  // The program the first instance was on comes back with the state, as the host reads it.
  EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(kScenarioPresetId), ScenarioPresetValue());
  // A state holds no filter memory or smoother position: let both instances settle on
  // silence, then both must sound exactly alike.
  for (int k = 0; k < kScenarioSettleBlocks; ++k)
  {
    ScenarioBlock<double>(a, 0, nullptr, nullptr, true);
    ScenarioBlock<double>(b, 0, nullptr, nullptr, true);
  }
  std::vector<double> traceB;
  for (int k = 0; k < kScenarioDoubleBlocks; ++k, frame += kScenarioBlock)
  {
    traceB.clear();
    const size_t before = trace.size();
    ScenarioBlock<double>(a, frame, nullptr, &trace);
    ScenarioBlock<double>(b, frame, nullptr, &traceB);
    EXPECT_LE(WorstDifference(trace.data() + before, traceB.data(), traceB.size()), 1e-9) << "block " << k;
  }
  ReleaseScenarioInstance(b);
  ReleaseScenarioInstance(a);
  return trace;
}
} // namespace qxtest
