#include "units/RingModulator.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ChainTestSignals.h"
#include "LaneWidths.h"

namespace
{
using Halvaren::StereoBuffer;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Amplitude of the component at fr cycles a sample, Blackman-Harris windowed so that
// neighbouring components do not leak into it.
double Amplitude(const std::vector<double>& x, double fr)
{
  const int n = static_cast<int>(x.size());
  std::complex<double> sum = 0.0;
  double weight = 0.0;
  for (int i = 0; i < n; ++i)
  {
    const double t = kTwoPi * i / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    weight += w;
    sum += w * x[i] * std::polar(1.0, -kTwoPi * fr * i);
  }
  return 2.0 * std::abs(sum) / weight;
}

// The strongest folded image of harmonics 15..199 that does not land on one of the first
// 14 harmonics.
double WorstAlias(const std::vector<double>& x, double f)
{
  double worst = 0.0;
  for (int k = 15; k < 200; ++k)
  {
    double a = k * f - std::floor(k * f);
    if (a > 0.5)
      a = 1.0 - a;
    bool onHarmonic = false;
    for (int j = 1; j < 15; ++j)
      onHarmonic = onHarmonic || std::fabs(a - j * f) < 0.002;
    if (!onHarmonic)
      worst = std::max(worst, Amplitude(x, a));
  }
  return worst;
}

TEST(PolyBLEP, SquareAndSawHarmonicsAndAliases)
{
  // 1500 Hz at 44.1 kHz: the edges are corrected, so the low harmonics stand close to the
  // ideal 4/(pi k) (square, odd k) and 2/(pi k) (saw), and the folded images of the
  // harmonics above Nyquist are well below those of the uncorrected waveform.
  const double f = 1500.0 / 44100.0;
  for (int wf : {PolyBLEP::kSquare, PolyBLEP::kSawtooth})
  {
    PolyBLEP osc;
    osc.waveform = wf;
    osc.increment = f;
    std::vector<double> blep(8192), naive(8192);
    for (size_t i = 0; i < blep.size(); ++i)
    {
      const double t = osc.phase;
      naive[i] = wf == PolyBLEP::kSquare ? (t < 0.5 ? 1.0 : -1.0) : 2.0 * std::fmod(t + 0.5, 1.0) - 1.0;
      blep[i] = osc.GetSample();
      osc.Advance();
    }
    const double fundamental = wf == PolyBLEP::kSquare ? 4.0 / std::numbers::pi : 2.0 / std::numbers::pi;
    for (int k = 1; k <= 4; ++k)
    {
      // The corrections roll the upper harmonics off a little: some per cent by the fourth.
      const double ideal = wf == PolyBLEP::kSquare ? (k % 2 ? fundamental / k : 0.0) : fundamental / k;
      EXPECT_NEAR(Amplitude(blep, k * f), ideal, 0.025 * fundamental + 1e-4) << wf << " h" << k;
    }
    const double alias = WorstAlias(blep, f);
    EXPECT_LT(alias, 0.03 * fundamental) << wf; // below -30 dB
    EXPECT_LT(alias, 0.5 * WorstAlias(naive, f)) << wf;
  }
}

TEST(PolyBLEP, SineAtAndAboveAQuarterOfTheRate)
{
  for (int wf : {PolyBLEP::kSquare, PolyBLEP::kSawtooth})
    for (double inc : {0.25, 0.3})
    {
      PolyBLEP osc;
      osc.sampleRate = 8000.0;
      osc.waveform = wf;
      osc.increment = inc;
      osc.amplitude = 0.5;
      for (int i = 0; i < 16; ++i)
      {
        EXPECT_NEAR(osc.GetSample(), 0.5 * std::sin(kTwoPi * osc.phase), 1e-15) << wf << " " << inc;
        osc.Advance();
      }
    }
  // Just below a quarter the square is a square again.
  PolyBLEP osc;
  osc.waveform = PolyBLEP::kSquare;
  osc.increment = 0.2;
  osc.phase = 0.3;
  EXPECT_EQ(osc.GetSample(), 1.0);
}

// A ring modulator at amount 1 already settled, fed with ones: the output is the
// modulator itself.
std::vector<double> SettledModulator(int waveform, double frequency, double fs, int frames)
{
  Halvaren::RingModulator rm;
  rm.SetSampleRate(fs);
  rm.SetFrequency(frequency);
  rm.SetWaveform(waveform);
  rm.amount = 1.0;
  rm.smoothedAmount = 1.0;
  StereoBuffer b;
  FillBlock(b, frames, 1.0, 1.0);
  rm.ProcessBlock(b, frames);
  for (int i = 0; i < frames; ++i)
    EXPECT_NEAR(b.left[i], b.right[i], 1e-15);
  return std::vector<double>(b.left, b.left + frames);
}

TEST(RingModulator, WaveformsAtAmountOne)
{
  // Frequency 0.25 at 48 kHz: f = 1000 Hz. 3 is a sine an octave up; 4 mixes sines at
  // 4f and 2f with minus the sine at f.
  const double inc = 1000.0 / 48000.0;
  auto sine = [&](double cycles) { return std::sin(kTwoPi * cycles * inc); };
  const std::vector<double> w0 = SettledModulator(0, 0.25, 48000.0, 480);
  const std::vector<double> w3 = SettledModulator(3, 0.25, 48000.0, 480);
  const std::vector<double> w4 = SettledModulator(4, 0.25, 48000.0, 480);
  for (int n = 0; n < 480; ++n)
  {
    EXPECT_NEAR(w0[n], sine(n), 1e-9) << n;
    EXPECT_NEAR(w3[n], sine(2 * n + 1), 1e-9) << n;
    EXPECT_NEAR(w4[n], 0.3 * (sine(4 * n) + sine(2 * n) - sine(n)), 1e-9) << n;
  }
  // 1 and 2 are the band-limited square and saw of osc1.
  const std::vector<double> w1 = SettledModulator(1, 0.25, 48000.0, 48);
  EXPECT_NEAR(w1[12], 1.0, 1e-15);
  EXPECT_NEAR(w1[36], -1.0, 1e-15);
  const std::vector<double> w2 = SettledModulator(2, 0.25, 48000.0, 48);
  EXPECT_NEAR(w2[12], 0.5, 1e-12); // the saw rises from 0 at phase 0
}

TEST(RingModulator, AmountSmoothingAndTheDrySignal)
{
  Halvaren::RingModulator rm;
  rm.SetSampleRate(48000.0);
  rm.SetFrequency(0.25);
  rm.amount = 0.5;
  StereoBuffer b;
  FillBlock(b, 3, 0.8, -0.4);
  rm.ProcessBlock(b, 3);
  double s = 0.0;
  for (int n = 0; n < 3; ++n)
  {
    s = 0.0223 * 0.5 + 0.9777 * s;
    const double o = std::sin(kTwoPi * n * 1000.0 / 48000.0);
    EXPECT_NEAR(b.left[n], s * 0.8 * o + (1.0 - s) * 0.8, 1e-15) << n;
    EXPECT_NEAR(b.right[n], s * -0.4 * o + (1.0 - s) * -0.4, 1e-15) << n;
  }
}

// A settled amount over blocks of several lengths: each frame is what the oscillators
// give frame by frame, mixed at that amount, for the waveforms of one oscillator.
TEST(RingModulator, SettledBlocksEqualFrameByFrame)
{
  ForEachLaneWidth([&] {
    for (int waveform : {0, 1, 2})
    {
      Halvaren::RingModulator rm;
      rm.SetSampleRate(48000.0);
      rm.SetFrequency(0.37);
      rm.SetWaveform(waveform);
      rm.amount = rm.smoothedAmount = 0.6;
      PolyBLEP osc = rm.osc1;
      StereoBuffer b;
      for (int n : {1, 3, 64, 65, 130, 507})
      {
        FillNoise(b, n, 0.9);
        const std::vector<double> left(b.left, b.left + n), right(b.right, b.right + n);
        rm.ProcessBlock(b, n);
        for (int i = 0; i < n; ++i)
        {
          const double o = osc.GetSample();
          osc.Advance();
          ASSERT_EQ(b.left[i], 0.6 * left[i] * o + (1.0 - 0.6) * left[i]) << waveform << " " << n << " " << i;
          ASSERT_EQ(b.right[i], (1.0 - 0.6) * right[i] + 0.6 * right[i] * o) << waveform << " " << n << " " << i;
        }
      }
      EXPECT_EQ(rm.osc1.phase, osc.phase) << waveform;
    }
  });
}

TEST(RingModulator, ZeroFrequencyOrAmountFreezesEverything)
{
  for (double freq : {0.0, 0.3})
  {
    Halvaren::RingModulator rm;
    rm.SetFrequency(freq);
    rm.amount = freq == 0.0 ? 1.0 : 0.0;
    rm.SetBypass(true);
    StereoBuffer b;
    FillBlock(b, 64, 0.6, -0.6);
    rm.ProcessBlock(b, 64);
    EXPECT_EQ(b.left[63], 0.6);
    EXPECT_EQ(b.right[0], -0.6);
    EXPECT_EQ(rm.osc1.phase, 0.0);
    EXPECT_EQ(rm.smoothedAmount, 0.0);
    EXPECT_EQ(rm.bypassRamp, 0.998); // not even the ramp moved
  }
}

TEST(RingModulator, SwitchedOffFadesOutWithin250Frames)
{
  Halvaren::RingModulator rm;
  rm.SetFrequency(0.25);
  rm.amount = 1.0;
  rm.smoothedAmount = 1.0;
  rm.SetBypass(true);
  StereoBuffer b;
  FillBlock(b, 300, 1.0, 1.0);
  rm.ProcessBlock(b, 300);
  EXPECT_NE(b.left[100], 1.0);
  for (int n = 250; n < 300; ++n)
    EXPECT_EQ(b.left[n], 1.0) << n;
  const double phase = rm.osc1.phase;
  rm.ProcessBlock(b, 300); // fully bypassed: skipped
  EXPECT_EQ(rm.osc1.phase, phase);
}

TEST(RingModulator, SampleRateKeepsTheFrequency)
{
  Halvaren::RingModulator rm;
  rm.SetFrequency(0.5);
  rm.SetSampleRate(96000.0);
  EXPECT_DOUBLE_EQ(rm.osc1.increment, 2000.0 / 96000.0);
  EXPECT_DOUBLE_EQ(rm.osc2.increment, 4000.0 / 96000.0);
  EXPECT_DOUBLE_EQ(rm.osc3.increment, 8000.0 / 96000.0);
  rm.SetSampleRate(-1.0);
  rm.SetSampleRate(NAN);
  EXPECT_EQ(rm.osc3.sampleRate, 96000.0);
}
} // namespace
