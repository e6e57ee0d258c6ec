#include "units/FilterUnit.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "ChainTestSignals.h"
#include "LaneWidths.h"

namespace
{
using namespace Halvaren;
using DF2 = Dsp::DirectFormII;

// 10 x 2204^c: the knob law of the library's frequency descriptions, written out here.
double KnobHz(double c)
{
  return 10.0 * std::pow(2204.0, c);
}

double ParamOf(const Dsp::Filter* f, int kind)
{
  return f->params()[f->findParamIndex(kind)];
}

template <class Design>
const Dsp::SmoothedFilterDesign<Design, 2, DF2>& AsSmoothed(const Dsp::Filter* f)
{
  const auto* s = dynamic_cast<const Dsp::SmoothedFilterDesign<Design, 2, DF2>*>(f);
  EXPECT_NE(s, nullptr);
  return *s;
}

TEST(FilterUnit, TypeTablesAndBankFilters)
{
  struct Row
  {
    const char* name;
    const char* shortName;
    const char* design;
    int order; // 0: the design has none
  } rows[FilterUnit::kTypeCount] = {
    {"RBJ LowPass", "RBJ-LP", "RBJ Low Pass", 0},
    {"RBJ HighPass", "RBJ-HP", "RBJ High Pass", 0},
    {"RBJ BandPass 1", "RBJ-BP1", "RBJ Band Pass 1", 0},
    {"RBJ BandStop", "RBJ-BS", "RBJ Band Stop", 0},
    {"StateVariable LowPass", "SV LP", "RBJ Low Pass", 0},
    {"StateVariable HighPass", "SV HP", "RBJ High Pass", 0},
    {"Chebyshev HighPass 12dB", "CH-HP12", "Chebyshev I High Pass", 2},
    {"Chebyshev HighPass 24dB", "CH-HP24", "Chebyshev I High Pass", 4},
    {"Chebyshev LowPass 12dB", "CH-LP12", "Chebyshev I Low Pass", 2},
    {"Chebyshev LowPass 24dB", "CH-LP24", "Chebyshev I Low Pass", 4},
    {"Butterworth BandPass 12dB", "BW-BP12", "Butterworth Band Pass", 2},
    {"Butterworth BandStop 12dB", "BW-BS12", "Butterworth Band Stop", 2},
  };
  FilterUnit unit;
  for (int t = 0; t < FilterUnit::kTypeCount; ++t)
  {
    const Row& r = rows[t];
    EXPECT_STREQ(FilterUnit::GetTypeName(t), r.name);
    EXPECT_STREQ(FilterUnit::GetTypeShortName(t), r.shortName);
    EXPECT_EQ(FilterUnit::TypeFromName(r.name), t);
    for (FilterBank* bank : {&unit.bankA, &unit.bankB})
    {
      const Dsp::Filter* f = FilterUnit::GetBankFilter(*bank, t);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->name(), r.design) << t;
      if (r.order != 0)
      {
        EXPECT_EQ(ParamOf(f, Dsp::Order), r.order) << t;
      }
    }
    // Each slot owns its own filter of the type.
    EXPECT_NE(FilterUnit::GetBankFilter(unit.bankA, t), FilterUnit::GetBankFilter(unit.bankB, t));
  }
  for (int t : {-1, 12, 1000})
  {
    EXPECT_STREQ(FilterUnit::GetTypeName(t), "");
    EXPECT_STREQ(FilterUnit::GetTypeShortName(t), "");
    EXPECT_EQ(FilterUnit::GetBankFilter(unit.bankA, t), FilterUnit::GetBankFilter(unit.bankA, 0));
  }

  // Stored and older names read back; the short names of types 4-11 do not.
  for (auto [text, type] : {std::pair{"RBJ-LP", 0}, {"RBJ-HP", 1}, {"RBJ-BP1", 2}, {"RBJ-BP", 2}, {"RBJ-BS", 3},
                            {"HP 12dB", 6}, {"HP 24dB", 7}, {"LP 12dB", 8}, {"LP 24dB", 9}, {"BP 12dB", 10},
                            {"BS 12dB", 11}, {"SV HP", 0}, {"CH-LP24", 0}, {"rbj lowpass", 0}, {"", 0}})
    EXPECT_EQ(FilterUnit::TypeFromName(text), type) << text;
  EXPECT_EQ(FilterUnit::TypeFromName(nullptr), 0);
}

