// The host session that the VST 2 and VST 3 module tests run, in what both share: the test
// signal, the rate and block size, how many blocks of each kind, the program, and the
// automation over the 32-bit blocks. The native builds and the Windows modules run the
// same session, so that their outputs can be compared sample by sample.
#pragma once

#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace qxtest
{
constexpr double kScenarioRate = 48000.0;
constexpr int kScenarioBlock = 256;
// Program 27 ("Squallor Fuzz"): filters, distortion and saturation all at work.
constexpr int kScenarioProgram = 27;
// The session: 32-bit blocks (the first one plays the program as chosen, each later one
// carries automation), a save and a restore into a second instance, blocks of silence in
// which both instances settle, then 64-bit blocks in which both must sound alike.
constexpr int kScenarioFloatBlocks = 151;
constexpr int kScenarioSettleBlocks = 400;
constexpr int kScenarioDoubleBlocks = 20;
// Output samples of the first instance, both channels interleaved: in the 32-bit part, and
// in the whole session.
constexpr size_t kScenarioFloatSamples = size_t(kScenarioFloatBlocks) * kScenarioBlock * 2;
constexpr size_t kScenarioSamples = size_t(kScenarioFloatBlocks + kScenarioDoubleBlocks) * kScenarioBlock * 2;

inline double ScenarioSignal(int n, int channel)
{
  const double t = n / kScenarioRate;
  return 0.6 * std::sin(2.0 * 3.141592653589793 * 110.0 * t + channel) +
         0.25 * std::sin(2.0 * 3.141592653589793 * 1375.0 * t);
}

// The automation of 32-bit block k + 1 (k from 0): set(parameter index, normalized value,
// whether at the block's last sample rather than its first), in Value's arithmetic (a
// VST 2 host computes in float, a VST 3 host in double).
template <class Value, class Set>
void ScenarioAutomation(int k, Set&& set)
{
  using namespace Halvaren;
  set(kParamFilterCutoff, Value(0.2) + Value(0.5) * Value(k % 30) / Value(30), true);
  set(kParamDistortionAmount, Value(0.3) + Value(0.6) * Value(k % 17) / Value(17), false);
  if (k == 40)
    set(kParamModulationOnOff, Value(1), false);
  if (k == 41)
    set(kParamRingModAmount, Value(0.5), false);
  // The oscillators' phases are not part of a state: switch them off before saving, so
  // that a restored instance can sound exactly like this one.
  if (k == 120)
    set(kParamModulationOnOff, Value(0), false);
}

// The largest difference between two runs of samples of the same length.
inline double WorstDifference(const double* a, const double* b, size_t n)
{
  double worst = 0.0;
  for (size_t i = 0; i < n; ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}
// A native run's trace: the whole session, every sample finite and the output audible;
// then written to referencePath, where the Windows module's run of the same session
// compares itself with it.
inline void ExpectSoundAndKeepReference(const std::vector<double>& trace, const char* referencePath)
{
  ASSERT_EQ(trace.size(), kScenarioSamples);
  double loudest = 0.0;
  for (double v : trace)
  {
    ASSERT_TRUE(std::isfinite(v));
    loudest = std::max(loudest, std::fabs(v));
  }
  EXPECT_GT(loudest, 0.1);
  if (FILE* f = std::fopen(referencePath, "wb"))
  {
    std::fwrite(trace.data(), sizeof(double), trace.size(), f);
    std::fclose(f);
  }
}
} // namespace qxtest
