/*
 * Tests ParamRecord: decimal places derived from the step, linear and shaped mapping between
 * normalised and real values, and rejection of non-finite input. It also covers clamping to the
 * range, and display text with negation and per-value entries.
 */
#include "plugin/ParamRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Renders the record's current value through GetDisplayText into a 64-byte buffer and returns it
// as a string.
std::string Text(const ParamRecord& p)
{
  char buf[64];
  p.GetDisplayText(buf, sizeof buf);
  return buf;
}

TEST(ParamRecord, PrecisionFromStep)
{
  // A step with a short exact decimal form gives that many places (0.25 gives 2). Steps without
  // one, such as 1/3 or 1/12, give 6.
  const std::pair<double, int> cases[] = {{0.001, 3}, {0.1, 1}, {0.2, 1}, {0.25, 2}, {1.0, 0}, {1.0 / 3, 6}, {1.0 / 12, 6}};
  for (auto [step, decimals] : cases)
    EXPECT_EQ(ParamRecord::PrecisionFromStep(step), decimals) << step;
}

TEST(ParamRecord, NormalisedMapping)
{
  ParamRecord p;
  p.InitDouble("Drive", 0.5, 0.0, 1.0, 0.001, "", "Input");
  p.SetNormalized(0.12345);
  EXPECT_EQ(p.Value(), 0.12345);
  EXPECT_EQ(Text(p), "0.123");

  // With shape 2, normalised 0.5 becomes 0.25 on the 0..1 range, and GetNormalized maps 0.25 back
  // to 0.5.
  p.shape = 2.0;
  p.SetNormalized(0.5);
  EXPECT_DOUBLE_EQ(p.Value(), 0.25);
  EXPECT_DOUBLE_EQ(p.GetNormalized(), 0.5);

  p.shape = 1.0;
  // Writing the field directly bypasses the setters' clamping, yet GetNormalized still keeps its
  // result within 0..1.
  p.value = 1.7;
  EXPECT_EQ(p.GetNormalized(), 1.0);
  p.value = -0.3;
  EXPECT_EQ(p.GetNormalized(), 0.0);
}

TEST(ParamRecord, SettersIgnoreValuesThatAreNotFinite)
{
  ParamRecord p;
  p.InitDouble("Mix", 0.25, 0.0, 1.0, 0.001);
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double v : bad)
  {
    p.Set(v);
    p.SetNormalized(v);
    EXPECT_EQ(p.Value(), 0.25);
  }
  p.Set(3.0);
  EXPECT_EQ(p.Value(), 1.0);
  p.Set(-3.0);
  EXPECT_EQ(p.Value(), 0.0);
  p.SetNormalized(-0.5); // held to the range, never below min
  EXPECT_EQ(p.Value(), 0.0);
}

TEST(ParamRecord, DisplayTexts)
{
  ParamRecord p;
  // A step of 1 gives zero decimals, and 0.7 then displays as "0", not "1".
  p.InitDouble("Mode", 0.7, 0.0, 1.0, 1.0);
  EXPECT_EQ(Text(p), "0");
  p.InitDouble("Gain", -0.5, -1.0, 1.0, 0.01);
  EXPECT_EQ(Text(p), "-0.50");
  p.SetNegateDisplay(true);
  EXPECT_EQ(Text(p), "0.50");
  p.InitDouble("Mode", 2.0, 0.0, 4.0, 1.0);
  p.SetDisplayText(2, "Two");
  p.SetDisplayText(3, "");
  EXPECT_EQ(Text(p), "Two");
  p.value = 3.0;
  EXPECT_EQ(Text(p), "-3"); // an empty entry falls back to the number (negated here)
}

TEST(ParamRecord, InitKeepsAnEarlierType)
{
  ParamRecord p;
  EXPECT_EQ(p.Type(), kTypeNone);
  p.type = kTypeInt;
  // InitDouble keeps a type already set on the record instead of forcing kTypeDouble. Names longer
  // than 31 characters are cut to 31.
  p.InitDouble("x", 0, 0, 1, 1);
  EXPECT_EQ(p.Type(), kTypeInt);
  ParamRecord q;
  q.InitDouble("a name far longer than thirty-one characters", 0, 0, 1, 1);
  EXPECT_EQ(std::string(q.GetName()).size(), 31u);
}
} // namespace
