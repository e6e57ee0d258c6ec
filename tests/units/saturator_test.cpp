#include "units/Saturator.h"

#include <gtest/gtest.h>

#include "LaneWidths.h"

#include "ChainTestSignals.h"
#include "SaturatorTestCurve.h"
#include "units/InputProcessor.h"

namespace
{
using Halvaren::StereoBuffer;
using Sat = Halvaren::BasicSaturator<SaturatorTestCurve>;

// A saturator on the curve y = x/2 whose amount and drive have settled.
void SelectHalfCurveAndSettle(Sat& s, double amount)
{
  double table[SaturatorTestCurve::kPoints];
  FillCurveTable(table, [](double x) { return 0.5 * x; });
  s.SelectTable(table);
  s.amount = amount;
  StereoBuffer b;
  for (int k = 0; k < 4; ++k)
  {
    FillBlock(b, 1024, 0.0, 0.0);
    s.ProcessBlock(b, 1024);
  }
}

TEST(Saturator, SettledOutputCrossfadesBelowThresholdAndClipsAbove)
{
  ForEachLaneWidth([&] {
    // Settled a = amount, d = 5, curve x/2: wet = clip(2.5 a x). Below the threshold 0.5
    // the output is (1 - 2a) dry + 2a wet.
    struct Case
    {
      double amount, x, expected;
    } cases[] = {
      {0.25, 0.8, 0.5 * 0.8 + 0.5 * 0.5},
      {0.25, -0.4, 0.5 * -0.4 + 0.5 * -0.25},
      {0.1, 0.6, 0.8 * 0.6 + 0.2 * 0.15},
      {0.6, 0.5, 0.75},
      {0.6, 0.8, 1.0},
      {0.6, -0.9, -1.0},
      {1.0, 0.3, 0.75},
    };
    for (const Case& c : cases)
    {
      Sat s(0);
      SelectHalfCurveAndSettle(s, c.amount);
      StereoBuffer b;
      FillBlock(b, 8, c.x, -c.x);
      s.ProcessBlock(b, 8);
      EXPECT_NEAR(b.left[7], c.expected, 1e-12) << c.amount << " " << c.x;
      EXPECT_NEAR(b.right[7], -c.expected, 1e-12) << c.amount << " " << c.x;
    }
  });
}

TEST(Saturator, FreshSaturatorFadesInFromZero)
{
  // Construction smoothing 0.99/0.01: first frame a = 0.01, d = 0.05, k = 0.02, identity curve.
  Sat s(0);
  s.amount = 1.0;
  StereoBuffer b;
  FillBlock(b, 2, 0.5, 0.5);
  s.ProcessBlock(b, 2);
  const double a0 = 0.01, d0 = 0.05;
  EXPECT_NEAR(b.left[0], 0.98 * 0.5 + 0.02 * a0 * d0 * 0.5, 1e-15);
  const double a1 = 0.01 + 0.99 * a0, d1 = 0.05 + 0.99 * d0;
  EXPECT_NEAR(b.left[1], (1 - 2 * a1) * 0.5 + 2 * a1 * a1 * d1 * 0.5, 1e-15);

  // A selected curve runs with 0.9777/0.0223, threshold 0.5, factor 2 and linear lookup.
  s.threshold = 0.25;
  s.factor = 4.0;
  s.SelectTable(nullptr);
  EXPECT_EQ(s.threshold, 0.5);
  EXPECT_EQ(s.factor, 2.0);
  EXPECT_EQ(s.amountInput, 0.0223);
  EXPECT_EQ(s.driveCoeff, 0.9777);
  EXPECT_EQ(s.curve.interpolation, 1);
  EXPECT_EQ(s.curve.current.data[511], 1.0); // null keeps the identity
}

TEST(Saturator, AmountZeroAndOversizeBlocksPassUntouched)
{
  Sat s(1);
  StereoBuffer b;
  FillBlock(b, 1024, 0.7, -0.3);
  s.ProcessBlock(b, 1024); // amount exactly 0
  EXPECT_EQ(b.left[1023], 0.7);
  EXPECT_EQ(s.smoothedAmount, 0.0);
  EXPECT_EQ(s.smoothedDrive, 0.0);

  s.amount = 1.0;
  StereoBuffer big;
  FillBlock(big, 2048, 0.7, -0.3);
  s.ProcessBlock(big, 2048); // longer than the saturator's 1024-frame buffer
  EXPECT_EQ(big.left[0], 0.7);
  EXPECT_EQ(big.right[2047], -0.3);
  StereoBuffer small;
  FillBlock(small, 16, 0.7, -0.3);
  s.ProcessBlock(small, 17); // longer than the block itself
  EXPECT_EQ(small.left[0], 0.7);
  EXPECT_EQ(s.smoothedAmount, 0.0);
}

TEST(Saturator, CurveModesReadTheirFactoryTables)
{
  EXPECT_EQ(Halvaren::SaturatorCore::FactoryTableIndex(0), 82);
  EXPECT_EQ(Halvaren::SaturatorCore::FactoryTableIndex(1), 84);
  EXPECT_EQ(Halvaren::SaturatorCore::FactoryTableIndex(2), -1);
}

using Input = Halvaren::BasicInputProcessor<SaturatorTestCurve>;

TEST(InputProcessor, ChannelModes)
{
  struct Case
  {
    int mode;
    double left, right;
  } cases[] = {
    {0, 0.8, -0.2}, {1, -0.2, 0.8}, {2, 0.3, 0.3}, {3, 0.8, 0.8}, {4, -0.2, -0.2}, {7, 0.8, -0.2},
  };
  for (const Case& c : cases)
  {
    Input in;
    in.channelMode = c.mode;
    in.gainState = 1.0; // settled at unity
    StereoBuffer b;
    FillBlock(b, 64, 0.8, -0.2);
    in.ProcessBlock(b, 64);
    EXPECT_NEAR(b.left[63], c.left, 1e-15) << c.mode;
    EXPECT_NEAR(b.right[63], c.right, 1e-15) << c.mode;
  }
}

TEST(InputProcessor, GainSettlesWithItsSmoothing)
{
  Input in;
  StereoBuffer b;
  FillBlock(b, 300, 1.0, -1.0);
  in.ProcessBlock(b, 300);
  for (int n : {0, 1, 10, 299})
  {
    EXPECT_NEAR(b.left[n], 1.0 - std::pow(0.9777, n + 1), 1e-12) << n;
    EXPECT_NEAR(b.right[n], -(1.0 - std::pow(0.9777, n + 1)), 1e-12) << n;
  }
  // Volume 0 from unity fades with 0.9777 a frame.
  in.gainState = 1.0;
  in.volume = 0.0;
  FillBlock(b, 300, 1.0, 1.0);
  in.ProcessBlock(b, 300);
  EXPECT_NEAR(b.left[0], 0.9777, 1e-15);
  EXPECT_NEAR(b.left[99], std::pow(0.9777, 100), 1e-12);
}

TEST(InputProcessor, DcOffsetSettlesAndStopsAtOnceAtHalf)
{
  for (double value : {1.0, 0.0, 0.75})
  {
    Input in;
    in.gainState = 1.0;
    in.offsetValue = value;
    const double target = 2.0 * value - 1.0;
    StereoBuffer b;
    FillBlock(b, 1000, 0.0, 0.0);
    in.ProcessBlock(b, 1000);
    EXPECT_NEAR(b.left[0], 0.001 * target, 1e-15) << value;
    EXPECT_NEAR(b.right[999], target * (1.0 - std::pow(0.999, 1000)), 1e-12) << value;
  }

  Input in;
  in.gainState = 1.0;
  in.offsetValue = 0.8;
  StereoBuffer b;
  FillBlock(b, 500, 0.0, 0.0);
  in.ProcessBlock(b, 500);
  const double kept = in.offsetState;
  ASSERT_GT(kept, 0.2);

  in.offsetValue = 0.5; // off at once, no fade
  FillBlock(b, 500, 0.25, 0.25);
  in.ProcessBlock(b, 500);
  EXPECT_NEAR(b.left[0], 0.25, 1e-15);
  EXPECT_EQ(in.offsetState, kept);

  in.offsetValue = 0.6; // resumes from the kept value
  in.ProcessBlock(b, 1);
  EXPECT_NEAR(b.left[0], 0.25 + 0.001 * 0.2 + 0.999 * kept, 1e-15);
}

TEST(InputProcessor, EndsWithItsSaturatorAndRefusesOversizeBlocks)
{
  Input in;
  in.gainState = 1.0;
  SelectHalfCurveAndSettle(in.saturator, 0.6);
  StereoBuffer b;
  FillBlock(b, 4, 0.5, 0.1);
  in.channelMode = 1;
  in.ProcessBlock(b, 4);
  EXPECT_NEAR(b.left[3], 0.6 * 5.0 * 0.5 * 0.1, 1e-12);
  EXPECT_NEAR(b.right[3], 0.75, 1e-12);

  StereoBuffer big;
  FillBlock(big, 2048, 0.5, 0.1);
  in.ProcessBlock(big, 2048); // longer than the 1024-frame scratch
  EXPECT_EQ(big.left[2047], 0.5);
  EXPECT_EQ(big.right[0], 0.1);
}
} // namespace

