/*
 * Checks the 512-point distortion curve. It starts as the identity in its current, second and
 * output tables. Lookup maps an input in [-1, 1] onto the grid and interpolates by step, linear or
 * raised-cosine weighting, and LookupBlock must match it exactly. SetValues and AssignValues clamp
 * and clean incoming points, and Normalize rescales to a unit peak. UpdateOutputTable builds the
 * output table from current, taking one half from second when asked, and CopyFrom duplicates the
 * settings, name and tables.
 */
#include "units/DistortionCurve.h"

#include <gtest/gtest.h>

#include "LaneWidths.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using Halvaren::DistortionCurve;

// Maps point i of the 512-point grid to its input value: i = 0 gives -1 and i = 511 gives 1, while
// i = 255 gives -1/511, so no point lies exactly on 0.
double GridX(int i) { return 2.0 * i / 511.0 - 1.0; }

TEST(DistortionCurve, StartsAsIdentityInEveryTable)
{
  DistortionCurve c;
  EXPECT_EQ(c.pointCount, 512);
  EXPECT_EQ(c.interpolation, Halvaren::kInterpolationCosine);
  for (int i : {0, 255, 256, 511})
  {
    EXPECT_NEAR(c.current.data[i], GridX(i), 1e-15);
    EXPECT_EQ(c.second.data[i], c.current.data[i]);
    EXPECT_EQ(c.output.data[i], c.current.data[i]);
  }
  // The ends are compared exactly, not by nearness, because the grid formula yields exactly -1 and
  // 1 there.
  EXPECT_EQ(c.current.data[0], -1.0);
  EXPECT_EQ(c.current.data[511], 1.0);
}

// A curve whose points are i*i makes the three interpolations distinguishable.
TEST(DistortionCurve, LookupInterpolations)
{
  DistortionCurve c;
  std::vector<double> table(512);
  for (int i = 0; i < 512; ++i)
    table[i] = i * i;
  const double x = GridX(100) + 0.25 * (2.0 / 511.0); // a quarter of the way to point 101
  // Mode 0 holds point 100. Mode 1 mixes points 100 and 101 by 0.75 and 0.25, giving 7500 +
  // 2550.25 = 10050.25. Mode 2 replaces the fraction 0.25 by (1 - cos(0.25π)) / 2 ≈ 0.146.
  struct Case
  {
    int interpolation;
    double expected;
  } cases[] = {
    {0, 100.0 * 100.0},
    {1, 0.75 * 10000.0 + 0.25 * 10201.0},
    {2, (1 - (1 - std::cos(0.25 * std::numbers::pi)) / 2) * 10000.0 + (1 - std::cos(0.25 * std::numbers::pi)) / 2 * 10201.0},
    {7, 0.75 * 10000.0 + 0.25 * 10201.0}, // unknown modes read as linear
  };
  for (const Case& k : cases)
  {
    c.interpolation = k.interpolation;
    EXPECT_NEAR(c.Lookup(x, table.data()), k.expected, 1e-7) << k.interpolation;
    // Outside the range clamps to the end points; +1 reads the last point.
    EXPECT_EQ(c.Lookup(-1.7, table.data()), c.Lookup(-1.0, table.data()));
    EXPECT_EQ(c.Lookup(-1.0, table.data()), 0.0);
    EXPECT_EQ(c.Lookup(1.0, table.data()), 511.0 * 511.0);
    EXPECT_EQ(c.Lookup(-std::numeric_limits<double>::infinity(), table.data()), 0.0);
    EXPECT_EQ(c.Lookup(std::numeric_limits<double>::infinity(), table.data()), 511.0 * 511.0);
    // A NaN input reads point 0, as minus infinity does.
    EXPECT_EQ(c.Lookup(std::nan(""), table.data()), 0.0);
  }
  // Input 0 sits at grid position (0 + 1) * 0.5 * 511 = 255.5, halfway between points 255 and 256.
  c.interpolation = 0;
  EXPECT_EQ(c.Lookup(0.0, table.data()), 255.0 * 255.0); // steps hold up to the next point
  // A null table reads as 0 rather than being dereferenced.
  EXPECT_EQ(c.Lookup(0.5, nullptr), 0.0);
  c.interpolation = 1;
  // The output table still holds the identity, so a linear lookup returns its own input.
  EXPECT_NEAR(c.Lookup(0.5, c.output.data), 0.5, 1e-12);
}

TEST(DistortionCurve, SetValuesCleansAndRejectsBadSources)
{
  DistortionCurve c;
  std::vector<double> v(512, 0.25);
  v[10] = std::nan("");
  v[11] = std::numeric_limits<double>::infinity();
  v[20] = 3.5;
  v[21] = -7.0;
  v[22] = 4.9e-324;
  // NaN and infinity become 0, points outside [-1, 1] are clamped to the nearer end, and the
  // smallest subnormal is kept unchanged rather than flushed.
  c.SetValues(v.data());
  EXPECT_EQ(c.current.data[10], 0.0);
  EXPECT_EQ(c.current.data[11], 0.0);
  EXPECT_EQ(c.current.data[20], 1.0);
  EXPECT_EQ(c.current.data[21], -1.0);
  EXPECT_EQ(c.current.data[22], 4.9e-324);
  EXPECT_EQ(c.current.data[0], 0.25);

  // A null source and sources of any length but 512 change nothing, so point 0 keeps 0.25. The
  // 512-long source with 2.0 at point 0 is then applied and clamped to 1.
  c.SetValues(nullptr);
  std::vector<double> shortSource(511, 0.5), longSource(513, 0.5);
  c.AssignValues(shortSource);
  c.AssignValues(longSource);
  EXPECT_EQ(c.current.data[0], 0.25);
  v[0] = 2.0;
  c.AssignValues(v);
  EXPECT_EQ(c.current.data[0], 1.0);
  EXPECT_EQ(c.current.data[10], 0.0);
}

