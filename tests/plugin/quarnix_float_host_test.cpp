// A 32-bit host block is read by the plug-in's own input pass, without a converted copy,
// and where the output end has settled it is written by that end, rounded as it stores:
// its output must be bit for bit what the same samples, widened to 64 bits, give on the
// 64-bit host path, rounded to 32 bits. The cases cover what the direct reading and
// writing could get wrong: a host block longer than the prepared one (it runs in pieces,
// each reading and writing at its own offset), host input and output in the same buffers,
// an unconnected input (the base converts again and the block reads silence there), an
// unconnected output (the base converts the output), the bypass, input a host should never
// send (NaN, infinities, huge values), output controls moved between blocks (the output
// end then glides and its result is converted afterwards), the scope and the eyes on view
// (both read the output in doubles after the end), and a settled "Bypass All" crossfade
// part of the way (the end reads the input stage's output from the outputs).
#include "plugin/QuarnixTestSupport.h"
#include "bench/EveryUnit.h"
#include "units/LaneWidths.h"

#include "core/DenormalScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
struct FloatCase
{
  const char* name;
  int program;                 // a factory program, or -1 for every unit on
  int declaredBlock;
  std::vector<int> hostBlocks; // host block lengths, repeated
  bool inPlace;                // the host's output buffers are its input buffers
  bool leftConnected;
  bool rightOutConnected;
  bool bypassed;
  bool hostile;                // NaN, infinities and huge values among the samples
  bool moves;                  // output volume and pan move every 40 blocks
  EditorTab tab = EditorTab::PlugIn;
  double bypassAll = 0.0;
};

