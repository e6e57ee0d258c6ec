#include "units/DistortionStage.h"

#include <gtest/gtest.h>

#include "LaneWidths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace Halvaren;

const DistortionDataProvider& Provider()
{
  static const auto provider = std::make_unique<DistortionDataProvider>();
  return *provider;
}

void Fill(StereoBuffer& io, const std::vector<double>& left, double right)
{
  io.Reserve(static_cast<int>(left.size()));
  for (size_t i = 0; i < left.size(); ++i)
  {
    io.left[i] = left[i];
    io.right[i] = right;
  }
}

TEST(DynShaper, ShapeSampleCases)
{
  const struct
  {
    int waveform, mode, polarity;
    bool invert;
    double a, x, expected;
  } cases[] = {
    {0, 0, 0, false, 1.0, 0.125, 0.125 + 0.777},     // window centre at full amount
    {0, 0, 0, false, 1.0, -0.125, -(0.125 + 0.777)}, // the sign is kept
    {0, 0, 0, false, 1.0, 0.3, 0.3},                 // outside the window (0, 0.25)
    {0, 0, 0, true, 1.0, 0.125, 0.125 - 0.777},      // inverted: the sign can flip
    {0, 0, 0, false, 0.5, 0.5, 0.5 + 0.777 * 0.5},   // the window slides up: centre 0.5
    {0, 1, 0, false, 1.0, 0.125, 0.125 + 1.0},       // boost limited to 1
    {0, 1, 0, false, 0.5, 0.5, 0.5 + 4 * 0.5 * (0.777 * 0.5)}, // 4ab below the limit
    {0, 3, 0, false, 0.25, 0.6875, 0.6875 + 4 * 0.25 * (0.777 * 0.25)},
    {1, 0, 0, false, 1.0, 0.0625, 0.0625 + 0.5 * 0.777}, // triangle at a quarter
    {2, 0, 0, false, 1.0, 0.0625, 0.0625 + 0.777},       // pulse: full in the lower half
    {2, 0, 0, false, 1.0, 0.1875, 0.1875},               // and nothing in the upper half
    {5, 0, 0, false, 1.0, 0.125, 0.125},                 // unknown waveform: no bump
    {0, 0, 1, false, 1.0, -0.125, -0.125},               // positive half-wave only
    {0, 0, 1, false, 1.0, 0.125, 0.902},
    {0, 0, 2, false, 1.0, 0.125, 0.125},                 // negative half-wave only
    {0, 0, 2, false, 1.0, -0.125, -0.902},
    {0, 0, 0, false, 0.0, 0.125, 0.125},
  };
  for (const auto& c : cases)
  {
    DynShaper s;
    s.waveform = c.waveform;
    s.mode = c.mode;
    s.polarity = c.polarity;
    s.invert = c.invert;
    EXPECT_NEAR(s.ShapeSample(c.x, c.a), c.expected, 1e-12)
      << "waveform " << c.waveform << " mode " << c.mode << " polarity " << c.polarity << " a " << c.a
      << " x " << c.x;
  }
  DynShaper s;
  s.width = 0.0;
  EXPECT_EQ(s.ShapeSample(0.7, 1.0), 0.7);
}

TEST(DynShaper, ParameterInputs)
{
  DynShaper s;
  s.SetAmount(0.5);
  EXPECT_EQ(s.amount, 0.25);
  s.SetInvert(0.3);
  EXPECT_TRUE(s.invert);
  const struct
  {
    double v;
    int mode, polarity;
  } cases[] = {{0.16, 0, 0}, {0.17, 1, 0}, {0.25, 1, 1}, {0.5, 2, 1}, {0.84, 3, 2}, {1.5, 3, 2}, {-1.0, 0, 0}};
  for (const auto& c : cases)
  {
    s.SetMode(c.v);
    s.SetPolarity(c.v);
    s.SetWaveform(c.v);
    EXPECT_EQ(s.mode, c.mode) << c.v;
    EXPECT_EQ(s.polarity, c.polarity) << c.v;
    EXPECT_EQ(s.waveform, c.polarity) << c.v; // the same three steps
  }
}