TEST(FilterUnit, StartsOnItsDefaultSlotsAndBuildsOrderFourSettled)
{
  FilterUnit unit;
  EXPECT_EQ(unit.currentA, FilterUnit::GetBankFilter(unit.bankA, 0));
  EXPECT_EQ(unit.currentB, FilterUnit::GetBankFilter(unit.bankB, 6));
  EXPECT_EQ(FilterUnit::GetFilterCutoff(unit.currentA), 20.0); // cutoff 1.0 raised to 20 Hz
  EXPECT_EQ(unit.saturator.threshold, 0.25);
  EXPECT_EQ(unit.saturator.factor, 4.0);

  // The order-4 Chebyshev filters start settled on order 4 and never pass through 2 or 3
  // when they are selected later.
  for (FilterBank* bank : {&unit.bankA, &unit.bankB})
  {
    using HP = Dsp::ChebyshevI::Design::HighPass<4>;
    using LP = Dsp::ChebyshevI::Design::LowPass<4>;
    EXPECT_EQ(AsSmoothed<HP>(FilterUnit::GetBankFilter(*bank, 7)).remainingSamples(), 0);
    EXPECT_EQ(AsSmoothed<LP>(FilterUnit::GetBankFilter(*bank, 9)).transitionParams()[1], 4.0);
  }
  unit.saturator.amount = 0.0;
  unit.SetTypeA(9);
  unit.SetCutoff(5000.0);
  StereoBuffer b;
  for (int k = 0; k < 4; ++k)
  {
    FillNoise(b, 128, 0.5);
    unit.ProcessBlock(b, 128);
    EXPECT_EQ(AsSmoothed<Dsp::ChebyshevI::Design::LowPass<4>>(unit.currentA).transitionParams()[1], 4.0) << k;
  }
}

TEST(FilterUnit, CutoffIsHeldForTheSampleRate)
{
  // Library filters: [20 Hz, min(21 kHz, 0.49 fs)]; state-variable filters: [20 Hz, 20 kHz]
  // and below 0.49 fs.
  struct Case
  {
    double fs, hz, library, stateVariable;
  } cases[] = {
    {44100.0, 10.0, 20.0, 20.0},
    {44100.0, 21000.0, 21000.0, 20000.0},
    {48000.0, 21000.0, 21000.0, 20000.0},
    {32000.0, 21000.0, 0.49 * 32000.0, 0.49 * 32000.0},
    {22050.0, 21000.0, 0.49 * 22050.0, 0.49 * 22050.0},
    {96000.0, 5000.0, 5000.0, 5000.0},
  };
  for (const Case& c : cases)
  {
    FilterUnit unit;
    unit.SetSampleRate(c.fs);
    unit.SetCutoff(c.hz);
    EXPECT_DOUBLE_EQ(FilterUnit::GetFilterCutoff(unit.currentA), c.library) << c.fs << " " << c.hz;
    EXPECT_DOUBLE_EQ(FilterUnit::GetFilterCutoff(unit.currentB), c.library) << c.fs << " " << c.hz;
    EXPECT_DOUBLE_EQ(unit.bankB.svHighPass.cutoff, c.stateVariable) << c.fs << " " << c.hz;
    EXPECT_EQ(ParamOf(unit.currentA, Dsp::SampleRate), c.fs);
  }

  // A rate change applies the kept cutoff again: down it is held, back up it returns.
  FilterUnit unit;
  unit.SetSampleRate(96000.0);
  unit.SetCutoff(21000.0);
  unit.SetSampleRate(22050.0);
  EXPECT_DOUBLE_EQ(FilterUnit::GetFilterCutoff(unit.currentA), 0.49 * 22050.0);
  EXPECT_LE(FilterUnit::GetFilterCutoff(FilterUnit::GetBankFilter(unit.bankA, 9)), 0.49 * 22050.0);
  EXPECT_DOUBLE_EQ(unit.bankA.svLowPass.cutoff, 0.49 * 22050.0);
  unit.SetSampleRate(44100.0);
  EXPECT_EQ(FilterUnit::GetFilterCutoff(unit.currentB), 21000.0);
  EXPECT_EQ(unit.bankA.svLowPass.cutoff, 20000.0);

  // Values that are not finite change nothing.
  unit.SetCutoff(NAN);
  unit.SetResonance(INFINITY);
  unit.SetSampleRate(0.0);
  unit.SetSampleRate(NAN);
  EXPECT_EQ(unit.cutoff, 21000.0);
  EXPECT_EQ(unit.resonance, 0.0);
  EXPECT_EQ(unit.sampleRate, 44100.0);
}

