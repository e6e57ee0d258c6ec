/*
 * Checks the Distortion unit against the factory curve tables of one shared
 * DistortionDataProvider. It covers which table each of the 43 curve types loads, how parameter
 * values pick a type and an interpolation mode, and parsing curve names both ways. It also checks
 * that ProcessBlock equals the drive, clip, fold and dry/wet formula at every lane width, and what
 * the curve-editing actions do. Each test builds fresh Unit wrappers, whose constructor runs Init,
 * so their curves start from the factory tables. The noise tests seed the global Random generator
 * and replay its linear congruential recurrence to predict every draw.
 */
#include "core/Random.h"
#include "units/Distortion.h"
#include "units/Sine.h"

#include "LaneWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

namespace
{
using namespace Halvaren;

// The function-local static makes one provider for the whole test run, so comparing table pointers
// against the unit's factory tables is meaningful.
const DistortionDataProvider& Provider()
{
  static const auto provider = std::make_unique<DistortionDataProvider>();
  return *provider;
}

struct Unit
{
  // The unit reads its curves from the shared provider; the constructor calls Init so each test
  // starts from factory curves.
  Distortion d{&Provider()};
  Unit() { d.Init(); }
  const double* Current() const { return d.GetCurrentCurve()->current.data; }
  // Selects a type by its parameter value.
  void Select(int type) { d.SetCurveType(type / 42.0); }
};

// Spaces indices 0..511 evenly over [-1, 1]: GridX(0) is -1, GridX(511) is 1, GridX(255) is about
// -0.00196 and GridX(256) about +0.00196, so no grid point lies exactly on zero.
double GridX(int i) { return 2.0 * i / 511.0 - 1.0; }

TEST(Distortion, CurveTypesLoadTheirFactoryTables)
{
  // Type -> table as listed for the curve types (runs of consecutive types included).
  std::vector<int> table(43);
  // Pairs of (type, table index); the loops below fill the runs, where types 20–23 use tables
  // 45–48, types 25–28 use tables 41–44 and types 29–31 use tables 23–25. Type 42 uses table 13,
  // like type 12.
  const int singles[][2] = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                            {8, 19},  {9, 20},  {10, 21}, {11, 14}, {12, 13}, {13, 15}, {14, 16}, {15, 18},
                            {16, 17}, {17, 34}, {18, 8},  {19, 9},  {24, 49}, {32, 38}, {33, 27}, {34, 28},
                            {35, 29}, {36, 30}, {37, 31}, {38, 32}, {39, 58}, {40, 63}, {41, 80}, {42, 13}};
  for (const auto& s : singles)
    table[s[0]] = s[1];
  for (int i = 0; i < 4; ++i)
  {
    table[20 + i] = 45 + i;
    table[25 + i] = 41 + i;
  }
  for (int i = 0; i < 3; ++i)
    table[29 + i] = 23 + i;

  Unit u;
  std::set<const DistortionCurve*> distinct;
  for (int type = 0; type < 43; ++type)
  {
    EXPECT_EQ(Distortion::FactoryTableIndex(type), table[type]) << type;
    EXPECT_EQ(u.d.GetFactoryTable(type), Provider().tables[table[type]].values);
    const DistortionCurve* curve = u.d.GetCurveOfType(type);
    ASSERT_NE(curve, nullptr);
    distinct.insert(curve);
    EXPECT_EQ(std::memcmp(curve->current.data, Provider().tables[table[type]].values, 512 * sizeof(double)), 0)
      << type;
  }
  // 43 types give only 42 distinct curves because type 42 plays type 12's curve. Types outside
  // 0..42 fall back to table 0.
  EXPECT_EQ(distinct.size(), 42u);
  EXPECT_EQ(u.d.GetCurveOfType(42), u.d.GetCurveOfType(12));
  EXPECT_EQ(u.d.GetFactoryTable(43), Provider().tables[0].values);
  EXPECT_EQ(u.d.GetFactoryTable(-1), Provider().tables[0].values);

  // Names from the catalogue; the shared curve keeps the name of the last type.
  EXPECT_STREQ(u.d.GetCurveOfType(12)->name, "More in PRO version");
  EXPECT_STREQ(u.d.GetCurveOfType(0)->name, "Linear");
  EXPECT_STREQ(u.d.GetCurveOfType(41)->name, "Thrashcore/RZV");

