#include "core/DenormalScope.h"
#include "units/Phaser.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "LaneWidths.h"

#include "ChainTestSignals.h"

namespace
{
using Halvaren::Phaser;
using Halvaren::StereoBuffer;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Distance between two angles on the circle.
double AngleDistance(double a, double b)
{
  const double d = std::fmod(std::fabs(a - b), kTwoPi);
  return std::min(d, kTwoPi - d);
}

TEST(Phaser, DepthZeroSkipsTheBlockAndFreezesTheLfo)
{
  Phaser p;
  p.depth = 0.0;
  StereoBuffer b;
  FillBlock(b, 256, 0.5, -0.5);
  p.ProcessBlock(b, 256);
  EXPECT_EQ(b.left[255], 0.5);
  EXPECT_EQ(b.right[0], -0.5);
  EXPECT_EQ(p.lfoPhase, 0.0);
  EXPECT_EQ(p.stages[0][0].z, 0.0);

  p.depth = 0.5;
  p.ProcessBlock(b, 256);
  EXPECT_GT(p.lfoPhase, 0.0);
}

TEST(Phaser, ImpulseResponseIsSixCascadedAllPasses)
{
  // Feedback 0 and a fixed coefficient: the wet path is (z^-1 - a)^6 / (1 - a z^-1)^6,
  // whose impulse response is built here by convolving the one-stage response
  // h[0] = -a, h[n] = (1 - a^2) a^(n-1) six times.
  const double d = 0.05;
  const double a = (1.0 - d) / (1.0 + d);
  const int n = 64;
  std::vector<double> one(n), cascade(n, 0.0);
  one[0] = -a;
  for (int i = 1; i < n; ++i)
    one[i] = (1.0 - a * a) * std::pow(a, i - 1);
  cascade[0] = 1.0;
  for (int s = 0; s < 6; ++s)
  {
    std::vector<double> next(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        next[i] += cascade[j] * one[i - j];
    cascade = next;
  }

  Phaser p;
  p.minDelay = p.maxDelay = d;
  p.SetFeedback(0.0);
  p.depth = 0.8;
  p.smoothedDepth = 0.8; // settled
  for (int i = 0; i < n; ++i)
  {
    const double in[2] = {i == 0 ? 1.0 : 0.0, 0.0};
    double out[2];
    p.ProcessSample(in, out);
    EXPECT_NEAR(out[0], in[0] + 0.8 * cascade[i], 1e-12) << i;
    EXPECT_NEAR(out[1], 0.0, 1e-12) << i;
  }
  EXPECT_NEAR(cascade[0], std::pow(a, 6), 1e-15); // 1 + D a^6 at the first sample
}

TEST(Phaser, RateTenthIsATwoHertzLfoAtEverySampleRate)
{
  // The rate is kept and recomputed for a new sample rate: the LFO period stays 0.5 s.
  for (double fs : {44100.0, 96000.0, 22050.0})
  {
    Phaser p;
    p.SetRate(0.1);
    p.SetSampleRate(fs);
    p.depth = 1.0;
    const double frame[2] = {0.0, 0.0};
    double out[2];
    const int quarter = static_cast<int>(fs / 8.0); // a quarter of the 0.5 s period
    for (int i = 0; i < quarter; ++i)
      p.ProcessSample(frame, out);
    EXPECT_NEAR(AngleDistance(p.lfoPhase, kTwoPi * 2.0 * quarter / fs), 0.0, 1e-9) << fs;
    const int period = static_cast<int>(fs / 2.0);
    for (int i = quarter; i < period; ++i)
      p.ProcessSample(frame, out);
    EXPECT_NEAR(AngleDistance(p.lfoPhase, 0.0), 0.0, 1e-9) << fs;
  }
}

TEST(Phaser, DelayRangeFollowsTheSampleRate)
{
  Phaser p;
  EXPECT_EQ(p.minDelay, 440.0 / (44100.0 / 2.0));
  EXPECT_EQ(p.maxDelay, 1600.0 / (44100.0 / 2.0));
  p.SetSampleRate(96000.0);
  EXPECT_DOUBLE_EQ(p.minDelay, 440.0 / 48000.0);
  EXPECT_DOUBLE_EQ(p.maxDelay, 1600.0 / 48000.0);
  p.SetSampleRate(0.0);
  p.SetSampleRate(INFINITY);
  EXPECT_EQ(p.sampleRate, 96000.0);
  p.SetSampleRate(44100.0); // back to the construction values exactly
  EXPECT_EQ(p.minDelay, 440.0 / (44100.0 / 2.0));
  EXPECT_EQ(p.lfoIncrement, Phaser().lfoIncrement);
}

TEST(Phaser, FullFeedbackBuildsDcUpAThousandfold)
{
  // The feedback control scales by 0.999, so a DC input settles in the wet path at
  // 1 / (1 - 0.999) = 1000 times its level; the output clip downstream limits it.
  Phaser p;
  p.SetFeedback(1.0);
  EXPECT_EQ(p.feedback, 0.999);
  p.depth = 1.0;
  // A fixed coefficient, so that DC passes the all-passes exactly; their delay at DC,
  // some 120 samples a loop, makes the build-up take a few seconds.
  p.minDelay = p.maxDelay = 0.05;
  StereoBuffer b;
  for (int k = 0; k < 2000; ++k)
  {
    FillBlock(b, 1024, 0.001, -0.001);
    p.ProcessBlock(b, 1024);
  }
  EXPECT_NEAR(p.lastLeft, 1.0, 1e-4);
  EXPECT_NEAR(b.left[1023], 0.001 + 1.0, 1e-4);
  EXPECT_NEAR(b.right[1023], -0.001 - 1.0, 1e-4);
}

// The bindings run the chain with flush-to-zero and denormals-are-zero; so run, the
// phaser's states decay to exact zero and never into denormal numbers, and nothing of
// its own is left in the output.
TEST(Phaser, SilenceAfterNoiseEndsInExactZero)
{
  DenormalScope denormals;
  Phaser p;
  p.SetFeedback(0.5);
  p.depth = 1.0;
  StereoBuffer b;
  FillNoise(b, 4410, 1.0);
  p.ProcessBlock(b, 4410);
  for (int k = 0; k < 100; ++k) // 10 s
  {
    FillBlock(b, 4410, 0.0, 0.0);
    p.ProcessBlock(b, 4410);
    for (int i = 0; i < 4410; ++i)
      ASSERT_FALSE(IsSubnormal(b.left[i]) || IsSubnormal(b.right[i])) << k << " " << i;
  }
  for (const auto& channel : p.stages)
    for (const auto& st : channel)
      EXPECT_EQ(st.z, 0.0);
  EXPECT_EQ(p.lastLeft, 0.0);
  EXPECT_EQ(p.lastRight, 0.0);
  EXPECT_EQ(b.left[4409], 0.0);
  EXPECT_EQ(b.right[4409], 0.0);
}

TEST(Phaser, SwitchedOffFadesTheWetPathOver500Frames)
{
  Phaser p;
  p.depth = 1.0;
  p.smoothedDepth = 1.0;
  p.SetBypass(true);
  StereoBuffer b;
  FillNoise(b, 600, 0.5);
  std::vector<double> dry(b.left, b.left + 600);
  p.ProcessBlock(b, 600);
  EXPECT_NE(b.left[100], dry[100]);
  EXPECT_EQ(b.left[499], dry[499]);
  EXPECT_FALSE(p.IsRunning());
}
} // namespace

namespace
{
// The block path (the LFO's coefficients for a stretch first, both channels side by side)
// computes exactly what frame-by-frame processing does, through a fade, over stretch
// boundaries and with feedback; and leaves the same state.
TEST(Phaser, BlockEqualsFrameByFrame)
{
  ForEachLaneWidth([&] {
    auto make = [] {
      Phaser p;
      p.SetSampleRate(48000.0);
      p.SetRate(0.3);
      p.SetFeedback(0.7);
      p.depth = 0.9;
      p.SetBypass(true); // a fade in progress
      p.SetBypass(false);
      return p;
    };
    Phaser block = make();
    Phaser frames = make();
    StereoBuffer b;
    FillNoise(b, 1000, 0.8);
    std::vector<double> left(b.left, b.left + 1000), right(b.right, b.right + 1000);
    for (int n : {1, 63, 64, 65, 300, 507})
    {
      ASSERT_LE(n, 1000);
      block.ProcessBlock(b, n);
      for (int i = 0; i < n; ++i)
      {
        const double in[2] = {left[i], right[i]};
        double out[2];
        frames.ProcessSample(in, out);
        ASSERT_EQ(b.left[i], out[0]) << n << " " << i;
        ASSERT_EQ(b.right[i], out[1]) << n << " " << i;
      }
      FillNoise(b, 1000, 0.8);
      std::copy(b.left, b.left + 1000, left.begin());
      std::copy(b.right, b.right + 1000, right.begin());
    }
    EXPECT_EQ(block.lfoPhase, frames.lfoPhase);
    EXPECT_EQ(block.smoothedDepth, frames.smoothedDepth);
    EXPECT_EQ(block.bypassRamp, frames.bypassRamp);
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < Phaser::kStages; ++s)
      {
        EXPECT_EQ(block.stages[c][s].z, frames.stages[c][s].z);
        EXPECT_EQ(block.stages[c][s].a, frames.stages[c][s].a);
      }
  });
}
} // namespace