TEST(DistortionStage, SampleRateReducer)
{
  std::vector<double> ramp(64);
  for (int i = 0; i < 64; ++i)
    ramp[i] = i;
  DistortionStage stage(&Provider());
  StereoBuffer io;

  Fill(io, ramp, 1.0);
  stage.sampleRateReducer.ratio = 1.0;
  stage.ProcessBlock(io, 64);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(io.left[i], i);

  stage.sampleRateReducer.ratio = 0.125; // 8 points, each held for 8 samples
  stage.ProcessBlock(io, 64);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(io.left[i], i / 8 * 8) << i;

  Fill(io, ramp, 1.0);
  stage.sampleRateReducer.ratio = 0.0; // never fewer than 2 points
  stage.ProcessBlock(io, 64);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(io.left[i], i < 32 ? 0.0 : 32.0) << i;

  // Blocks that the held buffer (1024) or the block itself cannot take stay as they are.
  std::vector<double> ones(2048, 1.0);
  Fill(io, ones, 1.0);
  io.left[5] = 7.0;
  stage.sampleRateReducer.ratio = 0.75;
  stage.ProcessBlock(io, 2000);
  stage.ProcessBlock(io, 3000);
  EXPECT_EQ(io.left[5], 7.0);
  stage.sampleRateReducer.ratio = std::nan("");
  stage.ProcessBlock(io, 64);
  EXPECT_EQ(io.left[5], 7.0);
  stage.sampleRateReducer.ratio = 0.75;
  stage.ResizeBuffers(2048);
  stage.ProcessBlock(io, 2000);
  EXPECT_NE(io.left[5], 7.0);
}

// The reducer keeps the source frames of its copies from block to block; a block whose
// sizes differ from the last one's, or that is longer than the kept indices reach (the
// reducer alone reserves 1024, so a block of 3000 frames at ratio 0.3 holds 900 points),
// must still hold every point as the formula places it.
TEST(SampleRateReducer, EveryBlockHoldsThePointsOfItsOwnSizes)
{
  struct Case
  {
    double ratio;
    int frames;
  };
  const Case blocks[] = {{0.6, 512}, {0.6, 512}, {0.6, 300}, {0.45, 300}, {0.6, 512}, {0.3, 3000}, {0.3, 3000},
                         {0.6, 512}, {0.001, 7}, {0.99, 1023}};
  SmpRateConverter reducer;
  StereoBuffer io;
  io.Reserve(3000);
  for (const Case& c : blocks)
  {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", " << c.frames << " frames");
    for (int i = 0; i < c.frames; ++i)
    {
      io.left[i] = i;
      io.right[i] = -i;
    }
    reducer.ratio = c.ratio;
    reducer.ProcessBlock(io, c.frames);
    const double p = std::floor(c.frames * c.ratio);
    const int points = p < 2.0 ? 2 : static_cast<int>(p);
    for (int i = 0; i < c.frames; ++i)
    {
      const int point = static_cast<int>(static_cast<double>(i) / c.frames * points);
      const double expected = static_cast<int>(static_cast<double>(point) / points * c.frames);
      ASSERT_EQ(io.left[i], expected) << i;
      ASSERT_EQ(io.right[i], -expected) << i;
    }
  }
}

TEST(DistortionStage, BitReducer)
{
  BitReducer b;
  b.SetQuantization(0.0); // parameter 0: 1 bit, two levels per unit
  EXPECT_EQ(b.bits, 1.0);
  EXPECT_EQ(b.levels, 2.0);
  const double cases[][2] = {{0.7, 0.5}, {-0.3, 0.0}, {0.2, 0.0}, {-0.7, -0.5}, {1.0, 1.0}, {0.999, 0.5}};
  for (const auto& c : cases)
    EXPECT_EQ(b.Reduce(c[0]), c[1]) << c[0];
  EXPECT_FALSE(std::signbit(b.Reduce(-0.3)));

  // Inside the signed 64-bit range the result is that of an integer truncation.
  b.SetQuantization(0.25);
  EXPECT_EQ(b.bits, 63 * 0.0625 + 1);
  EXPECT_EQ(b.levels, std::pow(2.0, 63 * 0.0625 + 1));
  for (double x : {0.123456, -0.987654, 0.5, -1.0, 1e-9, 3.7})
    EXPECT_EQ(b.Reduce(x), static_cast<double>(static_cast<int64_t>(x * b.levels)) / b.levels) << x;

  // Beyond it the sample stays defined and in place.
  b.SetQuantization(0.999);
  EXPECT_GT(b.bits, 63.0);
  for (double x : {0.9, -0.9, 1.0, 1e6})
    EXPECT_EQ(b.Reduce(x), x) << x;
  EXPECT_TRUE(std::isnan(b.Reduce(std::nan(""))));

  b.SetQuantization(1.0);
  EXPECT_EQ(b.bits, 64.0);
  StereoBuffer io;
  Fill(io, {0.3}, 0.3);
  b.ProcessBlock(io, 1); // amount exactly 1: off
  EXPECT_EQ(io.left[0], 0.3);
}