TEST(FilterUnit, ResonanceSetsEachTypesParameter)
{
  struct Case
  {
    int type;
    int kind;
    double x, expected;
  } cases[] = {
    {0, Dsp::Q, 0.5, 1.0},
    {1, Dsp::Q, 1.0, 16.0},
    {2, Dsp::BandwidthOctaves, 0.25, 0.25},
    {3, Dsp::BandwidthOctaves, 0.0, 1.0 / 16.0},
    {4, Dsp::Q, 0.75, 4.0}, // the state-variable types still move their library filter
    {7, Dsp::RippleDb, 0.5, 0.001 + 11.999 * 0.5},
    {10, Dsp::BandwidthHz, 0.0, KnobHz(0.5)}, // inverted: more resonance, narrower band
    {10, Dsp::BandwidthHz, 1.0, 10.0},
    {11, Dsp::BandwidthHz, 1.0, 22040.0},
  };
  for (const Case& c : cases)
  {
    FilterUnit unit;
    unit.SetTypeA(c.type);
    unit.SetResonance(c.x);
    EXPECT_NEAR(ParamOf(unit.currentA, c.kind), c.expected, 1e-9 * c.expected) << c.type << " " << c.x;
  }

  FilterUnit unit;
  unit.SetResonance(0.5);
  for (double q : {unit.bankA.svLowPass.q, unit.bankB.svBandStop.q})
    EXPECT_GT(q, 1.0);
  EXPECT_DOUBLE_EQ(unit.bankA.svHighPass.q, 0.7071067811865476 + (20.0 - 0.7071067811865476) * 0.25);
}

TEST(FilterUnit, StateVariableSlotsPeakAtTheirQuality)
{
  // Types 4 and 5 run the slot's own state-variable filter: |H(fc)| = q.
  const double fs = 48000.0;
  const double fc = 1000.0;
  const int n = 1 << 15;
  for (int type : {4, 5})
    for (double x : {0.0, 0.5})
    {
      FilterUnit unit;
      unit.SetSampleRate(fs);
      unit.ResizeBuffers(n);
      unit.SetTypeA(type);
      unit.balance = 0.0; // slot A only, from the first frame
      unit.SetCutoff(fc);
      unit.SetResonance(x);
      StereoBuffer b;
      FillBlock(b, n, 0.0, 0.0);
      b.left[0] = 1.0;
      unit.ProcessBlock(b, n);
      std::complex<double> sum = 0.0;
      for (int i = 0; i < n; ++i)
        sum += b.left[i] * std::polar(1.0, -2.0 * std::numbers::pi * fc / fs * i);
      const double q = 0.7071067811865476 + (20.0 - 0.7071067811865476) * x * x;
      EXPECT_NEAR(std::abs(sum), q, 1e-6 * q) << type << " " << x;
    }
}

TEST(FilterUnit, BalanceCrossfadeAndOffFade)
{
  // Slot A an RBJ low-pass, slot B an RBJ high-pass: on DC, A passes 1 and B passes 0,
  // so the output shows the smoothed balance and then the bypass ramp directly.
  FilterUnit unit;
  unit.balanceCoeff = 0.9777;
  unit.balanceInput = 0.0223;
  unit.SetTypeB(1);
  unit.SetResonance(0.5);
  unit.SetCutoff(1000.0);
  unit.balance = 0.0;
  StereoBuffer b;
  for (int k = 0; k < 8; ++k)
  {
    FillBlock(b, 1024, 0.5, -0.5);
    unit.ProcessBlock(b, 1024);
  }
  EXPECT_NEAR(b.left[1023], 0.5, 1e-6);
  EXPECT_NEAR(b.right[1023], -0.5, 1e-6);

  unit.balance = 1.0;
  FillBlock(b, 1024, 0.5, -0.5);
  unit.ProcessBlock(b, 1024);
  for (int i = 0; i < 1024; ++i)
  {
    const double m = 1.0 - std::pow(0.9777, i + 1); // the smoother from 0 towards 1
    EXPECT_NEAR(b.left[i], 0.5 * (1.0 - m), 1e-6) << i;
    EXPECT_NEAR(b.right[i], -0.5 * (1.0 - m), 1e-6) << i;
  }

  // Off: from the mix (about 0 here) to the driven signal over 500 frames, then skipped.
  for (int k = 0; k < 4; ++k)
  {
    FillBlock(b, 1024, 0.5, -0.5);
    unit.ProcessBlock(b, 1024);
  }
  unit.SetBypass(true);
  FillBlock(b, 1024, 0.5, -0.5);
  unit.ProcessBlock(b, 1024);
  for (int i = 0; i < 1024; ++i)
  {
    const double r = std::fmax(0.998 - 0.002 * i, 0.0);
    EXPECT_NEAR(b.left[i], 0.5 * (1.0 - r), 1e-6) << i;
  }
  EXPECT_EQ(b.left[600], 0.5);
  unit.saturator.amount = 1.0; // the drive is skipped too
  FillBlock(b, 1024, 0.3, -0.3);
  unit.ProcessBlock(b, 1024);
  EXPECT_EQ(b.left[0], 0.3);
  EXPECT_EQ(b.right[1023], -0.3);
}

