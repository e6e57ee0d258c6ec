/*
 * Checks the factory tables that DistortionDataProvider builds. Each table must match a reference
 * read from a text file to within 1e-12 and stay within [-1, 1]. The tables must also keep their
 * stated values, peaks and odd symmetry, and the three tables absent from the reference must keep
 * their described shape. Provider builds one shared provider on first use, and T returns a table's
 * 512 values. Construction leaves the shared random generator in a fixed state, and
 * ScaleTableToPeak rescales a table to a given peak.
 */
#include "core/Random.h"
#include "core/TextIO.h"
#include "units/Distortion.h"
#include "units/DistortionData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
using Halvaren::DistortionDataProvider;

const DistortionDataProvider& Provider()
{
  // Built once and kept for the whole run, so every test reads the same tables without rebuilding
  // them.
  static const auto provider = std::make_unique<DistortionDataProvider>();
  return *provider;
}

const double* T(int i) { return Provider().tables[i].values; }

// Largest absolute value over the 512 points; fmax returns the other argument when one is NaN, so
// NaN points do not raise the peak.
double Peak(const double* v)
{
  double m = 0.0;
  for (int i = 0; i < 512; ++i)
    m = std::fmax(m, std::fabs(v[i]));
  return m;
}

// The tables as an independent transcription computes them (tools/factory_tables_reference.py).
std::map<int, std::vector<double>> LoadReference()
{
  std::string text;
  std::map<int, std::vector<double>> tables;
  // A missing file yields an empty map, which the test below rejects with ASSERT_FALSE.
  if (!TextIO::ReadTextFile(QX_TEST_DATA_DIR "/units/factory_tables_reference.txt", text))
    return tables;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    // Blank lines and lines starting with # are skipped; every other line holds a table index
    // followed by that table's values.
    if (line.empty() || line[0] == '#')
      continue;
    const char* p = line.c_str();
    const char* end = nullptr;
    // The first number on a line is the table index, truncated to int.
    const int index = static_cast<int>(TextIO::ParseDouble(p, &end));
    // A repeated index appends to the same vector, which then fails the 512-value check.
    std::vector<double>& values = tables[index];
    for (p = end;; p = end)
    {
      const double v = TextIO::ParseDouble(p, &end);
      // Parsing stops once ParseDouble consumes nothing, which leaves end equal to p.
      if (end == p)
        break;
      values.push_back(v);
    }
  }
  return tables;
}

TEST(FactoryTables, MatchAnIndependentTranscription)
{
  const auto reference = LoadReference();
  ASSERT_FALSE(reference.empty());
  // Every table a curve type or a saturator reads is covered, except the shipped ones.
  for (int type = 0; type < Halvaren::kCurveTypeCount; ++type)
  {
    // Tables 58, 63 and 80 are not in the reference; ShippedCurvesHaveTheirCharacter checks them
    // instead.
    const int table = Halvaren::Distortion::FactoryTableIndex(type);
    if (table != 58 && table != 63 && table != 80)
    {
      EXPECT_TRUE(reference.count(table)) << table;
    }
  }
  EXPECT_TRUE(reference.count(82));
  EXPECT_TRUE(reference.count(84));
  for (const auto& [index, values] : reference)
  {
    ASSERT_EQ(values.size(), 512u) << index;
    for (int i = 0; i < 512; ++i)
      ASSERT_NEAR(T(index)[i], values[i], 1e-12) << "table " << index << " point " << i;
  }
}

TEST(FactoryTables, ConstructionLeavesTheGeneratorSixteenHundredDrawsPastTheSeed)
{
  // Seeding first makes the generator state after construction fixed, so any change in the number
  // of draws the constructor takes shows up as a different state.
  Random::Seed(5);
  DistortionDataProvider provider;
  EXPECT_EQ(Random::State(), 3340566144u);
  // The same state, reached by hand from the seed.
  uint32_t state = 1600;
  // Unsigned overflow wraps modulo 2^32, so the recurrence needs no explicit mask.
  for (int i = 0; i < 1600; ++i)
    state = state * 214013u + 2531011u;
  EXPECT_EQ(state, 3340566144u);
  // kGridStep is the spacing between neighbouring points of the 512-point grid on [-1, 1].
  EXPECT_EQ(DistortionDataProvider::kGridStep, 2.0 / 511.0);
}