TEST(DistortionStage, NoiseGate)
{
  NoiseGate g;
  g.SetLevel(0.5);
  const double T = 0.0625;
  EXPECT_EQ(g.threshold, T);
  g.smoothed = T; // settled
  const double w = 0.01, U = T + w;
  const double xs[] = {0.03, -0.03, T, 0.07, -0.07, U, 0.5, -0.5};
  std::vector<double> in(std::begin(xs), std::end(xs));
  StereoBuffer io;
  Fill(io, in, 0.0);
  g.ProcessBlock(io, static_cast<int>(in.size()));
  const double expected[] = {0.0,
                             0.0,
                             T, // the band starts at the threshold itself
                             (0.07 - T) / w * U + 0.07,
                             -((0.07 - T) / w * U + 0.07),
                             U,
                             0.5,
                             -0.5};
  for (size_t i = 0; i < in.size(); ++i)
    EXPECT_NEAR(io.left[i], expected[i], 1e-12) << xs[i];

  // Level 0 never touches the signal, even while the smoothed threshold decays.
  g.SetLevel(0.0);
  Fill(io, {0.001, -0.002}, 0.0);
  g.ProcessBlock(io, 2);
  EXPECT_EQ(io.left[0], 0.001);
  EXPECT_EQ(io.left[1], -0.002);
  EXPECT_GT(g.smoothed, 0.0);
}

// Every element active; the unit switch turns the reducers and the waveshaper off at
// once, fades the shaper over 500 frames and leaves the gate working.
// The stage runs the units that act on each sample alone on the sample-rate reducer's
// held points rather than on their copies where it can: the bit reducer always, the gate,
// the waveshaper and the shaper when nothing of theirs glides or fades. Every block must be
// what holding first and running the units over all the copies after gives: settled,
// gliding, with the shaper fading out, with a block the waveshaper refuses (longer than
// its buffer, though not its points) and with one the reducer refuses. The units also run
// over repeats of the last point that round the points up to whole four-sample lanes:
// blocks whose points leave one, two or three over, and buffers (the stage's, or the
// reducer's alone) whose sizes leave no room for the repeats.
TEST(DistortionStage, UnitsOnTheHeldPointsGiveWhatTheyGiveOnTheCopies)
{
  struct Case
  {
    const char* what;
    int warmBlocks;
    bool shaperOff;
    double ratio;
    int frames;
    int stageBuffers = 0;  // ResizeBuffers to this many frames, where not 0
    int reducerBuffer = 0; // and the reducer's alone to this many
  };
  const Case cases[] = {
    {"settled", 12, false, 0.4, 256},      {"settled, few points", 12, false, 0.05, 333},
    {"gliding", 0, false, 0.4, 256},       {"shaper fading", 12, true, 0.4, 256},
    {"too long for the waveshaper", 12, false, 0.4, 2000}, {"too many points", 12, false, 0.9, 2000},
    {"16 frames, 11 points", 12, false, 0.729, 16}, {"64 frames, 46 points", 12, false, 0.729, 64},
    {"7 frames, 5 points", 12, false, 0.729, 7},    {"gliding, 11 points", 0, false, 0.729, 16},
    {"no room for the repeats", 12, false, 0.9995, 1026, 1026},
    {"repeats longer than the waveshaper's buffer", 12, false, 0.9995, 1026, 1026, 1028},
  };
  auto configure = [](DistortionStage& stage) {
    stage.distortion.Init();
    stage.distortion.amount = 0.8;
    stage.distortion.SetCurveType(20 / 42.0);
    stage.distortion.SetMode(2);
    stage.bitReducer.SetQuantization(0.3);
    stage.noiseGate.SetLevel(0.3);
    stage.dynShaper.SetAmount(0.7);
    stage.dynShaper.SetMode(1.0);
  };
  auto fill = [](StereoBuffer& b, int frames, int block) {
    b.Reserve(frames);
    for (int i = 0; i < frames; ++i)
    {
      b.left[i] = std::sin(0.05 * (i + block * frames));
      b.right[i] = 0.3 * std::cos(0.021 * i);
    }
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    DistortionStage stage(&Provider()), copies(&Provider());
    configure(stage);
    configure(copies);
    if (c.stageBuffers != 0)
      for (DistortionStage* s : {&stage, &copies})
        s->ResizeBuffers(c.stageBuffers);
    if (c.reducerBuffer != 0)
      stage.sampleRateReducer.Reserve(c.reducerBuffer);
    StereoBuffer io, expected;
    for (int block = 0; block < c.warmBlocks; ++block)
      for (DistortionStage* s : {&stage, &copies})
      {
        fill(io, 1000, block);
        s->ProcessBlock(io, 1000);
      }
    if (c.shaperOff)
    {
      stage.dynShaper.SetBypass(true);
      copies.dynShaper.SetBypass(true);
    }
    stage.sampleRateReducer.ratio = c.ratio;
    SmpRateConverter alone;
    alone.Reserve(c.stageBuffers);
    alone.ratio = c.ratio;
    fill(io, c.frames, 0);
    fill(expected, c.frames, 0);
    alone.ProcessBlock(expected, c.frames);
    copies.ProcessBlock(expected, c.frames);
    stage.ProcessBlock(io, c.frames);
    for (int i = 0; i < c.frames; ++i)
    {
      ASSERT_EQ(io.left[i], expected.left[i]) << i;
      ASSERT_EQ(io.right[i], expected.right[i]) << i;
    }
  }
}