namespace
{
// The saturators read their curve from the factory tables: mode 0 takes table 82 with
// linear lookup, and a fully driven saturator follows that curve, clipped to [-1, 1].
TEST(SaturatorWithFactoryCurve, SelectsTheTableOfItsMode)
{
  Halvaren::DistortionDataProvider provider;
  Halvaren::Saturator sat(0);
  sat.SelectCurve(provider);
  const double* table = provider.Table(82);
  for (int i = 0; i < 512; i += 37)
    EXPECT_EQ(sat.curve.current.data[i], table[i]) << i;
  EXPECT_EQ(sat.curve.interpolation, 1);
  EXPECT_EQ(sat.threshold, 0.5);
  EXPECT_EQ(sat.factor, 2.0);

  Halvaren::InputProcessor input;
  input.saturator.SelectCurve(provider);
  EXPECT_EQ(input.saturator.curve.current.data[100], table[100]);
}
} // namespace

namespace
{
// The saturator's sound follows its curve's current table, whether that changed through
// a selection or was written directly, and a curve that takes one half from its second
// table plays that half.
TEST(SaturatorWithFactoryCurve, FollowsTheCurrentTableAndItsHalfSource)
{
  Halvaren::Saturator s(0);
  double table[512];
  for (int i = 0; i < 512; ++i)
    table[i] = 0.3 * std::sin(0.02 * i);
  s.SelectTable(table);
  s.amount = 1.0;
  StereoBuffer b;
  for (int k = 0; k < 40; ++k) // settles amount and drive
  {
    FillBlock(b, 1024, 0.0, 0.0);
    s.ProcessBlock(b, 1024);
  }
  auto check = [&](const char* what) {
    Halvaren::DistortionCurve reference;
    reference.CopyFrom(s.curve);
    reference.UpdateOutputTable();
    const double gain = s.smoothedAmount * s.smoothedDrive;
    FillNoise(b, 256, 1.0);
    const std::vector<double> in(b.left, b.left + 256);
    s.ProcessBlock(b, 256);
    for (int i = 0; i < 256; ++i)
    {
      const double y = Halvaren::HoldIn(gain * reference.Lookup(in[i], reference.output.data), -1.0, 1.0);
      ASSERT_EQ(b.left[i], y) << what << " " << i;
    }
  };
  check("selected");
  for (int i = 0; i < 512; ++i)
    s.curve.WritablePoints()[i] = -0.2 * std::cos(0.01 * i);
  check("written");
  for (int i = 0; i < 512; ++i)
    s.curve.second.data[i] = 0.9;
  s.curve.halfSource = 1;
  check("first half from second");
}
} // namespace