// Once the balance has settled, every frame is (1 - m) A + m B of the two slots' outputs
// exactly, whatever the lane width and however many frames the lanes leave over.
TEST(FilterUnit, SettledBalanceMixesTheSlotsExactlyAtEveryWidth)
{
  ForEachLaneWidth([] {
    for (const int n : {1, 2, 3, 5, 8, 13, 37})
    {
      FilterUnit unit;
      unit.SetTypeB(1);
      unit.SetCutoff(1000.0);
      unit.balance = 0.3;
      // Settled: a step of the smoother leaves it where it is.
      auto settled = [&unit] {
        double v = unit.smoothedBalance;
        SmoothStep(v, unit.balanceCoeff, unit.balanceInput, unit.balance);
        return v == unit.smoothedBalance;
      };
      StereoBuffer b;
      for (int k = 0; k < 200 && !settled(); ++k)
      {
        FillNoise(b, 512, 0.5);
        unit.ProcessBlock(b, 512);
      }
      ASSERT_TRUE(settled());
      const double m = unit.smoothedBalance;
      FillNoise(b, n, 0.5);
      unit.ProcessBlock(b, n);
      for (int i = 0; i < n; ++i)
      {
        ASSERT_EQ(b.left[i], (1.0 - m) * unit.bufferA.left[i] + m * unit.bufferB.left[i]) << n << " frames, " << i;
        ASSERT_EQ(b.right[i], (1.0 - m) * unit.bufferA.right[i] + m * unit.bufferB.right[i]) << n << " frames, " << i;
      }
    }
  });
}

TEST(FilterUnit, TransitionSpeeds)
{
  struct Case
  {
    double v;
    int speed, samples;
  } cases[] = {
    {0.0, 0, 2048}, {0.24, 0, 2048}, {0.25, 1, 512}, {0.5, 1, 512},
    {0.75, 2, 512}, {1.0, 2, 512},   {-3.0, 0, 2048}, {7.0, 2, 512},
  };
  using LP = Dsp::RBJ::Design::LowPass;
  using BP = Dsp::RBJ::Design::BandPass1;
  for (const Case& c : cases)
  {
    FilterUnit unit;
    unit.SetSpeed(c.v);
    EXPECT_EQ(unit.speed, c.speed) << c.v;
    EXPECT_EQ(unit.transitionSamples, c.samples) << c.v;
    EXPECT_EQ(AsSmoothed<LP>(unit.currentA).transitionSamples(), c.samples) << c.v;
    unit.SetTypeB(2); // a newly selected filter takes the length too
    EXPECT_EQ(AsSmoothed<BP>(unit.currentB).transitionSamples(), c.samples) << c.v;
  }

  // Slow: a cutoff move glides for 2048 frames.
  FilterUnit unit;
  unit.SetSpeed(0.0);
  unit.SetCutoff(3000.0);
  StereoBuffer b;
  FillNoise(b, 1024, 0.5);
  unit.ProcessBlock(b, 1024);
  EXPECT_EQ(AsSmoothed<LP>(unit.currentA).remainingSamples(), 1024);
  unit.ProcessBlock(b, 1024);
  EXPECT_EQ(AsSmoothed<LP>(unit.currentA).remainingSamples(), 0);
}

TEST(FilterUnit, BlocksLongerThanItsBuffersAreSkipped)
{
  FilterUnit unit;
  unit.saturator.amount = 1.0;
  StereoBuffer b;
  FillBlock(b, 2048, 0.25, 0.25);
  unit.ProcessBlock(b, 1025); // slot buffers hold 1024
  EXPECT_EQ(b.left[0], 0.25);
  StereoBuffer small;
  FillBlock(small, 16, 0.25, 0.25);
  unit.ProcessBlock(small, 17); // longer than the block itself
  EXPECT_EQ(small.right[15], 0.25);
  EXPECT_EQ(unit.smoothedBalance, 0.0);

  unit.ResizeBuffers(2048);
  unit.ProcessBlock(b, 2048);
  EXPECT_NE(b.left[0], 0.25);
  EXPECT_TRUE(AllFinite(b, 2048));
}
} // namespace