  // Types 1, 2 and 4 halve the drive, types 3 and 5–7 scale it by 0.777, and the other listed
  // types leave it at 1.
  const double factors[][2] = {{0, 1}, {1, 0.5}, {2, 0.5}, {3, 0.777}, {4, 0.5}, {5, 0.777},
                               {6, 0.777}, {7, 0.777}, {8, 1}, {12, 1}, {42, 1}};
  for (const auto& f : factors)
    EXPECT_EQ(Distortion::DriveFactor(static_cast<int>(f[0])), f[1]) << f[0];
}

TEST(Distortion, SelectingTypeAndInterpolation)
{
  Unit u;
  const struct
  {
    double v;
    int type;
  } cases[] = {{0.5, 21}, {1.2, 42}, {-0.3, 0}, {1.0 / 42.0, 1}, {0.0119, 0}, {0.0120, 1}};
  for (const auto& c : cases)
  {
    u.d.SetCurveType(c.v);
    EXPECT_EQ(u.d.curveType, c.type) << c.v;
    EXPECT_EQ(u.d.GetCurrentCurve(), u.d.GetCurveOfType(c.type));
  }
  u.d.SetCurveType(1.2);
  EXPECT_EQ(u.d.GetCurrentCurve(), u.d.GetCurveOfType(12)); // type 42 plays type 12's curve
  // A NaN value leaves the type as the last call set it, here 42.
  u.d.SetCurveType(std::nan(""));
  EXPECT_EQ(u.d.curveType, 42);

  const struct
  {
    double v;
    int interpolation;
  } modes[] = {{0.2, 0}, {0.3, 1}, {0.74, 1}, {0.75, 2}, {1.0, 2}, {1.3, 3}};
  for (const auto& m : modes)
  {
    u.d.SetInterpolation(m.v);
    for (int type : {0, 12, 41})
      EXPECT_EQ(u.d.GetCurveOfType(type)->interpolation, m.interpolation) << m.v;
  }
}