TEST(DistortionStage, UnitOffStopsAllButTheGate)
{
  DistortionStage stage(&Provider());
  stage.distortion.Init();
  stage.sampleRateReducer.ratio = 0.5;
  stage.bitReducer.SetQuantization(0.1);
  stage.noiseGate.SetLevel(0.3); // threshold 0.0081: passes from 0.0162 on
  stage.distortion.amount = 1.0;
  stage.dynShaper.SetAmount(1.0);

  const int n = 1000;
  StereoBuffer io;
  const std::vector<double> level(n, 0.125);
  for (int block = 0; block < 4; ++block)
  {
    Fill(io, level, 0.005);
    stage.ProcessBlock(io, n);
  }
  EXPECT_NEAR(io.right[n - 1], 0.0, 1e-12); // gated (the curve maps 0 to nearly 0)
  const double a = stage.dynShaper.smoothedAmount;
  EXPECT_NEAR(a, 1.0, 1e-6);

  stage.SetUnitOn(false);
  Fill(io, level, 0.005);
  stage.ProcessBlock(io, n);
  // Only the shaper acts, its amount scaled by a ramp that reaches 0 at frame 499.
  double smoothed = a, gain = 1.0;
  for (int i = 0; i < n; ++i)
  {
    smoothed = 0.01 * 1.0 + 0.99 * smoothed;
    gain = i == 0 ? 0.998 : std::fmax(0.0, gain - 0.002);
    ASSERT_NEAR(io.left[i], stage.dynShaper.ShapeSample(0.125, smoothed * gain), 1e-12) << i;
    if (i >= 499)
    {
      ASSERT_EQ(io.left[i], 0.125) << i;
    }
  }
  EXPECT_GT(io.left[0], 0.5);
  EXPECT_EQ(stage.dynShaper.bypassRamp, 0.0);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(io.right[i], 0.0) << i; // the gate still gates

  // Switched on again, the reducers act at once.
  stage.SetUnitOn(true);
  std::vector<double> ramp(64);
  for (int i = 0; i < 64; ++i)
    ramp[i] = 0.5 + i / 256.0;
  stage.distortion.amount = 0.0;
  stage.dynShaper.SetAmount(0.0);
  Fill(io, ramp, 0.5);
  stage.ProcessBlock(io, 64);
  EXPECT_EQ(io.left[1], io.left[0]); // held pairs
  EXPECT_EQ(io.left[0], stage.bitReducer.Reduce(0.5));
}