const FloatCase kCases[] = {
  {"default program, short blocks", 0, 32, {32, 16, 32, 7}, false, true, true, false, false, false},
  {"every unit, blocks in pieces", -1, 64, {200, 64, 129, 1}, false, true, true, false, false, false},
  {"factory program, in place", 27, 128, {128, 300, 5}, true, true, true, false, false, false},
  {"every unit, in place in pieces", -1, 16, {16, 50, 3}, true, true, true, false, false, false},
  {"unconnected left input", 7, 64, {64, 100}, false, false, true, false, false, false},
  {"unconnected right output", -1, 64, {64, 100}, false, true, false, false, false, false},
  {"bypassed, in place", 0, 64, {64, 90}, true, true, true, true, false, false},
  {"hostile samples", -1, 64, {64, 33, 160}, false, true, true, false, true, false},
  {"output controls moving, in pieces", -1, 32, {32, 70, 9}, false, true, true, false, false, true},
  {"scope on view, in pieces", 27, 32, {32, 70, 9}, false, true, true, false, false, false, EditorTab::Scope},
  {"eyes on view, in place", 0, 64, {64, 16}, true, true, true, false, false, false, EditorTab::About},
  {"bypass all part of the way", -1, 64, {64, 100}, false, true, true, false, false, false, EditorTab::PlugIn, 0.4},
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

float InputSample(int channel, int64_t i, bool hostile)
{
  if (hostile)
  {
    switch (i % 97)
    {
    case 3:
      return std::numeric_limits<float>::quiet_NaN();
    case 20:
      return channel == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    case 41:
      return channel == 0 ? 3.0e38f : -2.5e37f;
    case 60:
      return std::numeric_limits<float>::denorm_min();
    default:
      break;
    }
  }
  return float((channel == 0 ? 0.8 : 0.45) * std::sin(2.0 * 3.141592653589793 * double(i) / 83.0));
}

// What one instance gave: its output in floats, and what the editor shows of it (the
// scope's trace and the eyes' levels), which the block takes from its doubles.
struct HostRun
{
  std::vector<float> output;
  std::vector<double> view;
};

// One instance run on the host path with samples of type Sample.
template <class Sample>
HostRun RunHost(const FloatCase& c, int rounds)
{
  auto q = std::make_unique<Quarnix>();
  q->ConnectInputChannels(0, 2, true);
  if (!c.leftConnected)
    q->ConnectInputChannels(0, 1, false);
  q->ConnectOutputChannels(0, 2, true);
  if (!c.rightOutConnected)
    q->ConnectOutputChannels(1, 1, false);
  Prepare(*q, 48000.0, c.declaredBlock);
  if (c.program < 0)
    bench::EveryUnitActive(*q);
  else
    q->RestorePreset(c.program);
  q->SetBypassed(c.bypassed);
  q->SetVisibleTab(c.tab);
  if (c.bypassAll != 0.0)
    SetParam(*q, kParamBypassAll, c.bypassAll);

  HostRun result;
  int64_t position = 0;
  for (int r = 0; r < rounds; ++r)
  {
    const int frames = c.hostBlocks[size_t(r) % c.hostBlocks.size()];
    if (c.moves && r % 40 == 20)
    {
      SetParam(*q, kParamOutputVolume, r % 80 == 20 ? 0.6 : 0.85);
      SetParam(*q, kParamOutputPan, r % 80 == 20 ? 0.3 : 0.55);
    }
    std::vector<Sample> in[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
      in[ch].resize(size_t(frames));
      out[ch].assign(size_t(frames), Sample(7)); // never what the block writes
      for (int i = 0; i < frames; ++i)
        in[ch][size_t(i)] = Sample(InputSample(ch, position + i, c.hostile));
    }
    position += frames;
    // Host arrays list the connected channels only.
    std::vector<Sample*> inputs;
    for (int ch = c.leftConnected ? 0 : 1; ch < 2; ++ch)
      inputs.push_back(in[ch].data());
    Sample* outputs[] = {c.inPlace ? in[0].data() : out[0].data(), c.inPlace ? in[1].data() : out[1].data()};
    {
      DenormalScope denormals;
      IEffectBase::AudioBlock block(*q);
      EXPECT_TRUE(block);
      q->ProcessHostBlock(inputs.data(), outputs, frames);
    }
    for (int ch = 0; ch < (c.rightOutConnected ? 2 : 1); ++ch)
      for (int i = 0; i < frames; ++i)
        result.output.push_back(static_cast<float>(outputs[ch][i]));
  }
  std::vector<ScopeEntry> trace(ScopeRing::kCapacity);
  trace.resize(size_t(q->scopeRing.Snapshot(trace.data())));
  for (const ScopeEntry& e : trace)
    result.view.insert(result.view.end(), {e.inputLeft, e.inputRight, e.outputLeft, e.outputRight});
  result.view.insert(result.view.end(), {q->envFollower.envelopeLeft, q->envFollower.envelopeRight});
  return result;
}

class QuarnixFloatHost : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(QuarnixFloatHost, SoundsAsTheSameSamplesInDoubles)
{
  const FloatCase& c = GetParam();
  constexpr int kRounds = 120;
  // The direct reading and writing run in lanes of the widest width and of two.
  ForEachLaneWidth([&] {
    const HostRun floatRun = RunHost<float>(c, kRounds);
    const HostRun doubleRun = RunHost<double>(c, kRounds);
    const std::vector<float>& floats = floatRun.output;
    const std::vector<float>& doubles = doubleRun.output;
    ASSERT_EQ(floats.size(), doubles.size());
    float peak = 0.0f;
    for (size_t i = 0; i < floats.size(); ++i)
    {
      // Bit patterns, so that a NaN compares too.
      ASSERT_EQ(std::bit_cast<uint32_t>(floats[i]), std::bit_cast<uint32_t>(doubles[i])) << i;
      if (std::isfinite(floats[i]))
        peak = std::max(peak, std::fabs(floats[i]));
    }
    EXPECT_GT(peak, 0.01f); // real audio, not silence on both sides
    // What the editor shows of the output (the scope's trace, the eyes' envelopes) the
    // block takes from its doubles, which must hold the output there whatever the host's
    // samples.
    ASSERT_EQ(floatRun.view.size(), doubleRun.view.size());
    for (size_t i = 0; i < floatRun.view.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(floatRun.view[i]), std::bit_cast<uint64_t>(doubleRun.view[i])) << "view " << i;
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, QuarnixFloatHost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FloatCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });
} // namespace
