/*
 * Tests the polynomial sine helpers and the smoothing glide. The sines are checked against
 * std::sin over a dense grid and must be exact at their anchor points. A BlockGlide, run by
 * RunGlided or stepped by Next, must hand out the same values bit for bit as calling SmoothStep
 * once per frame. Once the glide's scope ends, the glided field must hold the last value.
 */
#include "units/ChainMath.h"
#include "units/Sine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using namespace Halvaren;
constexpr double kPi = std::numbers::pi;

// The polynomial sines against the library's over a dense grid and at the points where
// the reductions change branch; exact where the reductions promise it.
TEST(Sine, AgreesWithTheLibraryEverywhereAndIsExactAtItsAnchors)
{
  const int n = 200000;
  for (int k = 0; k <= n; ++k)
  {
    const double f = double(k) / n; // [0, 1]
    ASSERT_NEAR(SinPi(f - 0.5), std::sin(kPi * (f - 0.5)), 4e-16) << f;
    ASSERT_NEAR(SinPiUnit(f), std::sin(kPi * f), 4e-16) << f;
    ASSERT_NEAR(CosineWeight(f), (1.0 - std::cos(kPi * f)) / 2.0, 4e-16) << f;
    if (k < n)
    {
      ASSERT_NEAR(SinTurns(f), std::sin(2.0 * kPi * f), 1e-15) << f;
    }
  }
  // These offsets sit a few ulps either side of each quarter turn; 0.25 - 1e-17 rounds to 0.25
  // itself in double, since the spacing below 0.25 is about 2.8e-17.
  for (double t : {0.25 - 1e-17, 0.25 + 1e-16, 0.5 - 1e-16, 0.75 - 1e-16, 0.75 + 1e-16, 1.0 - 1e-16})
    EXPECT_NEAR(SinTurns(t), std::sin(2.0 * kPi * t), 1e-15) << t;
  EXPECT_EQ(SinPi(0.5), 1.0);
  EXPECT_EQ(SinPi(-0.5), -1.0);
  EXPECT_EQ(SinPiUnit(0.0), 0.0);
  EXPECT_EQ(SinPiUnit(1.0), 0.0);
  EXPECT_EQ(SinTurns(0.0), 0.0);
  EXPECT_EQ(SinTurns(0.25), 1.0);
  EXPECT_EQ(SinTurns(0.5), 0.0);
  EXPECT_EQ(SinTurns(0.75), -1.0);
  EXPECT_EQ(CosineWeight(0.0), 0.0);
  EXPECT_EQ(CosineWeight(0.5), 0.5);
  EXPECT_EQ(CosineWeight(1.0), 1.0);
}

TEST(Sine, PhasesOutsideOneTurnAreReduced)
{
  // At t = 1e6 + 0.125 the product 2*pi*t has an ulp near 1e-9, so the reference itself is only
  // that good, hence the looser bound.
  for (double t : {-0.25, -1.75, 1.25, 7.1, 1e6 + 0.125})
    EXPECT_NEAR(SinTurns(t), std::sin(2.0 * kPi * t), 1e-9) << t;
  // A NaN phase must come out as NaN, not be reduced to some finite value.
  EXPECT_TRUE(std::isnan(SinTurns(std::numeric_limits<double>::quiet_NaN())));
}

// What a glide hands out is what stepping the smoother every frame gives, bit for bit,
// through the gliding and the settled stretch; the field holds the last value after.
TEST(BlockGlide, EqualsSteppingEveryFrame)
{
  struct Case
  {
    double start, target;
    Smoothing weights;
    int frames;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
    {0.0, 0.7, kAmountSmoothing, 5000},    // settles inside the block
    {0.3, 0.3, kAmountSmoothing, 64},      // starts at the target
    {1.0, 0.0, kThresholdSmoothing, 3000}, // still moving at the end
    {0.2, -0.9, kOffsetSmoothing, 40000},
    {0.5, nan, kInitialSmoothing, 16},     // a NaN target keeps stepping into NaN
  };
  for (const Case& c : cases)
  {
    // SmoothStep updates stepped in place and returns the new value; done once per frame this is
    // the reference.
    double stepped = c.start;
    std::vector<double> expected;
    for (int i = 0; i < c.frames; ++i)
      expected.push_back(SmoothStep(stepped, c.weights.keep, c.weights.input, c.target));

    double field = c.start;
    // Filled with -7.0 so that a frame the glide never hands out shows up as a mismatch.
    std::vector<double> got(c.frames, -7.0);
    {
      // The inner scope closes before field is compared, so whatever the glide writes back is in
      // field by then.
      BlockGlide glide(field, c.weights.keep, c.weights.input, c.target);
      RunGlided(glide, c.frames, [&](int i, double v) { got[i] = v; });
    }
    for (int i = 0; i < c.frames; ++i)
    {
      // NaN never equals itself, so NaN frames are matched with isnan alone.
      if (std::isnan(expected[i]))
        ASSERT_TRUE(std::isnan(got[i])) << i;
      else
        ASSERT_EQ(got[i], expected[i]) << c.start << " -> " << c.target << " frame " << i;
    }
    if (std::isnan(stepped))
      EXPECT_TRUE(std::isnan(field));
    else
      EXPECT_EQ(field, stepped);
  }
}

TEST(BlockGlide, TwoGlidesRunUntilBothSettle)
{
  // a and b are the glided fields; sa and sb are stepped by hand as the reference.
  double a = 0.0, b = 1.0, sa = 0.0, sb = 1.0;
  const int frames = 6000;
  std::vector<double> ga(frames), gb(frames);
  {
    BlockGlide fast(a, kAmountSmoothing.keep, kAmountSmoothing.input, 0.4);
    BlockGlide slow(b, kOffsetSmoothing.keep, kOffsetSmoothing.input, 0.1);
    // One value of each glide arrives per frame; each must keep matching its own stepping after
    // the faster one has settled.
    RunGlided(fast, slow, frames, [&](int i, double x, double y) {
      ga[i] = x;
      gb[i] = y;
    });
  }
  for (int i = 0; i < frames; ++i)
  {
    ASSERT_EQ(ga[i], SmoothStep(sa, kAmountSmoothing.keep, kAmountSmoothing.input, 0.4)) << i;
    ASSERT_EQ(gb[i], SmoothStep(sb, kOffsetSmoothing.keep, kOffsetSmoothing.input, 0.1)) << i;
  }
  EXPECT_EQ(a, sa);
  EXPECT_EQ(b, sb);
}

TEST(OnePoleSmoother, StepsWithItsWeightsAndGlidesTheSame)
{
  OnePoleSmoother s;
  EXPECT_EQ(s.keep, 0.99);
  EXPECT_EQ(s.input, 0.01);
  s.SetCoefficients(kBypassMixSmoothing);
  // From 0, one step toward 1.0 gives input times 1.0, so this smoothing takes in 0.012 and keeps
  // 0.988; the second step is 0.988 * 0.012 + 0.012.
  EXPECT_EQ(s.Step(1.0), 0.012);
  EXPECT_EQ(s.Step(1.0), 0.012 + 0.988 * 0.012);
  // t copies s after two steps, so the glide from t and further steps of s start from the same
  // value.
  OnePoleSmoother t = s;
  {
    BlockGlide g = t.Glide(1.0);
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(g.Next(), s.Step(1.0));
  }
  // The glide's last value has been written back into t.value.
  EXPECT_EQ(t.value, s.value);
}
} // namespace
