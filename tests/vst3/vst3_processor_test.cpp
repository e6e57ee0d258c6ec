// The plug-in's header first: the SDK's single-component header must precede every
// other declaration of the controller interface.
#include "TestEffect.h"
#include "HostDoubles.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Enables the MXCSR test only where the SSE control register intrinsics exist.
#define QX_TEST_MXCSR 1
#endif

using namespace qxtest;

namespace
{
// The largest block handed to setupProcessing by default; RunRouting checks that longer host
// blocks are split into pieces no longer than this.
constexpr int kMaxBlock = 64;

// Hosts activate the buses they will process.
void ActivateBuses(TestEffect& e)
{
  e.activateBus(kAudio, kInput, 0, true);
  e.activateBus(kAudio, kOutput, 0, true);
}

// The effect is reference counted, so dropping an EffectPtr releases the test's reference instead
// of deleting the object.
struct EffectDeleter
{
  void operator()(TestEffect* e) const { e->release(); }
};
using EffectPtr = std::unique_ptr<TestEffect, EffectDeleter>;

// A host may also never activate a bus (Steinberg's audiohost does not).
EffectPtr MakeEffect(int32 sampleSize = kSample32, int32 maxBlock = kMaxBlock, bool setUp = true,
                     bool activateBuses = true)
{
  // Static, so the host outlives every effect that was handed its address.
  static HostApplication host;
  EffectPtr e(new TestEffect());
  EXPECT_EQ(e->initialize(&host), kResultOk);
  if (activateBuses)
    ActivateBuses(*e);
  if (setUp)
  {
    // Fields in order: process mode, sample size, largest block, sample rate; activation follows
    // set-up, as hosts do.
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, 48000.0};
    EXPECT_EQ(e->setupProcessing(setup), kResultOk);
    EXPECT_EQ(e->setActive(true), kResultOk);
  }
  return e;
}

// A zero-frame block delivers only the parameter changes; the plug-in's block still runs for it,
// as ParameterQueues shows.
tresult Flush(TestEffect& e, IParameterChanges* changes, int32 frames = 0)
{
  ProcessData data;
  data.numSamples = frames;
  data.inputParameterChanges = changes;
  return e.process(data);
}

SpeakerArrangement Arrangement(TestEffect& e, BusDirection dir)
{
  SpeakerArrangement a = 0;
  // Any refusal of bus 0 fails the test and returns 0.
  EXPECT_EQ(e.getBusArrangement(dir, 0, a), kResultTrue);
  return a;
}
} // namespace

