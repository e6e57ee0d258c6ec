// A 32-bit host block is read by the plug-in's own input pass, without a converted copy:
// its output must be bit for bit what the same samples, widened to 64 bits, give on the
// 64-bit host path, rounded to 32 bits. The cases cover what the direct reading could get
// wrong: a host block longer than the prepared one (it runs in pieces, each reading at its
// own offset), host input and output in the same buffers, an unconnected input (the base
// converts again and the block reads silence there), an unconnected output, the bypass,
// input a host should never send (NaN, infinities, huge values), and output controls
// moved between blocks (the output end then glides).
#include "plugin/QuarnixTestSupport.h"
#include "bench/EveryUnit.h"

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

// One instance run on the host path with samples of type Sample; what it gave, in floats.
template <class Sample>
std::vector<float> RunHost(const FloatCase& c, int rounds)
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

  std::vector<float> result;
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
        result.push_back(static_cast<float>(outputs[ch][i]));
  }
  return result;
}

class QuarnixFloatHost : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(QuarnixFloatHost, SoundsAsTheSameSamplesInDoubles)
{
  const FloatCase& c = GetParam();
  constexpr int kRounds = 120;
  const std::vector<float> floats = RunHost<float>(c, kRounds);
  const std::vector<float> doubles = RunHost<double>(c, kRounds);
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
}

INSTANTIATE_TEST_SUITE_P(Cases, QuarnixFloatHost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FloatCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });
} // namespace