namespace
{
// A settled saturator's block, at every lane width and with blocks that leave two- and
// one-frame tails, is exactly the per-sample formula: the lookup under the curve's
// interpolation, scaled and clipped, faded in from the dry sample below the threshold.
TEST(SaturatorWithFactoryCurve, SettledBlocksAreThePerSampleFormulaAtEveryWidth)
{
  struct Case
  {
    double amount;
    int32_t interpolation;
    int frames;
  };
  const Case cases[] = {
    {1.0, Halvaren::kInterpolationLinear, 256}, {0.3, Halvaren::kInterpolationLinear, 7},
    {0.3, Halvaren::kInterpolationCosine, 13},  {0.8, Halvaren::kInterpolationCosine, 1},
    {0.2, Halvaren::kInterpolationNone, 11},
  };
  ForEachLaneWidth([&] {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << "amount " << c.amount << ", interpolation " << c.interpolation
                                      << ", " << c.frames << " frames");
      Halvaren::Saturator s(0);
      double table[512];
      for (int i = 0; i < 512; ++i)
        table[i] = 0.7 * std::sin(0.013 * i * i / 512.0 + 0.02 * i);
      s.SelectTable(table);
      s.curve.interpolation = c.interpolation;
      s.amount = c.amount;
      StereoBuffer b;
      for (int k = 0; k < 40; ++k) // settles amount and drive
      {
        FillBlock(b, 1024, 0.0, 0.0);
        s.ProcessBlock(b, 1024);
      }
      const double a = s.smoothedAmount;
      const double gain = a * s.smoothedDrive;
      const double k = a * s.factor;
      FillNoise(b, c.frames, 1.2);
      const std::vector<double> left(b.left, b.left + c.frames), right(b.right, b.right + c.frames);
      s.ProcessBlock(b, c.frames);
      for (int i = 0; i < c.frames; ++i)
        for (auto [in, out] : {std::pair{left[i], b.left[i]}, std::pair{right[i], b.right[i]}})
        {
          const double y = Halvaren::HoldIn(gain * s.curve.Lookup(in, s.curve.current.data), -1.0, 1.0);
          ASSERT_EQ(out, a < s.threshold ? (1.0 - k) * in + k * y : y) << i;
        }
    }
  });
}
} // namespace
