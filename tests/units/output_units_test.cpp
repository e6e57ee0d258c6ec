/*
 * Tests the output limiter and the envelope follower against values worked out by hand.
 * SettledLimiter gives a limiter with no threshold glide left, so the knee tests see a fixed
 * curve. The glide itself is checked from a fresh limiter after one UpdateKnee. Envelope blocks
 * last exactly one time constant, so the envelope lands at 1 - e^-1 on attack and at e^-1 of its
 * start on release. The limiter's block path is compared bit for bit with UpdateKnee followed by
 * two ProcessSample calls per frame.
 */
#include "units/OutputUnits.h"

#include <cmath>

#include <gtest/gtest.h>

#include "LaneWidths.h"

#include "ChainTestSignals.h"

namespace
{
using Halvaren::StereoBuffer;

// Setting both thresholds before UpdateKnee leaves nothing for the smoothing to move.
Halvaren::OutputLimiter SettledLimiter(double threshold)
{
  Halvaren::OutputLimiter lim;
  lim.threshold = lim.smoothedThreshold = threshold;
  lim.UpdateKnee();
  return lim;
}

TEST(OutputLimiter, KneeTable)
{
  // T = S = 0.5, W = 0.02, R = 1000: identity below 0.49, quadratic knee up to 0.51,
  // slope 1/1000 through (0.5, 0.5) above.
  const Halvaren::OutputLimiter lim = SettledLimiter(0.5);
  EXPECT_EQ(lim.ratio, 1000.0);
  EXPECT_NEAR(lim.kneeWidth, 0.02, 1e-15);
  // Above the knee y = 0.5 + (x - 0.5) / 1000, so x = 2.0 gives 0.5015. At the knee centre the
  // output drops by 0.999 * 0.01^2 / 0.04 = 0.0024975.
  struct Case
  {
    double x, expected;
  } cases[] = {
    {0.45, 0.45},
    {-0.2, -0.2},
    {0.5, 0.5 + (0.001 - 1.0) * 0.01 * 0.01 / 0.04},
    {0.49, 0.49},
    {0.51, 0.5 + 0.01 / 1000.0},
    {2.0, 0.5015},
    {-2.0, -0.5015},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(lim.ProcessSample(c.x), c.expected, 1e-12) << c.x;
  // The knee-centre case again, written as the literal 0.5 - 0.0024975.
  EXPECT_NEAR(lim.ProcessSample(0.5), 0.4975025, 1e-12);
}

TEST(OutputLimiter, CurveIsContinuousAndMonotonicOnceSettled)
{
  for (double t : {0.01, 0.3, 0.705, 1.0})
  {
    const Halvaren::OutputLimiter lim = SettledLimiter(t);
    double prev = lim.ProcessSample(0.0);
    for (int i = 1; i <= 40000; ++i)
    {
      const double y = lim.ProcessSample(i * 1e-4);
      EXPECT_GE(y, prev - 1e-12) << t << " " << i;
      // Input steps are 1e-4 and the slope never exceeds 1, so a larger rise means a jump at a
      // knee edge.
      EXPECT_LT(y - prev, 1.01e-4) << t << " " << i; // no jump anywhere
      prev = y;
    }
  }
}

TEST(OutputLimiter, ThresholdSmoothingMovesTheKneeEdges)
{
  Halvaren::OutputLimiter lim;
  lim.threshold = 0.2;
  lim.UpdateKnee();
  // One one-pole step of 0.0056 from the starting 0.705 toward 0.2 gives s = 0.702172. The knee
  // edges sit at s ± 0.01.
  const double s = 0.0056 * 0.2 + 0.9944 * 0.705;
  EXPECT_NEAR(lim.smoothedThreshold, s, 1e-15);
  EXPECT_NEAR(lim.kneeLow, s - 0.01, 1e-15);
  EXPECT_NEAR(lim.kneeHigh, s + 0.01, 1e-15);

  lim.mode = 0; // off: only the threshold moves, the knee stays
  lim.UpdateKnee();
  EXPECT_NEAR(lim.kneeLow, s - 0.01, 1e-15);
}

TEST(EnvFollower, AttackAndReleaseTimeConstants)
{
  for (double fs : {44100.0, 48000.0, 96000.0})
  {
    Halvaren::EnvFollower f;
    f.SetSampleRate(fs);
    f.SetTimes(0.01, 0.5);
    // For example, 441 samples at 44.1 kHz, which is one attack time constant.
    const int attack = static_cast<int>(std::lround(0.01 * fs));
    StereoBuffer b;
    FillBlock(b, attack, 1.0, -2.0); // full scale; beyond it is held to 1
    f.ProcessBlock(b, attack);
    EXPECT_NEAR(f.envelopeLeft, 1.0 - std::exp(-1.0), 1e-9) << fs;
    EXPECT_NEAR(f.envelopeRight, 1.0 - std::exp(-1.0), 1e-9) << fs;
    EXPECT_EQ(b.right[0], -2.0); // the block is only read
    // Other threads see the envelopes as the block left them.
    EXPECT_EQ(f.PublishedLevel(true), f.envelopeLeft);
    EXPECT_EQ(f.PublishedLevel(false), f.envelopeRight);

    const double start = f.envelopeLeft;
    const int release = static_cast<int>(std::lround(0.5 * fs));
    FillBlock(b, release, 0.0, 0.0);
    f.ProcessBlock(b, release);
    EXPECT_NEAR(f.envelopeLeft, start * std::exp(-1.0), 1e-9) << fs;
  }
}

TEST(EnvFollower, SilenceEndsAtZeroNotInDenormals)
{
  Halvaren::EnvFollower f;
  f.SetSampleRate(48000.0);
  f.SetTimes(0.01, 0.01);
  StereoBuffer b;
  FillBlock(b, 4800, 1.0, 1.0);
  f.ProcessBlock(b, 4800);
  // 7.3 s of silence: a free decay would stand near exp(-730), deep in the subnormals.
  FillBlock(b, 4800, 0.0, 0.0);
  for (int k = 0; k < 73; ++k)
    f.ProcessBlock(b, 4800);
  // Left must reach exact zero; right is only required to stay out of the subnormals.
  EXPECT_EQ(f.envelopeLeft, 0.0);
  EXPECT_FALSE(IsSubnormal(f.envelopeRight));
}

TEST(EnvFollower, RampRunsTwicePerFrameAndBadSettingsAreIgnored)
{
  Halvaren::EnvFollower f;
  f.SetBypass(true);
  StereoBuffer b;
  FillBlock(b, 250, 0.0, 0.0);
  // The bypass ramp is still above zero after 249 frames and reaches zero on the 250th.
  f.ProcessBlock(b, 249);
  EXPECT_GT(f.bypassRamp, 0.0);
  f.ProcessBlock(b, 1);
  EXPECT_EQ(f.bypassRamp, 0.0);

  const double attack = f.attackCoeff;
  f.SetSampleRate(0.0);
  f.SetSampleRate(NAN);
  f.SetTimes(-1.0, 0.5);
  f.SetTimes(0.01, 0.0);
  // None of the four out-of-range calls change anything. The defaults stay 44.1 kHz and a 0.3 s
  // attack.
  EXPECT_EQ(f.sampleRate, 44100.0);
  EXPECT_EQ(f.attackCoeff, attack);
  EXPECT_NEAR(attack, std::exp(-1.0 / (44100.0 * 0.3)), 1e-15);
}
} // namespace

namespace
{
// The limiter's block path equals a knee update and both samples per frame, while the
// threshold glides and after it has settled.
TEST(OutputLimiter, BlockEqualsFrameByFrame)
{
  ForEachLaneWidth([&] {
    // Both limiters start mid-glide from 0.9 toward 0.4, so the comparison covers a moving knee.
    Halvaren::OutputLimiter block, frames;
    for (Halvaren::OutputLimiter* l : {&block, &frames})
    {
      l->threshold = 0.4;
      l->smoothedThreshold = 0.9;
    }
    StereoBuffer b;
    for (int round = 0; round < 6; ++round)
    {
      FillNoise(b, 2048, 1.2);
      // Copies of the input are taken because ProcessBlock overwrites b in place.
      std::vector<double> left(b.left, b.left + 2048), right(b.right, b.right + 2048);
      block.ProcessBlock(b.left, b.right, 2048);
      for (int i = 0; i < 2048; ++i)
      {
        // The knee moves once per frame, before both channels' samples.
        frames.UpdateKnee();
        ASSERT_EQ(b.left[i], frames.ProcessSample(left[i])) << round << " " << i;
        ASSERT_EQ(b.right[i], frames.ProcessSample(right[i])) << round << " " << i;
      }
    }
    EXPECT_EQ(block.smoothedThreshold, frames.smoothedThreshold);
    EXPECT_EQ(block.kneeLow, frames.kneeLow);
    EXPECT_EQ(block.kneeHigh, frames.kneeHigh);
  });
}
} // namespace