TEST(Distortion, CurveNameParserBothWays)
{
  // Every catalogue name maps back to its own type.
  for (int type = 0; type < 43; ++type)
    EXPECT_EQ(Distortion::CurveTypeFromName(GetDistortionTypeName(type)), type) << type;
  const struct
  {
    const char* name;
    int type;
  } cases[] = {{"Gabber Heritage", 39}, {"Public Enemy/Y:ARN", 40}, {"Public Enemy by Y:ARN", 40},
               {"Fuzz-Drive", 19},      {"Halvaren-Drive", 25},     {"Transistor 1", 17},
               {"RZV Thrashcore", 41},  {"gabber heritage", 0},      {"Morv-Fuzz ", 0},
               {"", 0},                 {nullptr, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Distortion::CurveTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
}

// Runs a constant block long enough for the amount smoothing to settle and returns the
// left output of the last frame.
double Settled(Distortion& d, double x)
{
  // Four blocks of 1024 frames let the smoothed amount settle; only the last block's final left
  // sample is kept.
  StereoBuffer io;
  io.Reserve(1024);
  double out = 0.0;
  for (int block = 0; block < 4; ++block)
  {
    for (int i = 0; i < 1024; ++i)
      io.left[i] = io.right[i] = x;
    d.ProcessBlock(io, 1024);
    out = io.left[1023];
  }
  return out;
}

TEST(Distortion, ProcessBlockGainsAndMix)
{
  // At a settled amount of 1, half of the output is the wet signal and half is the dry input.
  // Modes 1 and 2 drive by 16 times the type's drive factor, while mode 0 drives by 2. Example:
  // mode 1, type 0, x = 0.01 gives 0.5 × 0.16 + 0.005 = 0.085.
  const auto clip = [](double v) { return std::fmin(1.0, std::fmax(-1.0, v)); };
  const struct
  {
    int mode, type;
    double x, expected;
  } cases[] = {
    {1, 0, 0.01, 0.5 * clip(16 * 0.01) + 0.5 * 0.01},
    {1, 0, -0.2, 0.5 * clip(16 * -0.2) + 0.5 * -0.2},
    {1, 3, 0.01, 0.5 * clip(0.777 * 16 * 0.01) + 0.5 * 0.01},
    {1, 1, 0.01, 0.5 * clip(0.5 * 16 * 0.01) + 0.5 * 0.01},
    {0, 3, 0.01, 0.5 * clip(2 * 0.01) + 0.5 * 0.01},
    {2, 0, 0.5, 0.5 * 2.0 + 0.5 * 0.5}, // clipped at 1, folded to 2 sin(pi/2)
    {2, 0, 0.01, 0.5 * 2 * std::sin(0.16 * std::numbers::pi / 2) + 0.5 * 0.01},
  };
  for (const auto& c : cases)
  {
    Unit u;
    u.d.SetInterpolation(0.5); // linear: the identity reads back exactly
    u.Select(c.type);
    u.d.SetMode(c.mode);
    u.d.amount = 1.0;
    EXPECT_NEAR(Settled(u.d, c.x), c.expected, 1e-9) << c.mode << " " << c.type << " " << c.x;
  }
}

// Every block, gliding (from an amount of 0) or settled, at every lane width and with
// blocks that leave two- and one-frame tails, is exactly the per-sample formula: the lookup of the sample under
// the curve's interpolation, driven, clipped, folded in mode 2, and mixed with the dry
// sample at the frame's smoothed amount.
TEST(Distortion, BlocksAreThePerSampleFormulaAtEveryWidth)
{
  ForEachLaneWidth([] {
    for (int mode : {0, 1, 2})
      for (double interpolation : {0.0, 0.5, 1.0})
        for (int frames : {64, 7, 13})
        {
          SCOPED_TRACE(testing::Message() << "mode " << mode << ", interpolation " << interpolation << ", "
                                          << frames << " frames");
          // With 64 frames the amount glides up from 0. With 7 or 13 frames it starts settled, so
          // the lane loop and its short tail both run.
          Unit u;
          u.Select(20);
          u.d.SetInterpolation(interpolation);
          u.d.SetMode(mode);
          u.d.amount = 0.7;
          if (frames != 64)
            u.d.smoothedAmount = 0.7; // settled from the start: the lanes run the whole block
          const DistortionCurve& curve = *u.d.GetCurrentCurve();
          // s replays the unit's one-pole smoothing per frame. Both channels of a frame share the
          // same s and gain.
          double s = u.d.smoothedAmount;
          StereoBuffer b;
          b.Reserve(frames);
          for (int block = 0; block < 3; ++block)
          {
            std::vector<double> expected;
            for (int i = 0; i < frames; ++i)
            {
              b.left[i] = 1.3 * std::sin(0.37 * (i + block * frames));
              b.right[i] = -0.8 * std::cos(0.11 * i * i);
            }
            for (int i = 0; i < frames; ++i)
            {
              s = u.d.smoothInput * u.d.amount + u.d.smoothCoeff * s;
              // Mode 0 uses a gain of 2s with no drive factor. The other modes grow the gain with
              // s and scale it by type 20's drive factor.
              const double g = mode != 0 ? (s * u.d.driveScale + 1.0) * Distortion::DriveFactor(20) : 2.0 * s;
              for (double x : {b.left[i], b.right[i]})
              {
                double y = ClampUnit(g * curve.Lookup(x, curve.current.data));
                if (mode == 2)
                  y = 2.0 * SinPi(y / 2.0);
                // Expected values interleave left and right per frame, so frame i's channels sit
                // at 2i and 2i + 1.
                expected.push_back(s / 2.0 * y + (1.0 - s / 2.0) * x);
              }
            }
            u.d.ProcessBlock(b, frames);
            for (int i = 0; i < frames; ++i)
            {
              // Exact equality requires the lane code to do the same operations in the same order
              // as this scalar formula.
              ASSERT_EQ(b.left[i], expected[2 * i]) << block << " " << i;
              ASSERT_EQ(b.right[i], expected[2 * i + 1]) << block << " " << i;
            }
          }
        }
  });
}

// An amount of 0, bypass, an oversized block or a negative frame count each leave both the samples
// and the smoothing untouched.
TEST(Distortion, OffOrSilentOrOversizedBlocksPassUnchanged)
{
  Unit u;
  StereoBuffer io;
  io.Reserve(2048);
  const auto fill = [&] {
    for (int i = 0; i < 2048; ++i)
      io.left[i] = io.right[i] = 0.3;
  };
  fill();
  u.d.amount = 0.0;
  u.d.ProcessBlock(io, 64);
  EXPECT_EQ(io.left[10], 0.3);
  EXPECT_EQ(u.d.smoothedAmount, 0.0);

  u.d.amount = 1.0;
  u.d.bypass = true;
  u.d.ProcessBlock(io, 64);
  EXPECT_EQ(io.left[10], 0.3);

  u.d.bypass = false;
  u.d.ProcessBlock(io, 2000); // longer than the shaped buffer (1024)
  u.d.ProcessBlock(io, 4096); // longer than the block itself
  u.d.ProcessBlock(io, -5);
  EXPECT_EQ(io.left[10], 0.3);
  EXPECT_EQ(io.right[1999], 0.3);
  // The smoothed amount stays 0 even though the amount is 1, so the skipped calls did not advance
  // the smoothing.
  EXPECT_EQ(u.d.smoothedAmount, 0.0);

  // A valid block after the skipped calls is processed, and smoothing starts.
  u.d.ProcessBlock(io, 64);
  EXPECT_NE(io.left[10], 0.3);
  EXPECT_GT(u.d.smoothedAmount, 0.0);
}

TEST(Distortion, CopyCurveFromMakesTheCurrentCurvesEqual)
{
  Unit a, b;
  a.Select(5);
  b.Select(5);
  // Only a's point 100 and interpolation are changed, so b can match them only by copying.
  a.d.GetCurrentCurve()->WritablePoints()[100] = 0.123;
  a.d.GetCurrentCurve()->interpolation = 0;
  b.d.CopyCurveFrom(a.d);
  EXPECT_EQ(b.Current()[100], 0.123);
  EXPECT_EQ(b.d.GetCurrentCurve()->interpolation, 0);
  EXPECT_STREQ(b.d.GetCurrentCurve()->name, "Warm Saturation");
  EXPECT_EQ(std::memcmp(a.Current(), b.Current(), 512 * sizeof(double)), 0);
}

TEST(CurveActions, ShapeEdits)
{
  // Smooth zero-crossing: the middle pair becomes 0, the next pairs k/8 of their value.
  Unit u;
  // On the Linear curve, for k = 0..7, points 255 − k and 256 + k are scaled by k/8. Points 255
  // and 256 become 0, and points 247 and 264 are left as they were.
  u.d.ApplyCurveAction(kCurveActionSmoothZeroCrossing);
  EXPECT_EQ(u.Current()[255], 0.0);
  EXPECT_EQ(u.Current()[256], 0.0);
  EXPECT_NEAR(u.Current()[254], GridX(254) / 8, 1e-15);
  EXPECT_NEAR(u.Current()[257], GridX(257) / 8, 1e-15);
  EXPECT_NEAR(u.Current()[248], GridX(248) * 7 / 8, 1e-15);
  EXPECT_NEAR(u.Current()[263], GridX(263) * 7 / 8, 1e-15);
  EXPECT_NEAR(u.Current()[247], GridX(247), 1e-15);
  EXPECT_NEAR(u.Current()[264], GridX(264), 1e-15);

  // Quantise: 16 flat steps, each at the value of its first point.
  Unit q;
  // Integer division gives each point the index of the first point in its run of 32. Point 31
  // therefore takes GridX(0) = -1.
  q.d.ApplyCurveAction(kCurveActionQuantize);
  for (int i = 0; i < 512; ++i)
    ASSERT_NEAR(q.Current()[i], GridX(i / 32 * 32), 1e-15) << i;
  EXPECT_EQ(q.Current()[31], -1.0);

  // Smooth keeps a constant curve.
  Unit s;
  // A constant curve of 0.4 is unchanged, and a step keeps its end values of −1 and 1.
  for (int i = 0; i < 512; ++i)
    s.d.GetCurrentCurve()->WritablePoints()[i] = 0.4;
  s.d.ApplyCurveAction(kCurveActionSmooth);
  for (int i = 0; i < 512; i += 51)
    EXPECT_EQ(s.Current()[i], 0.4);
  // and makes a step a gradual one, within [-1, 1].
  for (int i = 0; i < 512; ++i)
    s.d.GetCurrentCurve()->WritablePoints()[i] = i < 256 ? -1.0 : 1.0;
  s.d.ApplyCurveAction(kCurveActionSmooth);
  EXPECT_GT(s.Current()[255], -1.0);
  EXPECT_LT(s.Current()[256], 1.0);
  EXPECT_EQ(s.Current()[0], -1.0);
  EXPECT_EQ(s.Current()[511], 1.0);
}

TEST(CurveActions, RestoreNormaliseResetAndInertCodes)
{
  // Type 42's curve is the one shared with type 12, so restoring it reloads table 13.
  Unit u;
  u.Select(42);
  double* v = u.d.GetCurrentCurve()->current.data;
  for (int i = 0; i < 512; ++i)
    v[i] = 0.1;
  u.d.ApplyCurveAction(kCurveActionRestore);
  EXPECT_EQ(std::memcmp(v, Provider().tables[13].values, 512 * sizeof(double)), 0);

  // The peak magnitude is 0.25, so normalising scales by 4: v[0] becomes −1 and every point
  // returns to GridX.
  for (int i = 0; i < 512; ++i)
    v[i] = 0.25 * GridX(i);
  u.d.ApplyCurveAction(kCurveActionNormalize);
  EXPECT_EQ(v[0], -1.0);
  EXPECT_DOUBLE_EQ(v[300], GridX(300));

  std::vector<double> before(v, v + 512);
  // The codes 6, 8, −1 and 99 leave the curve as it was.
  for (int code : {6, 8, -1, 99})
  {
    u.d.ApplyCurveAction(code);
    EXPECT_EQ(std::memcmp(v, before.data(), 512 * sizeof(double)), 0) << code;
  }

  // The linear reset writes GridX into the current, second and output tables alike.
  DistortionCurve* curve = u.d.GetCurrentCurve();
  curve->second.data[7] = 0.9;
  curve->output.data[7] = 0.9;
  u.d.ApplyCurveAction(kCurveActionResetLinear);
  for (const double* t : {curve->current.data, curve->second.data, curve->output.data})
    EXPECT_NEAR(t[7], GridX(7), 1e-15);
}

TEST(CurveActions, NoiseFollowsTheGeneratorWithinItsBound)
{
  Unit u;
  u.Select(5);
  const std::vector<double> before(u.Current(), u.Current() + 512);
  Random::Seed(777);
  uint32_t state = 777;
  u.d.ApplyCurveAction(kCurveActionAddNoise);
  for (int i = 0; i < 512; ++i)
  {
    // This replays the generator's recurrence from the same seed, one step per curve point.
    state = state * 214013u + 2531011u;
    // Takes 15 bits of the state, reduced modulo 32767, so m runs from 0 to 32766.
    const int m = static_cast<int>((state >> 16) & 0x7FFF) % 32767;
    const double s = before[i] < 0 ? -1.0 : 1.0;
    // The offset before clipping ranges from −0.0777 (when m is 0) to about +0.07769 (when m is
    // 32766), with its sign flipped for negative points.
    const double expected = std::fmin(1.0, std::fmax(-1.0, before[i] + (m - 16383.5) / 16383.5 * s * 0.0777));
    ASSERT_EQ(u.Current()[i], expected) << i;
    ASSERT_LE(std::fabs(u.Current()[i] - before[i]), 0.0777);
  }
}

TEST(CurveActions, NoiseGivesBothStagesTheSameCurve)
{
  Unit preview, audio;
  preview.Select(20);
  audio.Select(20);
  Random::Seed(42);
  // Noise is drawn once and the same curve is written to both units.
  ApplyCurveActionToBoth(preview.d, audio.d, kCurveActionAddNoise);
  EXPECT_EQ(std::memcmp(preview.Current(), audio.Current(), 512 * sizeof(double)), 0);
  // The shared curve must differ from type 20's factory table, so the noise did change it.
  EXPECT_NE(std::memcmp(preview.Current(), Provider().tables[45].values, 512 * sizeof(double)), 0);
  // The noise was drawn once: 512 draws.
  uint32_t state = 42;
  // After exactly 512 steps the generator state must match, which shows one draw per point for
  // both units together.
  for (int i = 0; i < 512; ++i)
    state = state * 214013u + 2531011u;
  EXPECT_EQ(Random::State(), state);

  // Quantising both units keeps their curves identical.
  ApplyCurveActionToBoth(preview.d, audio.d, kCurveActionQuantize);
  EXPECT_EQ(std::memcmp(preview.Current(), audio.Current(), 512 * sizeof(double)), 0);
}
} // namespace
