/*
 * Checks that the idle units build their fixed filter designs, take a new sample rate and size
 * their buffers, and that the oversampling filter sizes and clears its buffers and designs a
 * stable eight-pole recursion. The Prepare test runs five separate filters to check the same rules
 * on each. The design test checks the recursion coefficients against a fixed analogue prototype,
 * then runs them on an impulse.
 */
#include "units/IdleUnits.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace Halvaren;

// Finds the slot of the parameter kind, then reads the filter's current value from that slot.
double ParamOf(const Dsp::Filter& f, int kind)
{
  return f.params()[f.findParamIndex(kind)];
}

TEST(IdleUnits, ConstructTakeTheRateAndDestroy)
{
  for (double fs : {22050.0, 44100.0, 96000.0})
  {
    HqFilterUnit hq;
    EXPECT_EQ(hq.buffer.size, 1024);
    EXPECT_EQ(ParamOf(*hq.lowPass, Dsp::Order), 4.0);
    EXPECT_EQ(ParamOf(*hq.highPass, Dsp::Order), 4.0);
    EXPECT_EQ(hq.lowPass->name(), "Bessel Low Pass");
    hq.SetSampleRate(fs);
    // A zero rate is ignored, so the rate set just before stays, as the next two lines check.
    hq.SetSampleRate(0.0);
    EXPECT_EQ(hq.sampleRate, fs);
    EXPECT_EQ(ParamOf(*hq.highPass, Dsp::SampleRate), fs);

    HardcoreBass bass;
    EXPECT_EQ(ParamOf(*bass.highPass, Dsp::Frequency), 50.0);
    EXPECT_EQ(ParamOf(*bass.bandPass, Dsp::Frequency), 150.0);
    EXPECT_EQ(ParamOf(*bass.bandPass, Dsp::BandwidthHz), 200.0);
    EXPECT_EQ(ParamOf(*bass.bandPass, Dsp::Order), 2.0);
    bass.SetSampleRate(fs);
    bass.ResizeBuffers(4096);
    bass.ResetFilters();
    EXPECT_EQ(ParamOf(*bass.bandPass, Dsp::SampleRate), fs);
    EXPECT_EQ(bass.bandPassParams[0], fs);
    EXPECT_EQ(bass.highPassBuffer.size, 4096);
    EXPECT_EQ(bass.bandPassBuffer.size, 4096);
  }
}

TEST(OversamplingFilter, PrepareSizesTheBuffersAndClearsTheState)
{
  OversamplingFilter f[5];
  for (OversamplingFilter& o : f)
  {
    o.state[7] = 3.0;
    o.Prepare(48000.0, 256);
    EXPECT_EQ(o.sampleRate, 48000.0);
    EXPECT_EQ(o.blockSize, 256);
    // 2048 is eight times the 256-frame block, the same factor that the 0.5 / 8 design below
    // divides by.
    EXPECT_EQ(o.upBuffer.size, 2048);
    EXPECT_EQ(o.downBuffer.size, 256);
    for (double s : o.state)
      EXPECT_EQ(s, 0.0);
    o.Prepare(NAN, -5); // nothing usable: rate and sizes stay
    EXPECT_EQ(o.sampleRate, 48000.0);
    EXPECT_EQ(o.upBuffer.size, 2048);
    o.FreeBuffers();
    EXPECT_EQ(o.upBuffer.left, nullptr);
    EXPECT_EQ(o.downBuffer.size, 0);
  }
}

TEST(OversamplingFilter, DesignHasUnityDcGainAndStablePoles)
{
  // Upper-half poles of the analogue prototype; the loop below adds each conjugate, making the
  // eight poles.
  const std::complex<double> prototype[4] = {
    {-1.7574084004017807, 0.272867575102548},
    {-1.636939418126819, 0.8227956251396226},
    {-1.3738412176373478, 1.3883565758775174},
    {-0.8928697188471307, 1.9983258436412903},
  };
  for (double fc : {0.0625, 0.125})
  {
    OversamplingFilter o;
    o.Design(fc);
    // Each matched pole is a root of 1 - a1 z^-1 - ... - a8 z^-8, inside the unit circle.
    for (const std::complex<double>& s : prototype)
      for (const std::complex<double> pole : {s, std::conj(s)})
      {
        // Matched transform: the analogue pole is scaled by the cutoff in cycles per sample, e.g.
        // fc 0.125 for one eighth of the rate.
        const std::complex<double> p = std::exp(2.0 * std::numbers::pi * fc * pole);
        EXPECT_LT(std::abs(p), 1.0);
        std::complex<double> a = 1.0;
        for (int k = 1; k <= 8; ++k)
          a -= o.a[k] * std::pow(p, -k);
        EXPECT_LT(std::abs(a), 1e-9) << fc << " " << pole;
      }
    // Run the recursion on an impulse: it dies out, and its sum (the DC gain) is 1.
    std::vector<double> y(20000, 0.0);
    double sum = 0.0;
    for (size_t n = 0; n < y.size(); ++n)
    {
      // Only the gain feeds forward, so the summed output equals gain / (1 - a1 - ... - a8), the
      // DC gain.
      double v = n == 0 ? o.gain : 0.0;
      for (int k = 1; k <= 8 && k <= static_cast<int>(n); ++k)
        v += o.a[k] * y[n - k];
      y[n] = v;
      sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-9) << fc;
    EXPECT_LT(std::fabs(y.back()), 1e-12) << fc;
  }

  OversamplingFilter o;
  o.Reset();
  OversamplingFilter ref;
  // Reset must give the same coefficients as this design at 0.0625, the first cutoff checked
  // above.
  ref.Design(0.5 / 8);
  EXPECT_EQ(o.gain, ref.gain);
  EXPECT_EQ(o.a[8], ref.a[8]);
}
} // namespace
