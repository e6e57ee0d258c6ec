// Silent input ends in digital silence: after noise, every factory program's output
// reaches exact zero and stays there, at the usual sample rates.
#include "QuarnixTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr int kBlock = 512;

// Half a second of full-scale noise, then silence: the index (counted from the first
// silent sample) after which both outputs are exactly 0, or -1 when they never are within
// the silence given.
int64_t SamplesUntilSilence(int program, double fs, double silentSeconds)
{
  Quarnix q;
  Prepare(q, fs, kBlock);
  EXPECT_TRUE(q.RestorePreset(program));
  Block b(kBlock);
  uint32_t seed = 0x5EED;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1 << 23) - 1.0;
  };
  const int noiseBlocks = int(0.5 * fs / kBlock);
  const int silentBlocks = int(silentSeconds * fs / kBlock);
  int64_t lastNonZero = -1;
  for (int k = 0; k < noiseBlocks + silentBlocks; ++k)
  {
    const bool silent = k >= noiseBlocks;
    for (int i = 0; i < kBlock; ++i)
    {
      b.left[i] = silent ? 0.0 : noise();
      b.right[i] = silent ? 0.0 : noise();
    }
    b.Run(q);
    if (!silent)
      continue;
    for (int i = 0; i < kBlock; ++i)
      if (b.outLeft[i] != 0.0 || b.outRight[i] != 0.0)
        lastNonZero = int64_t(k - noiseBlocks) * kBlock + i;
  }
  const int64_t total = int64_t(silentBlocks) * kBlock;
  return lastNonZero + 1 < total ? lastNonZero + 1 : -1;
}

class SilenceAtRate : public testing::TestWithParam<double>
{
};

TEST_P(SilenceAtRate, EveryProgramEndsInExactZeroWithinTwoSeconds)
{
  const double fs = GetParam();
  const std::vector<QuarnixProgram> programs = MakeFactoryProgramList();
  for (int p = 0; p < int(programs.size()); ++p)
  {
    const int64_t n = SamplesUntilSilence(p, fs, 2.5);
    EXPECT_GE(n, 0) << p << " " << programs[p].name << ": never silent";
    EXPECT_LT(n, int64_t(2.0 * fs)) << p << " " << programs[p].name << ": silent after " << n / fs << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SilenceAtRate, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const testing::TestParamInfo<double>& rate) { return std::to_string(int(rate.param)); });
} // namespace
