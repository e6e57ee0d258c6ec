#include "units/StateVariableFilter.h"

#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "ChainTestSignals.h"

namespace
{
using namespace Halvaren;
using cplx = std::complex<double>;

// |H| at fr Hz from the impulse response of the filter's left channel.
template <class F>
double MeasuredGain(F& f, double fs, double fr)
{
  const int n = 1 << 15;
  StereoBuffer b;
  b.Reserve(n);
  b.left[0] = 1.0;
  f.ProcessBlock(b, n);
  cplx sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += b.left[i] * std::polar(1.0, -2.0 * std::numbers::pi * fr / fs * i);
  return std::abs(sum);
}

// The second-order analog prototype of the mode, mapped by the bilinear transform with
// the cutoff prewarped: s = j tan(pi fr/fs) / tan(pi fc/fs).
double PrototypeGain(int mode, double fs, double fc, double q, double fr)
{
  const cplx s(0.0, std::tan(std::numbers::pi * fr / fs) / std::tan(std::numbers::pi * fc / fs));
  const cplx den = s * s + s / q + 1.0;
  const cplx num = mode == kSvLowPass ? cplx(1.0) : mode == kSvHighPass ? s * s : mode == kSvBandPass ? s / q : s * s + 1.0;
  return std::abs(num / den);
}

template <int Mode>
void CheckAgainstPrototype(double fs, double hz, double resonance)
{
  StateVariableFilter<Mode, 2> f;
  f.SetSampleRate(fs);
  f.SetCutoff(hz);
  f.SetResonance(resonance);
  const double fc = f.cutoff;
  for (double fr : {30.0, 0.5 * fc, fc, 2.0 * fc, 0.45 * fs})
  {
    StateVariableFilter<Mode, 2> g = f;
    EXPECT_NEAR(MeasuredGain(g, fs, fr), PrototypeGain(Mode, fs, fc, f.q, fr), 1e-9)
      << "mode " << Mode << " fs " << fs << " fc " << fc << " q " << f.q << " at " << fr;
  }
}

TEST(StateVariableFilter, ResponsesMatchThePrewarpedPrototypes)
{
  // Among them |H(fc)| = q for the low-pass and the high-pass, 1 for the band-pass and 0
  // for the band-stop.
  CheckAgainstPrototype<kSvLowPass>(44100.0, 1000.0, 0.0);
  CheckAgainstPrototype<kSvLowPass>(48000.0, 18000.0, 1.0);
  CheckAgainstPrototype<kSvHighPass>(48000.0, 1000.0, 0.5);
  CheckAgainstPrototype<kSvHighPass>(96000.0, 20000.0, 0.3);
  CheckAgainstPrototype<kSvBandPass>(48000.0, 2500.0, 0.5);
  CheckAgainstPrototype<kSvBandStop>(32000.0, 700.0, 0.2);

  StateVariableFilter<kSvLowPass, 2> lp;
  lp.SetSampleRate(48000.0);
  lp.SetCutoff(1000.0);
  lp.SetResonance(0.5);
  EXPECT_NEAR(MeasuredGain(lp, 48000.0, 1000.0), lp.q, 1e-9);
}

TEST(StateVariableFilter, CutoffAndResonanceClamps)
{
  struct Case
  {
    double fs, hz, expected;
  } cases[] = {
    {44100.0, 10.0, 20.0},
    {44100.0, 50000.0, 20000.0}, // 0.49 fs = 21609 is above 20 kHz
    {22050.0, 15000.0, 0.49 * 22050.0},
    {32000.0, 19000.0, 0.49 * 32000.0},
    {44100.0, NAN, 20.0},
    {96000.0, 5000.0, 5000.0},
  };
  for (const Case& c : cases)
  {
    StateVariableFilter<kSvHighPass, 2> f;
    f.SetSampleRate(c.fs);
    f.SetCutoff(c.hz);
    EXPECT_DOUBLE_EQ(f.cutoff, c.expected) << c.fs << " " << c.hz;
    EXPECT_DOUBLE_EQ(f.normalizedCutoff, c.expected / c.fs);
  }

  // A lower sample rate pulls a standing cutoff down with it.
  StateVariableFilter<kSvLowPass, 2> f;
  EXPECT_EQ(f.cutoff, 1000.0);
  f.SetCutoff(20000.0);
  f.SetSampleRate(22050.0);
  EXPECT_DOUBLE_EQ(f.cutoff, 0.49 * 22050.0);
  f.SetSampleRate(INFINITY);
  f.SetSampleRate(NAN);
  EXPECT_EQ(f.sampleRate, 22050.0);

  const double qMin = 0.7071067811865476;
  for (auto [x, q] : {std::pair{0.0, qMin}, {1.0, 20.0}, {0.5, qMin + (20.0 - qMin) / 4.0}, {-1.0, qMin}, {3.0, 20.0}, {NAN, qMin}})
  {
    f.SetResonance(x);
    EXPECT_DOUBLE_EQ(f.q, q) << x;
  }
  StateVariableFilter<kSvBandStop, 2> bs;
  EXPECT_EQ(bs.q, 0.3);
}

TEST(StateVariableFilter, SampleFunctionMapsItsControls)
{
  // Cutoff control c: 20 + 19980 c^2 Hz; resonance control as SetResonance.
  StateVariableFilter<kSvLowPass, 2> f;
  f.SetSampleRate(48000.0);
  f.ProcessSample(0.0, 0.5, 1.0);
  EXPECT_DOUBLE_EQ(f.cutoff, 20.0 + 19980.0 * 0.25);
  EXPECT_EQ(f.q, 20.0);
  f.ProcessSample(0.0, 2.0, 0.0);
  EXPECT_DOUBLE_EQ(f.cutoff, 20000.0);

  // Channel 0 of the sample function runs the same recursion as the block's left channel.
  StateVariableFilter<kSvBandPass, 2> a, b;
  a.SetSampleRate(48000.0);
  b.SetSampleRate(48000.0);
  b.SetCutoff(20.0 + 19980.0 * 0.09);
  b.SetResonance(0.4);
  StereoBuffer block;
  FillNoise(block, 64, 1.0);
  double expected[64];
  for (int i = 0; i < 64; ++i)
    expected[i] = a.ProcessSample(block.left[i], 0.3, 0.4);
  b.ProcessBlock(block, 64);
  for (int i = 0; i < 64; ++i)
    EXPECT_DOUBLE_EQ(block.left[i], expected[i]) << i;
}

TEST(StateVariableFilter, ChannelsKeepSeparateStatesAndResetClearsThem)
{
  StateVariableFilter<kSvLowPass, 2> f;
  StereoBuffer b;
  FillBlock(b, 32, 0.0, 0.0);
  b.left[0] = 1.0;
  f.ProcessBlock(b, 32);
  EXPECT_GT(std::fabs(b.left[5]), 1e-3);
  EXPECT_EQ(b.right[31], 0.0);
  f.Reset();
  EXPECT_EQ(f.state[0][0], 0.0);
  EXPECT_EQ(f.state[1][1], 0.0);

  StereoBuffer small;
  FillBlock(small, 8, 0.5, 0.5);
  f.ProcessBlock(small, 9); // longer than the block: refused
  EXPECT_EQ(small.left[0], 0.5);
  EXPECT_EQ(f.state[0][0], 0.0);
}
} // namespace