TEST(DistortionStage, OversizedBlocksAreLeftAlone)
{
  DistortionStage stage(&Provider());
  stage.distortion.Init();
  stage.sampleRateReducer.ratio = 0.5;
  stage.bitReducer.SetQuantization(0.1);
  stage.noiseGate.SetLevel(0.3);
  stage.distortion.amount = 1.0;
  stage.dynShaper.SetAmount(1.0);
  StereoBuffer io;
  Fill(io, std::vector<double>(64, 0.3), 0.3);
  stage.ProcessBlock(io, 65);
  stage.ProcessBlock(io, 0);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(io.left[i], 0.3);
}

TEST(DistortionStage, Previews)
{
  DistortionStage stage(&Provider());
  stage.distortion.Init();
  stage.distortion.SetCurveType(5 / 42.0);
  double curve[128], sine[120];
  stage.RenderCurvePreview(curve, sine);
  const double* table = Provider().tables[5].values;
  EXPECT_EQ(curve[0], table[0]);
  EXPECT_EQ(curve[127], table[511]);
  for (int j = 0; j < 120; ++j)
    ASSERT_EQ(sine[j], std::sin(2 * std::numbers::pi * j / 120)) << j; // amount 0: the plain sine

  stage.distortion.amount = 1.0;
  stage.RenderCurvePreview(curve, sine);
  EXPECT_NE(sine[10], std::sin(2 * std::numbers::pi * 10 / 120));
  EXPECT_GT(stage.distortion.smoothedAmount, 0.0);

  double shape[128];
  stage.dynShaper.SetAmount(0.0);
  stage.RenderShaperPreview(shape, sine);
  EXPECT_EQ(shape[0], -1.0);
  EXPECT_EQ(shape[127], 126.0 / 128.0);
  stage.dynShaper.SetAmount(1.0);
  stage.RenderShaperPreview(shape, sine);
  EXPECT_NEAR(shape[72], 0.902, 1e-12); // x = 0.125, the window centre
  EXPECT_EQ(shape[100], (100 / 128.0 - 0.5) * 2);
  EXPECT_EQ(sine[10], std::sin(2 * std::numbers::pi * 10 / 120)); // 0.5: outside the window
  EXPECT_GT(sine[2], std::sin(2 * std::numbers::pi * 2 / 120));  // 0.105: inside it
}
} // namespace

namespace
{
// A settled block (two samples at a time) shapes every sample exactly as ShapeSample
// does, for every waveform, mode, polarity and inversion, with samples inside, outside
// and on the edges of the window, beyond full scale, zeros of both signs and NaN.
TEST(DynShaper, SettledBlockEqualsShapeSampleInEverySetting)
{
  ForEachLaneWidth([&] {
    std::vector<double> x = {0.0, -0.0, 1.0, -1.0, 1.5, -2.0, std::numeric_limits<double>::quiet_NaN(), 0.25};
    for (int k = 0; k < 401; ++k)
      x.push_back(-1.1 + 2.2 * k / 400.0);
    const int n = static_cast<int>(x.size());
    for (int waveform = 0; waveform < 3; ++waveform)
      for (int mode = 0; mode < 4; ++mode)
        for (int polarity = 0; polarity < 3; ++polarity)
          for (bool invert : {false, true})
          {
            DynShaper d;
            d.waveform = waveform;
            d.mode = mode;
            d.polarity = polarity;
            d.invert = invert;
            d.SetAmount(0.8);
            StereoBuffer io;
            io.Reserve(n);
            for (int warm = 0; warm < 40; ++warm) // settles the amount
              d.ProcessBlock(io, n);
            const double c = d.smoothedAmount;
            for (int i = 0; i < n; ++i)
            {
              io.left[i] = x[i];
              io.right[i] = -x[n - 1 - i];
            }
            d.ProcessBlock(io, n);
            ASSERT_EQ(d.smoothedAmount, c) << "not settled";
            const bool preGain = mode == 2 || mode == 3;
            auto expected = [&](double v) { return d.ShapeSample(preGain ? ClampUnit(5.0 * c * v) : v, c); };
            for (int i = 0; i < n; ++i)
            {
              const double l = expected(x[i]);
              const double r = expected(-x[n - 1 - i]);
              if (std::isnan(l))
                ASSERT_TRUE(std::isnan(io.left[i]));
              else
                ASSERT_EQ(io.left[i], l) << waveform << mode << polarity << invert << " x " << x[i];
              if (std::isnan(r))
                ASSERT_TRUE(std::isnan(io.right[i]));
              else
                ASSERT_EQ(io.right[i], r) << waveform << mode << polarity << invert << " x " << -x[n - 1 - i];
            }
          }
  });
}
} // namespace