TEST(FactoryTables, StatedValues)
{
  // Table 8: zeros at the four middle points (the lower two negative zeros), ±1 elsewhere.
  for (int i = 254; i <= 257; ++i)
    EXPECT_EQ(T(8)[i], 0.0);
  // signbit tells -0.0 from +0.0, which compare equal in the loop above.
  EXPECT_TRUE(std::signbit(T(8)[254]) && std::signbit(T(8)[255]));
  EXPECT_FALSE(std::signbit(T(8)[256]) || std::signbit(T(8)[257]));
  EXPECT_EQ(T(8)[253], -1.0);
  EXPECT_EQ(T(8)[258], 1.0);

  EXPECT_EQ(T(9)[255], 0.0);
  EXPECT_EQ(T(9)[256], 0.0);
  // Point 257 lies at x = 3/511, so the expected value is log2(256 * 3/511) / 8 = log2(768/511) /
  // 8 ≈ 0.588 / 8 ≈ 0.0735.
  EXPECT_NEAR(T(9)[257], (std::log(3.0 / 511.0) + 8 * std::log(2.0)) / (8 * std::log(2.0)), 1e-13);
  EXPECT_NEAR(T(9)[257], 0.0735, 1e-4);
  EXPECT_EQ(T(9)[511], 1.0);

  EXPECT_NEAR(T(13)[255], 0.092, 0.001);
  EXPECT_NEAR(T(13)[256], -0.092, 0.001);

  EXPECT_NEAR(T(17)[256 + 127], 0.968, 0.001);
  // Point 384 must hold exactly 0.97, not merely something close to it.
  EXPECT_EQ(T(17)[256 + 128], 0.97);
  EXPECT_NEAR(T(17)[511], 0.729, 0.001);

  EXPECT_EQ(T(38)[255], -1.0);
  EXPECT_EQ(T(38)[256], 1.0);
  EXPECT_NEAR(T(38)[0], 0.0, 1e-15);
  EXPECT_NEAR(T(38)[511], 0.0, 1e-15);

  // Tables 30 and 31 flip their pattern after the multiple of 32 (25) has been written.
  const double x0 = 1.0 / 511.0;
  EXPECT_GT(T(30)[256], 0.0);
  // Points 256 and 257 lie at x0 = 1/511 and 3 * x0, so their ratio is the formula evaluated at
  // those two grid values.
  EXPECT_NEAR(T(30)[256] / T(30)[257],
              (x0 + 0.2 + (1 - x0) * 0.5) / (3 * x0 + 0.2 - (1 - 3 * x0) * 0.5), 1e-12);
}

TEST(FactoryTables, Peaks)
{
  // These tables must reach exactly 1; the cases below list other peaks, with table 3 held to
  // exactly 0.5 by a tolerance of 0.
  for (int i : {19, 20, 21, 29, 30, 31, 41, 42, 43, 44, 47, 84})
    EXPECT_EQ(Peak(T(i)), 1.0) << i;
  const struct
  {
    int table;
    double peak, tolerance;
  } cases[] = {{1, 0.7, 1e-15}, {2, 0.775, 1e-15}, {3, 0.5, 0.0}, {4, 0.524, 0.001}, {48, 0.94, 0.01}};
  for (const auto& c : cases)
    EXPECT_NEAR(Peak(T(c.table)), c.peak, c.tolerance) << c.table;
  // Every table that is read lies in [-1, 1].
  for (int i = 0; i < DistortionDataProvider::kTableCount; ++i)
    EXPECT_LE(Peak(T(i)), 1.0) << i;
}

TEST(FactoryTables, OddTablesAreExactlyOdd)
{
  // Odd symmetry pairs point 255 - k with point 256 + k, because x(255 - k) = -(1 + 2k)/511 =
  // -x(256 + k).
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 29, 34, 38, 41, 42, 43, 44, 81, 82, 84})
    for (int k = 0; k < 256; ++k)
      ASSERT_EQ(T(t)[255 - k], -T(t)[256 + k]) << "table " << t << " step " << k;
  // The identity is built point by point: odd to rounding only.
  for (int k = 0; k < 256; ++k)
    ASSERT_NEAR(T(0)[255 - k], -T(0)[256 + k], 1e-15);
  // Smoothing and differing halves break the symmetry.
  for (int t : {13, 16, 21, 23, 28, 45, 49})
  {
    bool differs = false;
    for (int k = 0; k < 256; ++k)
      differs = differs || T(t)[255 - k] != -T(t)[256 + k];
    EXPECT_TRUE(differs) << t;
  }
}