TEST(Vst3Processor, InitializeBuildsBusesAndParameters)
{
  // Built without set-up, to see what initialize alone provides.
  EffectPtr e = MakeEffect(kSample32, kMaxBlock, false);
  EXPECT_EQ(e->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(e->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(e->getBusCount(kEvent, kInput), 0);
  BusInfo info{};
  ASSERT_EQ(e->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Main Input");
  EXPECT_EQ(info.busType, kMain);
  EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  ASSERT_EQ(e->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Output");
  EXPECT_EQ(info.channelCount, 2);
  // Indices the plug-in does not have, negative ones included, are refused.
  SpeakerArrangement arrangement = 0;
  for (int32 index : {1, -1})
  {
    EXPECT_EQ(e->getBusInfo(kAudio, kOutput, index, info), kInvalidArgument) << index;
    EXPECT_EQ(e->activateBus(kAudio, kInput, index, true), kInvalidArgument) << index;
    EXPECT_EQ(e->getBusArrangement(kOutput, index, arrangement), kInvalidArgument) << index;
  }
  EXPECT_EQ(Arrangement(*e, kInput), SpeakerArr::kStereo);

  EXPECT_EQ(e->getParameterCount(), 65);
  // hostKnownCalls counts how often the plug-in was told its host; initialize does this once.
  EXPECT_EQ(e->hostKnownCalls, 1);
  // Preset 0 was restored: its gain is 0.
  EXPECT_EQ(e->GetParam(TestEffect::kGainParam)->Value(), 0.0);
  EXPECT_EQ(e->getLatencySamples(), 0u);
  EXPECT_EQ(e->getTailSamples(), 0u);
  EXPECT_EQ(e->GetApiCode(), 1);
  EXPECT_TRUE(e->isA("IEffectVST3"));
  // With base-class search on, every listed base matches; with it off, none does, since each
  // differs from the object's own class.
  for (const char* base : {"SingleComponentEffect", "EditControllerEx1", "EditController", "ComponentBase", "FObject"})
  {
    EXPECT_TRUE(e->isTypeOf(base, true)) << base;
    EXPECT_FALSE(e->isTypeOf(base, false)) << base;
  }
}

TEST(Vst3Processor, HostNameReachesTheHostTable)
{
  // Each host name is paired with the code the plug-in's host table is expected to give it.
  struct Case
  {
    std::u16string name;
    int32_t code;
  } cases[] = {
      {u"REAPER64", 1},
      {u"Cubase 9.5", 3},
      {u"Ableton Live 10", 9},
      {u"", 0},
      // Only the low byte of each unit is kept: U+0152 becomes 'R'.
      {u"\u0152EAPER", 1},
      // At most 127 characters are read.
      {std::u16string(127, u'x') + u"REAPER", 0},
  };
  for (const Case& c : cases)
  {
    NamedHost host(c.name);
    TestEffect* e = new TestEffect();
    EXPECT_EQ(e->initialize(&host), kResultOk);
    EXPECT_EQ(e->GetHostCode(), c.code);
    // A name alone never yields a host version.
    EXPECT_EQ(e->GetHostVersion(), 0);
    EXPECT_EQ(e->hostKnownCalls, 1);
    e->release();
  }
  BareContext bare;
  TestEffect* e = new TestEffect();
  // Under this context the host code is -1, yet initialization still builds all 65 parameters.
  EXPECT_EQ(e->initialize(&bare), kResultOk);
  EXPECT_EQ(e->GetHostCode(), -1);
  EXPECT_EQ(e->getParameterCount(), 65);
  e->release();
}

TEST(Vst3Processor, SecondInitializeChangesNothing)
{
  EffectPtr e = MakeEffect();
  RecordingHandler handler;
  ParamChanges changes;
  changes.Add(TestEffect::kGainParam, {{0, 0.8}});
  changes.Add(IEffectVST3::kBypassId, {{0, 1.0}});
  // Gain 0.8 and bypass are applied first, so the refused second initialize can be shown to keep
  // them.
  Flush(*e, &changes);
  HostApplication host;
  // A second initialize is refused with kResultFalse and leaves parameters, buses and host calls
  // as they were.
  EXPECT_EQ(e->initialize(&host), kResultFalse);
  EXPECT_EQ(e->getParameterCount(), 65);
  EXPECT_EQ(e->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(e->hostKnownCalls, 1);
  EXPECT_DOUBLE_EQ(e->GetParam(TestEffect::kGainParam)->Value(), 0.8);
  EXPECT_TRUE(e->IsBypassed());
}

TEST(Vst3Processor, TerminateAndInitializeAgain)
{
  EffectPtr e = MakeEffect();
  EXPECT_EQ(e->setActive(false), kResultOk);
  // terminate clears parameters and buses; initialize on the same object builds them again.
  EXPECT_EQ(e->terminate(), kResultOk);
  EXPECT_EQ(e->getParameterCount(), 0);
  EXPECT_EQ(e->getBusCount(kAudio, kInput), 0);
  static HostApplication host;
  EXPECT_EQ(e->initialize(&host), kResultOk);
  EXPECT_EQ(e->getParameterCount(), 65);
  EXPECT_EQ(e->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(e->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(e->getUnitCount(), 4);
  ParameterInfo info{};
  // Index 2 in the list reports id 0, so list positions and parameter ids differ.
  ASSERT_EQ(e->getParameterInfo(2, info), kResultTrue);
  EXPECT_EQ(info.id, 0u);
}

TEST(Vst3Processor, BusArrangements)
{
  const SpeakerArrangement mono = SpeakerArr::kMono;
  const SpeakerArrangement stereo = SpeakerArr::kStereo;
  const SpeakerArrangement surround = SpeakerArr::k51;
  struct Case
  {
    std::vector<SpeakerArrangement> in, out;
    tresult result;
    SpeakerArrangement inAfter, outAfter;
  } cases[] = {
      {{mono}, {mono}, kResultOk, mono, mono},
      {{stereo}, {stereo}, kResultOk, stereo, stereo},
      {{mono}, {stereo}, kResultFalse, stereo, stereo},
      {{stereo}, {mono}, kResultFalse, stereo, stereo},
      {{surround}, {surround}, kResultFalse, stereo, stereo},
      // No input arrangement: the plug-in's own count (2) is checked, and the answer is
      // false because not exactly one input arrangement came.
      {{}, {stereo}, kResultFalse, stereo, stereo},
      {{stereo, stereo}, {stereo}, kResultFalse, stereo, stereo},
  };
  for (const Case& c : cases)
  {
    EffectPtr e = MakeEffect();
    // Copies, because setBusArrangements takes non-const pointers.
    auto in = c.in;
    auto out = c.out;
    EXPECT_EQ(e->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                    static_cast<int32>(out.size())),
              c.result);
    EXPECT_EQ(Arrangement(*e, kInput), c.inAfter);
    EXPECT_EQ(Arrangement(*e, kOutput), c.outAfter);
    BusInfo info{};
    ASSERT_EQ(e->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    // A changed arrangement does not rename the output bus.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Output");
  }
}

TEST(Vst3Processor, SampleSizesAndSetup)
{
  EffectPtr e = MakeEffect(kSample64, 128, false);
  EXPECT_EQ(e->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(e->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(e->canProcessSampleSize(2), kResultFalse);

  ProcessSetup good{kOffline, kSample64, 128, 96000.0};
  ASSERT_EQ(e->setupProcessing(good), kResultOk);
  EXPECT_EQ(e->GetSampleRate(), 96000.0);
  EXPECT_EQ(e->GetBlockSize(), 128);
  // resetCalls counts resets; an accepted set-up triggers one.
  EXPECT_EQ(e->resetCalls, 1);
  EXPECT_TRUE(e->IsOffline());
  EXPECT_EQ(e->GetTempo(), 0.0);

  // Sample size 2, a NaN rate, a zero rate and a negative block are each refused, leaving the
  // earlier rate, block, mode and reset count as they were.
  const ProcessSetup bad[] = {
      {kRealtime, 2, 64, 44100.0},
      {kRealtime, kSample32, 64, std::numeric_limits<double>::quiet_NaN()},
      {kRealtime, kSample32, 64, 0.0},
      {kRealtime, kSample32, -1, 44100.0},
  };
  for (ProcessSetup s : bad)
  {
    EXPECT_EQ(e->setupProcessing(s), kResultFalse);
    EXPECT_EQ(e->GetSampleRate(), 96000.0);
    EXPECT_EQ(e->GetBlockSize(), 128);
    EXPECT_TRUE(e->IsOffline());
  }
  EXPECT_EQ(e->resetCalls, 1);

  // A bypass restored before set-up survives it.
  e->SetBypassed(true);
  ProcessSetup again{kRealtime, kSample32, 32, 44100.0};
  ASSERT_EQ(e->setupProcessing(again), kResultOk);
  EXPECT_TRUE(e->IsBypassed());
  EXPECT_FALSE(e->IsOffline());
}

// A set-up that declares no largest block (0) is taken and leaves the plug-in processing:
// at the size declared before, or, before any, at the longest block it runs whole.
TEST(Vst3Processor, SetupWithoutALargestBlockKeepsProcessing)
{
  for (bool setUpBefore : {true, false})
  {
    EffectPtr e = MakeEffect(kSample32, 128, setUpBefore);
    ProcessSetup none{kRealtime, kSample32, 0, 44100.0};
    ASSERT_EQ(e->setupProcessing(none), kResultOk);
    // Without an earlier set-up the plug-in falls back to IEffectBase::kMaxBlockSize.
    EXPECT_EQ(e->GetBlockSize(), setUpBefore ? 128 : IEffectBase::kMaxBlockSize);
    EXPECT_EQ(e->setActive(true), kResultOk);
    e->GetParam(TestEffect::kGainParam)->Set(0.75);
    HostBus<float> in(2, 300, 0.5f);
    // Outputs start at 5.0, so any sample the block does not write fails the comparison.
    HostBus<float> out(2, 300, 5.0f);
    ProcessData data = BlockData(&in, &out, 300);
    EXPECT_EQ(e->process(data), kResultOk);
    // Expected is input times the gain computed in double, then rounded to float, as the plug-in's
    // output is.
    const float expected = static_cast<float>(0.5 * e->Gain());
    for (auto& ch : out.channels)
      for (float v : ch)
        ASSERT_EQ(v, expected) << setUpBefore;
  }
}

TEST(Vst3Processor, ActivationInAnyOrder)
{
  EffectPtr e = MakeEffect(kSample32, kMaxBlock, false);
  for (TBool s : {0, 1, 1, 0, 0, 1})
    EXPECT_EQ(e->setActive(s), kResultOk);
  // Each call is recorded, repeated states included: no order of activation is refused.
  EXPECT_EQ(e->activations, (std::vector<bool>{false, true, true, false, false, true}));
}

// Parameter queues: only the last point of each queue counts.
TEST(Vst3Processor, ParameterQueues)
{
  EffectPtr e = MakeEffect();
  // Cleared so only this flush's changes are recorded.
  e->changedParams.clear();
  ParamChanges changes;
  changes.Add(TestEffect::kGainParam, {{0, 0.1}, {100, 0.2}, {200, 0.3}});
  // Queues 3, the null entry, NaN for 4, and the ids 63 and 0x12345678 must leave no record; ids 8
  // and 9 are out of range and are clamped.
  changes.Add(3, {});                      // empty: skipped
  changes.AddNull();                       // missing: skipped
  changes.Add(4, {{0, std::numeric_limits<double>::quiet_NaN()}});
  changes.Add(8, {{0, 1.5}});              // held to 1
  changes.Add(9, {{0, -0.5}});             // held to 0
  changes.Add(63, {{0, 0.5}});             // unknown ids are ignored
  changes.Add(0x12345678, {{0, 0.5}});
  const double before4 = e->GetParam(4)->Value();
  EXPECT_EQ(Flush(*e, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(e->GetParam(TestEffect::kGainParam)->Value(), 0.3);
  EXPECT_EQ(e->GetParam(4)->Value(), before4);
  EXPECT_EQ(e->GetParam(8)->Value(), 1.0);
  EXPECT_EQ(e->GetParam(9)->Value(), 0.0);
  // Changed ids appear in queue order, once each.
  EXPECT_EQ(e->changedParams, (std::vector<int>{TestEffect::kGainParam, 8, 9}));
  // The zero-sample block still reached the plug-in.
  ASSERT_FALSE(e->blockFrames.empty());
  EXPECT_EQ(e->blockFrames.back(), 0);
}

TEST(Vst3Processor, BypassThreshold)
{
  EffectPtr e = MakeEffect();
  const struct
  {
    double value;
    bool bypassed;
  } cases[] = {{0.51, true}, {0.5, false}, {1.0, true}, {0.0, false}, {7.0, true}};
  for (auto c : cases)
  {
    ParamChanges changes;
    changes.Add(IEffectVST3::kBypassId, {{0, c.value}});
    Flush(*e, &changes);
    EXPECT_EQ(e->IsBypassed(), c.bypassed) << c.value;
    EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), c.bypassed ? 1.0 : 0.0);
  }
}

// Every program k that a host encodes as k / 101 selects program k, and the host reads
// back the program it chose in the same encoding; 1.0 selects none.
TEST(Vst3Processor, ProgramChangeSelectsEveryProgram)
{
  EffectPtr e = MakeEffect();
  for (int k = 0; k < IEffectBase::kNumPresets; ++k)
  {
    ParamChanges changes;
    // For k = 7 the host sends 7/101, program 7 is selected, and its gain reads 0.07.
    changes.Add(IEffectVST3::kPresetId, {{0, k / double(IEffectBase::kNumPresets)}});
    Flush(*e, &changes);
    EXPECT_EQ(e->GetCurrentPresetIdx(), k) << k;
    EXPECT_DOUBLE_EQ(e->getParamNormalized(IEffectVST3::kPresetId), k / double(IEffectBase::kNumPresets)) << k;
    EXPECT_DOUBLE_EQ(e->GetParam(TestEffect::kGainParam)->Value(), k / 100.0) << k;
  }
  ParamChanges half;
  // 0.5 × 101 is 50.5, and program 50 is expected.
  half.Add(IEffectVST3::kPresetId, {{0, 0.5}});
  Flush(*e, &half);
  EXPECT_EQ(e->GetCurrentPresetIdx(), 50);
  ParamChanges one;
  one.Add(IEffectVST3::kPresetId, {{0, 1.0}});
  // 1.0 selects no program, so program 50 stays and reads back as 50/101.
  Flush(*e, &one);
  EXPECT_EQ(e->GetCurrentPresetIdx(), 50);
  EXPECT_DOUBLE_EQ(e->getParamNormalized(IEffectVST3::kPresetId), 50 / 101.0);
}

// A program the host chooses changes every value behind its back: the block that applies
// it hands every parameter's value back with its output changes, as they stand after the
// block's own changes (a value the host sets after the program in the same block stays).
// A block without a program hands nothing back.
TEST(Vst3Processor, AChosenProgramHandsEveryValueBackWithItsBlock)
{
  EffectPtr e = MakeEffect();
  ParamChanges changes;
  changes.Add(IEffectVST3::kPresetId, {{0, 7 / double(IEffectBase::kNumPresets)}});
  // Parameter 3 is set after the program in the same block, so its host value must survive the
  // program.
  changes.Add(ParamID(3), {{0, 0.875}});
  RecordingChanges sent;
  ProcessData data;
  data.numSamples = 0;
  data.inputParameterChanges = &changes;
  // RecordingChanges collects every point the plug-in hands back.
  data.outputParameterChanges = &sent;
  ASSERT_EQ(e->process(data), kResultOk);
  ASSERT_EQ(e->GetCurrentPresetIdx(), 7);
  std::vector<std::pair<ParamID, double>> expected;
  // One point per parameter, in id order, holding the value after the block.
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    expected.emplace_back(ParamID(i), e->getParamNormalized(ParamID(i)));
  ASSERT_EQ(sent.points, expected);
  EXPECT_DOUBLE_EQ(sent.points[TestEffect::kGainParam].second, 0.07);
  EXPECT_EQ(sent.points[3].second, 0.875);

  sent.points.clear();
  ParamChanges edit;
  edit.Add(ParamID(3), {{0, 0.25}});
  data.inputParameterChanges = &edit;
  ASSERT_EQ(e->process(data), kResultOk);
  // A block that carries only an ordinary edit hands nothing back.
  EXPECT_TRUE(sent.points.empty());
}

namespace
{
// Stereo and Mono give two or one input channels; NoBus passes no input bus; NullChannel nulls the
// second input pointer; Aliased uses the input buffers as output too.
enum class Input
{
  Stereo,
  Mono,
  NoBus,
  NullChannel,
  Aliased
};

// Whether the host activated the buses does not matter: what it hands over is
// processed, and only an output bus without buffers keeps what it holds.
enum class Buses
{
  Activated,
  NeverActivated,
  OutputDeactivated,
  OutputWithoutBuffers
};

struct RoutingCase
{
  const char* name;
  Input input;
  Buses buses;
  int frames;
};

template <class Sample>
void RunRouting(const RoutingCase& c)
{
  SCOPED_TRACE(std::string(c.name) + (sizeof(Sample) == 4 ? " 32-bit" : " 64-bit") + " frames " +
               std::to_string(c.frames));
  // Buses are activated unless the case says the host never did so.
  EffectPtr e = MakeEffect(sizeof(Sample) == 4 ? kSample32 : kSample64, kMaxBlock, true,
                           c.buses != Buses::NeverActivated);
  if (c.buses == Buses::OutputDeactivated || c.buses == Buses::OutputWithoutBuffers)
    e->activateBus(kAudio, kOutput, 0, false);
  e->GetParam(TestEffect::kGainParam)->Set(0.75);
  const double gain = e->Gain();
  // Any output sample left holding 7 was not written by the block.
  const Sample sentinel = Sample(7);

  // One stereo block first, so that the block under test cannot reuse its buffers.
  {
    HostBus<Sample> in(2, 16, Sample(1));
    HostBus<Sample> out(2, 16, Sample(0));
    ProcessData data = BlockData(&in, &out, 16);
    e->process(data);
  }

  const int frames = c.frames;
  HostBus<Sample> in(c.input == Input::Mono ? 1 : 2, frames, Sample(0));
  for (size_t ch = 0; ch < in.channels.size(); ++ch)
    for (int s = 0; s < frames; ++s)
      in.channels[ch][static_cast<size_t>(s)] = Sample((ch + 1) * 0.001 * (s + 1));
  HostBus<Sample> out(2, frames, sentinel);
  if (c.input == Input::NullChannel)
    in.pointers[1] = nullptr;

  // Copied before processing, because the aliased case overwrites the input.
  std::vector<std::vector<Sample>> source = in.channels;
  ProcessData data = BlockData(c.input == Input::NoBus ? nullptr : &in,
                               c.input == Input::Aliased ? &in : &out, frames);
  // Stale flags on both channels, which the block must overwrite.
  data.outputs->silenceFlags = 3;
  const bool outputBuffers = c.buses != Buses::OutputWithoutBuffers;
  if (!outputBuffers)
  {
    data.outputs->channelBuffers32 = nullptr;
    data.outputs->channelBuffers64 = nullptr;
  }
  ASSERT_EQ(e->process(data), kResultOk);

  const auto& written = c.input == Input::Aliased ? in.channels : out.channels;
  for (int ch = 0; ch < 2; ++ch)
  {
    const bool connectedIn = c.input == Input::Stereo || c.input == Input::Aliased ||
                             ((c.input == Input::Mono || c.input == Input::NullChannel) && ch == 0);
    for (int s = 0; s < frames; ++s)
    {
      const double x = connectedIn ? double(source[static_cast<size_t>(ch)][static_cast<size_t>(s)]) : 0.0;
      // With buffers, the output is the input times gain rounded to the sample type. Without them,
      // the output keeps its sentinel, or keeps the input in the aliased case.
      const double expected = outputBuffers ? double(Sample(x * gain)) : double(c.input == Input::Aliased ? Sample(x) : sentinel);
      ASSERT_EQ(double(written[static_cast<size_t>(ch)][static_cast<size_t>(s)]), expected)
          << "channel " << ch << " sample " << s;
    }
  }
  // The host learns which outputs are all zeros (a channel with no input, here).
  uint64 silent = 0;
  for (size_t ch = 0; ch < 2; ++ch)
    if (std::all_of(written[ch].begin(), written[ch].begin() + frames, [](Sample v) { return v == 0; }))
      silent |= uint64(1) << ch;
  EXPECT_EQ(data.outputs->silenceFlags, silent);
  // A long block runs in pieces no longer than the prepared block size.
  int total = 0;
  // Starts at 1 to skip the warm-up block. For 3 × 64 + 5 = 197 frames, every piece is at most 64
  // and the pieces sum to 197.
  for (size_t i = 1; i < e->blockFrames.size(); ++i)
  {
    EXPECT_LE(e->blockFrames[i], kMaxBlock);
    total += e->blockFrames[i];
  }
  EXPECT_EQ(total, frames);
}
} // namespace

TEST(Vst3Processor, RoutingTable)
{
  const RoutingCase cases[] = {
      {"stereo", Input::Stereo, Buses::Activated, 37},
      {"stereo full block", Input::Stereo, Buses::Activated, kMaxBlock},
      {"stereo oversize", Input::Stereo, Buses::Activated, 3 * kMaxBlock + 5},
      {"stereo empty", Input::Stereo, Buses::Activated, 0},
      {"mono in", Input::Mono, Buses::Activated, 40},
      {"mono in oversize", Input::Mono, Buses::Activated, 2 * kMaxBlock + 1},
      {"no input bus", Input::NoBus, Buses::Activated, 40},
      {"null channel", Input::NullChannel, Buses::Activated, 40},
      {"buses never activated", Input::Stereo, Buses::NeverActivated, 40},
      {"buses never activated, oversize", Input::Stereo, Buses::NeverActivated, 2 * kMaxBlock + 3},
      {"mono in, buses never activated", Input::Mono, Buses::NeverActivated, 40},
      {"output deactivated", Input::Stereo, Buses::OutputDeactivated, 40},
      {"inactive output without buffers", Input::Stereo, Buses::OutputWithoutBuffers, 40},
      {"in == out", Input::Aliased, Buses::Activated, 40},
      {"in == out oversize", Input::Aliased, Buses::Activated, 2 * kMaxBlock + 3},
  };
  for (const RoutingCase& c : cases)
  {
    // Each case runs at both sample sizes.
    RunRouting<float>(c);
    RunRouting<double>(c);
  }
}

TEST(Vst3Processor, MonoBusesAfterArrangement)
{
  EffectPtr e = MakeEffect(kSample64);
  SpeakerArrangement mono = SpeakerArr::kMono;
  ASSERT_EQ(e->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
  // Buses are reactivated after the arrangement changes, as a host would.
  ActivateBuses(*e);
  e->GetParam(TestEffect::kGainParam)->Set(0.75);
  HostBus<double> in(1, 20, 0.25);
  HostBus<double> out(1, 20, 9.0);
  ProcessData data = BlockData(&in, &out, 20);
  e->process(data);
  for (double v : out.channels[0])
    EXPECT_EQ(v, 0.25 * 1.5);
}

TEST(Vst3Processor, NothingWrittenWithoutSetupOrWithNegativeCount)
{
  for (int32 frames : {32, -5})
  {
    // With 32 frames the effect is not set up; with -5 it is, isolating the negative count.
    EffectPtr e = MakeEffect(kSample32, kMaxBlock, frames < 0);
    HostBus<float> in(2, 32, 1.0f);
    HostBus<float> out(2, 32, 5.0f);
    ProcessData data = BlockData(&in, &out, frames);
    EXPECT_EQ(e->process(data), kResultOk);
    // Before set-up: silence; a negative count: nothing touched.
    const float expected = frames < 0 ? 5.0f : 0.0f;
    for (auto& ch : out.channels)
      for (float v : ch)
        ASSERT_EQ(v, expected);
    // The plug-in's block never ran in either case.
    EXPECT_TRUE(e->blockFrames.empty());
  }
}

TEST(Vst3Processor, BypassedBlocksPassInputThrough)
{
  EffectPtr e = MakeEffect(kSample64);
  ParamChanges changes;
  changes.Add(IEffectVST3::kBypassId, {{0, 1.0}});
  HostBus<double> in(2, 10, 0.0);
  for (int s = 0; s < 10; ++s)
  {
    in.channels[0][static_cast<size_t>(s)] = s;
    in.channels[1][static_cast<size_t>(s)] = -s;
  }
  HostBus<double> out(2, 10, 3.0);
  ProcessData data = BlockData(&in, &out, 10, &changes);
  e->process(data);
  // A bypassed block copies input to output without running the plug-in's block.
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_TRUE(e->blockFrames.empty());
}

TEST(Vst3Processor, AutomationAppliesFromTheBlockThatCarriesIt)
{
  EffectPtr e = MakeEffect(kSample64);
  const double values[] = {0.1, 0.4, 0.4, 0.9};
  for (double v : values)
  {
    ParamChanges changes;
    changes.Add(TestEffect::kGainParam, {{0, v}});
    HostBus<double> in(2, 8, 1.0);
    HostBus<double> out(2, 8, 0.0);
    ProcessData data = BlockData(&in, &out, 8, &changes);
    e->process(data);
    for (const auto& ch : out.channels)
      for (double x : ch)
        ASSERT_DOUBLE_EQ(x, 2.0 * v);
  }
}

namespace
{
// The output silence flags after one block of constant inputs through a unit gain; the
// host's flags start as the opposite of the expected ones.
template <class Sample>
uint64 OutputSilence(TestEffect& e, double left, double right, uint64 stale)
{
  ParamChanges unitGain;
  // A normalized 0.5 doubles to a factor of 1.
  unitGain.Add(TestEffect::kGainParam, {{0, 0.5}});
  HostBus<Sample> in(2, 16, Sample(left));
  std::fill(in.channels[1].begin(), in.channels[1].end(), Sample(right));
  HostBus<Sample> out(2, 16, Sample(7));
  // Stale flags the block must replace.
  out.buffers.silenceFlags = stale;
  ProcessData data = BlockData(&in, &out, 16, &unitGain);
  e.process(data);
  return out.buffers.silenceFlags;
}
} // namespace

TEST(Vst3Processor, SilenceFlagsMarkAllZeroOutputs)
{
  EffectPtr e32 = MakeEffect(kSample32);
  EffectPtr e64 = MakeEffect(kSample64);
  const struct
  {
    double left, right;
    uint64 flags;
  } cases[] = {{0.0, 0.0, 3}, {0.25, 0.0, 2}, {0.0, -1.0, 1}, {0.5, 1e-30, 0}};
  for (auto c : cases)
  {
    EXPECT_EQ(OutputSilence<float>(*e32, c.left, c.right, ~c.flags & 3), c.flags) << c.left << " " << c.right;
    EXPECT_EQ(OutputSilence<double>(*e64, c.left, c.right, ~c.flags & 3), c.flags) << c.left << " " << c.right;
  }
  // A bypassed block is judged by what it passed through.
  ParamChanges bypass;
  bypass.Add(IEffectVST3::kBypassId, {{0, 1.0}});
  Flush(*e64, &bypass);
  // The left input of 0 is passed through, so only bit 0 is set.
  EXPECT_EQ(OutputSilence<double>(*e64, 0.0, 0.5, 0), 1u);
}

TEST(Vst3Processor, FailingBlockGivesSilenceAndOk)
{
  EffectPtr e = MakeEffect(kSample32);
  // Makes the plug-in's block throw; process still returns kResultOk and writes silence.
  e->throwInBlock = true;
  HostBus<float> in(2, 16, 1.0f);
  HostBus<float> out(2, 16, 5.0f);
  ProcessData data = BlockData(&in, &out, 16);
  EXPECT_EQ(e->process(data), kResultOk);
  for (auto& ch : out.channels)
    for (float v : ch)
      ASSERT_EQ(v, 0.0f);
}

#if QX_TEST_MXCSR
TEST(Vst3Processor, DenormalsFlushedOnlyDuringProcess)
{
  EffectPtr e = MakeEffect(kSample64);
  const unsigned int caller = _mm_getcsr();
  // 0x8040 covers MXCSR's flush-to-zero and denormals-are-zero bits; the caller must start with
  // both clear.
  ASSERT_EQ(caller & 0x8040u, 0u);
  HostBus<double> in(2, 4, 1.0);
  HostBus<double> out(2, 4, 0.0);
  ProcessData data = BlockData(&in, &out, 4);
  e->process(data);
  // mxcsrInBlock is the register as seen inside the block, where both bits must be set.
  EXPECT_EQ(e->mxcsrInBlock & 0x8040u, 0x8040u);
  // The caller's register is restored after the block.
  EXPECT_EQ(_mm_getcsr(), caller);
}
#endif

TEST(Vst3Processor, ProcessContextFeedsTransport)
{
  EffectPtr e = MakeEffect();
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kCycleActive;
  context.tempo = 133.5;
  // 2^32 + 5 samples: GetSamplePosition gives 5, while the transport keeps the full 4294967301.
  context.projectTimeSamples = (int64(1) << 32) + 5;
  context.projectTimeMusic = 12.25;
  context.barPositionMusic = 12.0;
  context.cycleStartMusic = 4.0;
  context.cycleEndMusic = 20.0;
  context.timeSigNumerator = 7;
  context.timeSigDenominator = 8;
  ProcessData data;
  data.processContext = &context;
  e->process(data);
  EXPECT_EQ(e->GetTempo(), 133.5);
  EXPECT_EQ(e->GetSamplePosition(), 5);
  int num = 0, den = 0;
  e->GetTimeSignature(&num, &den);
  EXPECT_EQ(num, 7);
  EXPECT_EQ(den, 8);
  TransportInfo t;
  e->GetTransportInfo(&t);
  EXPECT_EQ(t.samplePosition, 4294967301.0);
  EXPECT_EQ(t.ppqPosition, 12.25);
  EXPECT_EQ(t.lastBarPosition, 12.0);
  EXPECT_EQ(t.cycleStart, 4.0);
  EXPECT_EQ(t.cycleEnd, 20.0);
  EXPECT_TRUE(t.transportRunning);
  EXPECT_TRUE(t.cycleActive);
  // A block without a context keeps the last one.
  ProcessData plain;
  e->process(plain);
  EXPECT_EQ(e->GetTempo(), 133.5);
}