namespace
{
// Values that take every path: zeros of both signs, tiny, exact grid values, far beyond
// full scale, beyond 2^52 once scaled, infinities and NaN, and a sweep.
std::vector<double> EdgeSamples()
{
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0, -0.0, 1e-300, -1e-300, 0.5, -0.5, 0.25, 1.0, -1.0, 3.0, -7.5, 1e20, -1e20,
                           inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0.7, -0.3, 0.2};
  for (int k = 0; k < 301; ++k)
    x.push_back(-1.3 + 2.6 * k / 300.0);
  return x;
}

void ExpectSameSamples(const double* got, const std::vector<double>& expected, const char* what)
{
  for (size_t i = 0; i < expected.size(); ++i)
  {
    if (std::isnan(expected[i]))
      ASSERT_TRUE(std::isnan(got[i])) << what << " " << i;
    else
      ASSERT_EQ(got[i], expected[i]) << what << " sample " << i;
  }
}

// The block paths (two samples at a time) give what the per-sample formulas give.
TEST(BitReducer, BlockEqualsReduceAtEveryDepth)
{
  ForEachLaneWidth([&] {
    const std::vector<double> x = EdgeSamples();
    const int n = static_cast<int>(x.size());
    for (double v : {0.0, 0.3, 0.5, 0.9, 0.99})
    {
      BitReducer b;
      b.SetQuantization(v);
      StereoBuffer io;
      io.Reserve(n);
      std::vector<double> expected;
      for (int i = 0; i < n; ++i)
      {
        io.left[i] = x[i];
        io.right[i] = -x[i];
        expected.push_back(b.Reduce(x[i]));
      }
      b.ProcessBlock(io, n);
      ExpectSameSamples(io.left, expected, "left");
      for (int i = 0; i < n; ++i)
        expected[i] = b.Reduce(-x[i]);
      ExpectSameSamples(io.right, expected, "right");
    }
  });
}

// Two and four lanes truncate by different instructions; their results, NaNs of either
// sign included, are the same bits.
TEST(BitReducer, LaneWidthsGiveTheSameBits)
{
  std::vector<double> x = EdgeSamples();
  // At the front, where four lanes take them when the processor has them.
  x.insert(x.begin(), {-std::numeric_limits<double>::quiet_NaN(), std::bit_cast<double>(uint64_t{0xfff4000000000123})});
  const int n = static_cast<int>(x.size());
  BitReducer b;
  b.SetQuantization(0.6);
  std::vector<uint64_t> widths[2];
  for (bool two : {true, false})
  {
    ForceTwoLanes(two);
    StereoBuffer io;
    io.Reserve(n);
    for (int i = 0; i < n; ++i)
      io.left[i] = io.right[i] = x[i];
    b.ProcessBlock(io, n);
    for (int i = 0; i < n; ++i)
      widths[two].push_back(std::bit_cast<uint64_t>(io.left[i]));
  }
  ForceTwoLanes(false);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(widths[0][i], widths[1][i]) << "sample " << i << " " << x[i];
}

TEST(NoiseGate, SettledBlockEqualsGate)
{
  ForEachLaneWidth([&] {
    const std::vector<double> x = EdgeSamples();
    const int n = static_cast<int>(x.size());
    for (double level : {0.3, 0.6, 0.95})
    {
      NoiseGate g;
      g.SetLevel(level);
      StereoBuffer io;
      io.Reserve(4096);
      for (int k = 0; k < 40; ++k) // settles the threshold
        g.ProcessBlock(io, 4096);
      for (int i = 0; i < n; ++i)
        io.left[i] = io.right[i] = x[i];
      g.ProcessBlock(io, n);
      std::vector<double> expected;
      for (double v : x)
        expected.push_back(g.Gate(v));
      ExpectSameSamples(io.left, expected, "left");
      ExpectSameSamples(io.right, expected, "right");
    }
  });
}
} // namespace