namespace
{
// The phaser against the stage-by-stage arithmetic it stands for, written out here:
// per frame the LFO's coefficient, six all-passes y = z - a x, z = a y + x, the feedback
// of the last output, and the wet path scaled by the smoothed depth.
TEST(Phaser, MatchesStageByStageArithmeticWithFeedback)
{
  Phaser p;
  p.SetSampleRate(44100.0);
  p.SetRate(0.4);
  p.SetFeedback(0.9);
  p.depth = 0.7;
  double z[2][Phaser::kStages] = {};
  double last[2] = {0.0, 0.0};
  double phase = p.lfoPhase;
  double smoothed = p.smoothedDepth;
  StereoBuffer b;
  FillNoise(b, 4096, 0.9);
  std::vector<double> in[2] = {std::vector<double>(b.left, b.left + 4096),
                               std::vector<double>(b.right, b.right + 4096)};
  p.ProcessBlock(b, 4096);
  for (int i = 0; i < 4096; ++i)
  {
    const double l = std::sin(phase);
    phase += p.lfoIncrement;
    if (phase >= kTwoPi)
      phase -= kTwoPi;
    const double d = p.minDelay + (p.maxDelay - p.minDelay) * (l + 1.0) / 2.0;
    const double a = (1.0 - d) / (1.0 + d);
    smoothed = 0.0223 * 0.7 + 0.9777 * smoothed;
    for (int c = 0; c < 2; ++c)
    {
      double x = in[c][i] + p.feedback * last[c];
      for (int s = 0; s < Phaser::kStages; ++s)
      {
        const double y = z[c][s] - a * x;
        z[c][s] = a * y + x;
        x = y;
      }
      last[c] = x;
      const double out = in[c][i] + smoothed * x;
      ASSERT_NEAR(c == 0 ? b.left[i] : b.right[i], out, 1e-11) << c << " " << i;
    }
  }
}
} // namespace