TEST(DistortionCurve, NormalizeScalesToUnitPeakOrLeavesSilence)
{
  DistortionCurve c;
  for (int i = 0; i < 512; ++i)
    c.current.data[i] = 0.25 * GridX(i);
  // A peak of 0.25 is scaled by 4, which restores the identity grid.
  c.Normalize();
  for (int i : {0, 100, 511})
    EXPECT_DOUBLE_EQ(c.current.data[i], GridX(i));

  for (int i = 0; i < 512; ++i)
    c.current.data[i] = i == 7 ? 1e-17 : 0.0;
  // A peak of 1e-17 counts as silence: Normalize leaves the table as it is rather than dividing by
  // it.
  c.Normalize();
  EXPECT_EQ(c.current.data[7], 1e-17);
}

TEST(DistortionCurve, OutputTableTakesOneHalfFromSecondWhenAsked)
{
  DistortionCurve c;
  for (int i = 0; i < 512; ++i)
  {
    c.current.data[i] = 0.5;
    c.second.data[i] = -0.5;
  }
  const struct
  {
    int halfSource;
    double first, last;
  } cases[] = {{0, 0.5, 0.5}, {1, -0.5, 0.5}, {2, 0.5, -0.5}};
  for (const auto& k : cases)
  {
    c.halfSource = k.halfSource;
    c.UpdateOutputTable();
    EXPECT_EQ(c.output.data[0], k.first);
    EXPECT_EQ(c.output.data[255], k.first);
    EXPECT_EQ(c.output.data[256], k.last);
    EXPECT_EQ(c.output.data[511], k.last);
  }
}

TEST(DistortionCurve, CopyFromTakesSettingsTablesAndName)
{
  DistortionCurve a, b;
  a.interpolation = 0;
  a.halfSource = 2;
  a.SetName("Morv-Fuzz");
  a.current.data[3] = 0.7;
  a.second.data[4] = 0.6;
  a.output.data[5] = 0.5;
  b.CopyFrom(a);
  EXPECT_EQ(b.interpolation, 0);
  EXPECT_EQ(b.halfSource, 2);
  EXPECT_STREQ(b.name, "Morv-Fuzz");
  EXPECT_EQ(b.current.data[3], 0.7);
  EXPECT_EQ(b.second.data[4], 0.6);
  EXPECT_EQ(b.output.data[5], 0.5);
  // The copy owns its own tables.
  a.current.data[3] = 0.1;
  EXPECT_EQ(b.current.data[3], 0.7);
}
} // namespace

namespace
{
// The block lookup reads exactly what value-by-value lookups read, in every mode,
// including out-of-range and NaN inputs, a grid point and the top end; in place too.
TEST(DistortionCurve, BlockLookupEqualsSingleLookups)
{
  // Repeats the whole body under each lane width that ForEachLaneWidth selects, comparing each
  // block path with the scalar Lookup.
  ForEachLaneWidth([&] {
    DistortionCurve c;
    for (int i = 0; i < 512; ++i)
      c.current.data[i] = std::sin(0.037 * i) * (i % 3 == 0 ? 0.5 : 1.0);
    c.UpdateOutputTable();
    // The inputs cover clamping below and above, NaN, both exact ends, a grid point, the point
    // just below 0 and values near 1; the sine sweep adds 300 more.
    std::vector<double> in = {-1.7, -1.0, -0.999, GridX(100), -1.0 / 511, 0.0, 0.3333, 0.999999, 1.0, 2.5,
                              std::numeric_limits<double>::quiet_NaN()};
    for (int k = 0; k < 300; ++k)
      in.push_back(std::sin(0.77 * k));
    // Mode 5 is not a named mode; the block lookup must still agree with whatever Lookup does for
    // it.
    for (int mode : {0, 1, 2, 5})
    {
      c.interpolation = mode;
      std::vector<double> out(in.size(), -9.0);
      c.LookupBlock(in.data(), out.data(), int(in.size()), c.output.data);
      std::vector<double> inPlace = in;
      // Using one buffer as both input and output must give the same values as separate buffers.
      c.LookupBlock(inPlace.data(), inPlace.data(), int(in.size()), c.output.data);
      for (size_t i = 0; i < in.size(); ++i)
      {
        ASSERT_EQ(out[i], c.Lookup(in[i], c.output.data)) << "mode " << mode << " x " << in[i];
        ASSERT_EQ(inPlace[i], out[i]);
      }
    }
    std::vector<double> out(3, -9.0);
    // A null table fills the output with zeros, as the single lookup does.
    c.LookupBlock(in.data(), out.data(), 3, nullptr);
    EXPECT_EQ(out, std::vector<double>(3, 0.0));
  });
}

TEST(DistortionCurve, CosineLookupFollowsTheRaisedCosineBetweenPoints)
{
  DistortionCurve c;
  c.current.data[200] = -0.25;
  c.current.data[201] = 0.75;
  c.UpdateOutputTable();
  for (double f : {0.0, 0.1, 0.25, 0.5, 0.8, 0.99})
  {
    const double x = (200 + f) * 2.0 / 511.0 - 1.0;
    // b is the fractional grid position, so b - 200 recovers f. That feeds the raised-cosine
    // weight w, which runs from 0 at point 200 towards 1 at point 201.
    const double b = (x + 1.0) * 0.5 * 511.0;
    const double w = (1.0 - std::cos((b - 200) * std::numbers::pi)) / 2.0;
    EXPECT_NEAR(c.Lookup(x, c.output.data), (1.0 - w) * -0.25 + w * 0.75, 1e-15) << f;
  }
}
} // namespace
