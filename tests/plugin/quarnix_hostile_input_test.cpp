// A host that glitches once must not spoil the plug-in for good: after a NaN, an
// infinity or an absurdly loud stretch at the input, every factory program's output stays
// finite and comes back to what an instance that never saw the glitch plays; and a reset
// (suspend and resume, a new sample rate) clears every unit's memory.
#include "FactoryExcerpts.h"

#include <gtest/gtest.h>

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
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What replaces the signal for a few frames.
struct Burst
{
  const char* name;
  int frames;
  double value;
  bool bothChannels; // otherwise only the left channel
  bool alternating;  // the sign flips from frame to frame
};

constexpr Burst kBursts[] = {
    {"one NaN sample", 1, kNaN, false, false},
    {"NaN burst", 256, kNaN, true, false},
    {"infinity burst", 256, kInf, true, true},
    {"1e30 burst", 256, 1e30, true, true},
};

// The burst starts once the program runs, inside a block.
constexpr double kBurstStartSeconds = 0.05;
// The slowest factory programs take about 1.2 s for a gap in the signal to fade below
// 1e-6 from their recursions; after this both instances must agree to kTolerance.
constexpr double kSettleSeconds = 1.25;
constexpr double kCompareSeconds = 0.02;
constexpr double kTolerance = 1e-6;

// Blocks as hosts use them, a different one for neighbouring programs.
int BlockFor(int program)
{
  constexpr int kBlocks[] = {64, 256, 512};
  return kBlocks[program % 3];
}

void Overwrite(Block& b, int blockStart, int burstStart, const Burst& burst)
{
  for (int i = 0; i < int(b.left.size()); ++i)
  {
    const int t = blockStart + i;
    if (t < burstStart || t >= burstStart + burst.frames)
      continue;
    const double v = burst.alternating && (t & 1) ? -burst.value : burst.value;
    b.left[i] = v;
    if (burst.bothChannels)
      b.right[i] = v;
  }
}

// The program's output at the rate, from the first frame to `frames`, with the burst (if
// any) written over the signal at burstStart. Fails the test at the first output sample
// that is not finite.
std::vector<double> Render(int program, double rate, int frames, int burstStart, const Burst* burst)
{
  auto q = std::make_unique<Quarnix>();
  const int block = BlockFor(program);
  Prepare(*q, rate, block);
  EXPECT_TRUE(q->RestorePreset(program));
  Block b(block);
  std::vector<double> out;
  out.reserve(2 * size_t(frames));
  bool finite = true;
  for (int start = 0; start < frames; start += block)
  {
    FillExcerptInput(b, rate, start);
    if (burst != nullptr)
      Overwrite(b, start, burstStart, *burst);
    b.Run(*q);
    for (int i = 0; i < block; ++i)
    {
      if (finite && !(std::isfinite(b.outLeft[i]) && std::isfinite(b.outRight[i])))
      {
        ADD_FAILURE() << "program " << program << " at " << rate << " Hz, " << (burst ? burst->name : "no burst")
                      << ": output not finite at frame " << start + i;
        finite = false;
      }
      out.push_back(b.outLeft[i]);
      out.push_back(b.outRight[i]);
    }
  }
  return out;
}

// Rows: a rate and a quarter of the factory programs (so that the test runner can spread
// the table over several processes).
struct Row
{
  double rate;
  int quarter;
};

void PrintTo(const Row& row, std::ostream* os)
{
  *os << row.rate << " Hz, every 4th program from " << row.quarter;
}

class HostileInput : public testing::TestWithParam<Row>
{
};

TEST_P(HostileInput, OutputStaysFiniteAndSettlesOnTheUndisturbedOutput)
{
  const double rate = GetParam().rate;
  const int programs = Quarnix().NPresets();
  const int burstStart = int(kBurstStartSeconds * rate) + 37;
  const int compareFrom = burstStart + 256 + int(kSettleSeconds * rate);
  const int frames = compareFrom + int(kCompareSeconds * rate);
  for (int p = GetParam().quarter; p < programs; p += 4)
  {
    const std::vector<double> undisturbed = Render(p, rate, frames, burstStart, nullptr);
    for (const Burst& burst : kBursts)
    {
      const std::vector<double> disturbed = Render(p, rate, frames, burstStart, &burst);
      double worst = 0.0;
      for (size_t k = 2 * size_t(compareFrom); k < 2 * size_t(frames); ++k)
        worst = std::fmax(worst, std::fabs(disturbed[k] - undisturbed[k]));
      EXPECT_LE(worst, kTolerance) << "program " << p << " at " << rate << " Hz, " << burst.name << ": "
                                   << kSettleSeconds << " s after it the output is still off by " << worst;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileInput,
                         testing::Values(Row{44100.0, 0}, Row{44100.0, 1}, Row{44100.0, 2}, Row{44100.0, 3},
                                         Row{96000.0, 0}, Row{96000.0, 1}, Row{96000.0, 2}, Row{96000.0, 3}),
                         [](const testing::TestParamInfo<Row>& row) {
                           return std::to_string(int(row.param.rate)) + "_every4thFrom" +
                                  std::to_string(row.param.quarter);
                         });

// The program played for a while at 44.1 kHz, with the burst (if any) shortly before a
// reset (suspend and resume, or a new sample rate for odd programs), then the same signal
// on: the output from the reset on.
std::vector<double> RenderAcrossReset(int program, const Burst* burst)
{
  constexpr int kBlock = 256;
  constexpr int kBefore = 2048; // frames before the reset; the burst ends in them
  constexpr int kAfter = 2048;
  const double rates[] = {44100.0, program % 2 ? 96000.0 : 44100.0};
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, rates[0], kBlock);
  EXPECT_TRUE(q->RestorePreset(program));
  Block b(kBlock);
  std::vector<double> out;
  for (int start = 0; start < kBefore + kAfter; start += kBlock)
  {
    if (start == kBefore)
      Prepare(*q, rates[1], kBlock);
    FillExcerptInput(b, rates[0], start);
    if (burst != nullptr)
      Overwrite(b, start, kBefore - burst->frames - 100, *burst);
    b.Run(*q);
    if (start >= kBefore)
      for (int i = 0; i < kBlock; ++i)
      {
        out.push_back(b.outLeft[i]);
        out.push_back(b.outRight[i]);
      }
  }
  return out;
}

// A reset that clears every memory leaves nothing of what came before it: from then on
// an instance that met a burst plays what one that never did plays, to the last bit.
TEST(HostileInputReset, ClearsEveryMemorySoTheOutputMatchesAnUndisturbedInstanceExactly)
{
  // A loud burst well within what the chain takes fills every recursion with it.
  constexpr Burst kLoud{"loud burst", 512, 5000.0, true, true};
  const int programs = Quarnix().NPresets();
  for (int p = 0; p < programs; ++p)
  {
    const std::vector<double> undisturbed = RenderAcrossReset(p, nullptr);
    for (const Burst* burst : {&kBursts[1], &kLoud})
    {
      const std::vector<double> disturbed = RenderAcrossReset(p, burst);
      size_t differing = 0;
      for (size_t i = 0; i < undisturbed.size(); ++i)
        differing += disturbed[i] != undisturbed[i] ? 1 : 0; // a NaN differs too
      EXPECT_EQ(differing, 0u) << "program " << p << ", " << burst->name << " before a reset"
                               << (p % 2 ? " to 96 kHz" : "");
    }
  }
}
} // namespace