// Summary of one table: sign changes between neighbours, the first indices of its minimum and
// maximum, its end values, the largest step between neighbours and the means of its lower and
// upper 256 points.
struct Character
{
  int signChanges;
  int minIndex, maxIndex;
  double first, last, maxStep, meanLower, meanUpper;
};

Character Describe(const double* v)
{
  Character c{};
  c.first = v[0];
  c.last = v[511];
  for (int i = 0; i < 511; ++i)
  {
    // A negative product counts a change only where neither neighbour is 0, which is why the
    // shipped tables are first checked to have no zero points.
    c.signChanges += v[i] * v[i + 1] < 0.0;
    c.maxStep = std::fmax(c.maxStep, std::fabs(v[i + 1] - v[i]));
  }
  for (int i = 0; i < 512; ++i)
  {
    // Strict comparisons keep the first index of a repeated minimum or maximum.
    if (v[i] < v[c.minIndex])
      c.minIndex = i;
    if (v[i] > v[c.maxIndex])
      c.maxIndex = i;
    (i < 256 ? c.meanLower : c.meanUpper) += v[i] / 256.0;
  }
  return c;
}

TEST(FactoryTables, ShippedCurvesHaveTheirCharacter)
{
  for (int t : {58, 63, 80})
    for (int i = 0; i < 512; ++i)
      ASSERT_NE(T(t)[i], 0.0) << "sign changes must be unambiguous: table " << t << " point " << i;

  const Character c58 = Describe(T(58));
  EXPECT_EQ(c58.signChanges, 3);
  EXPECT_EQ(T(58)[0], -1.0);
  EXPECT_EQ(c58.maxIndex, 472);
  EXPECT_EQ(T(58)[472], 1.0);
  EXPECT_NEAR(c58.last, 0.8988, 1e-12);
  EXPECT_LT(std::fabs(T(58)[255]), 0.001);
  EXPECT_LT(std::fabs(T(58)[256]), 0.001);
  EXPECT_NEAR(c58.meanLower, -0.46, 0.01);
  EXPECT_NEAR(c58.meanUpper, 0.34, 0.01);

  const Character c63 = Describe(T(63));
  EXPECT_EQ(c63.signChanges, 39);
  EXPECT_LT(std::fabs(T(63)[255]), 1e-11);
  EXPECT_LT(std::fabs(T(63)[256]), 1e-11);
  EXPECT_EQ(c63.minIndex, 97);
  EXPECT_EQ(T(63)[97], -1.0);
  EXPECT_EQ(c63.maxIndex, 383);
  EXPECT_EQ(T(63)[383], 1.0);
  EXPECT_NEAR(c63.maxStep, 1.07, 0.01);
  EXPECT_NEAR(c63.first, -0.9777, 1e-12);
  EXPECT_NEAR(c63.last, 0.7108, 1e-12);

  const Character c80 = Describe(T(80));
  EXPECT_EQ(c80.signChanges, 15);
  EXPECT_NEAR(T(80)[255], -0.036, 0.002);
  EXPECT_NEAR(T(80)[256], -0.019, 0.002);
  EXPECT_EQ(c80.minIndex, 214);
  EXPECT_EQ(T(80)[214], -1.0);
  // The maximum may sit up to two points from 348, but the value there must still be exactly 1.
  EXPECT_NEAR(c80.maxIndex, 348, 2);
  EXPECT_EQ(T(80)[c80.maxIndex], 1.0);
  EXPECT_NEAR(c80.first, -0.7984, 1e-12);
  EXPECT_NEAR(c80.last, 0.4176, 1e-12);
}

TEST(FactoryTables, TableOperations)
{
  Halvaren::CurveTable t;
  DistortionDataProvider::ScaleTableToPeak(t.values, t.count, 1.0); // all zero: unchanged
  for (int i = 0; i < 512; ++i)
    EXPECT_EQ(t.values[i], 0.0);
  t.values[3] = -0.5;
  t.values[4] = 0.25;
  // The peak magnitude is 0.5, so every point is doubled: -0.5 becomes -1 and 0.25 becomes 0.5.
  DistortionDataProvider::ScaleTableToPeak(t.values, t.count, 1.0);
  EXPECT_EQ(t.values[3], -1.0);
  EXPECT_EQ(t.values[4], 0.5);
}
} // namespace
