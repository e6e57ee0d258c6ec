/*
 * Builds and configures the idle units. The Bessel pair and the Butterworth bass pair are made
 * through MakeSmoothedFilter, each keeping its own params record, so that ApplySampleRate updates
 * a filter and its record together. The oversampling filter designs its coefficients itself by
 * mapping the Bessel prototype poles with exp. Prepare sizes the buffers and then calls Reset,
 * which redesigns the filter and zeroes its state.
 */
#include "units/IdleUnits.h"

#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

namespace Halvaren
{
namespace
{
using DF1 = Dsp::DirectFormI;
using DF2 = Dsp::DirectFormII;

// The upper poles of the eighth-order Bessel prototype (each with its conjugate).
const std::complex<double> kBesselPoles[4] = {
  {-1.7574084004017807, 0.272867575102548},
  {-1.636939418126819, 0.8227956251396226},
  {-1.3738412176373478, 1.3883565758775174},
  {-0.8928697188471307, 1.9983258436412903},
};
} // namespace

HqFilterUnit::HqFilterUnit()
{
  buffer.Reserve(kInitialBlock);
  CreateFilters();
}

void HqFilterUnit::CreateFilters()
{
  using namespace Dsp;
  using O = KindValue;
  lowPass = MakeSmoothedFilter<Bessel::Design::LowPass<4>, DF2>({O{SampleRate, sampleRate}, O{Order, kOrder}},
                                                                &lowPassParams);
  highPass = MakeSmoothedFilter<Bessel::Design::HighPass<4>, DF2>({O{SampleRate, sampleRate}, O{Order, kOrder}},
                                                                  &highPassParams);
}

void HqFilterUnit::SetSampleRate(double fs)
{
  if (!UsableSampleRate(fs))
    return;
  AudioProcessingUnit::SetSampleRate(fs);
  ApplySampleRate(*lowPass, lowPassParams, fs);
  ApplySampleRate(*highPass, highPassParams, fs);
}

HardcoreBass::HardcoreBass()
{
  ResizeBuffers(blockSize);
  CreateFilters();
}

void HardcoreBass::CreateFilters()
{
  using namespace Dsp;
  using O = KindValue;
  highPass = MakeSmoothedFilter<Butterworth::Design::HighPass<2>, DF1>(
    {O{SampleRate, sampleRate}, O{Order, 2}, O{Frequency, highPassCutoff}}, &highPassParams);
  bandPass = MakeSmoothedFilter<Butterworth::Design::BandPass<2>, DF1>(
    {O{SampleRate, sampleRate}, O{Order, 2}, O{Frequency, bandCentre}, O{BandwidthHz, bandWidth}}, &bandPassParams);
}

void HardcoreBass::SetSampleRate(double fs)
{
  if (!UsableSampleRate(fs))
    return;
  AudioProcessingUnit::SetSampleRate(fs);
  ApplySampleRate(*highPass, highPassParams, fs);
  ApplySampleRate(*bandPass, bandPassParams, fs);
}

void HardcoreBass::ResetFilters()
{
  highPass->reset();
  bandPass->reset();
}

void HardcoreBass::ResizeBuffers(int n)
{
  highPassBuffer.Reserve(n);
  bandPassBuffer.Reserve(n);
}

void OversamplingFilter::Prepare(double fs, int n)
{
  if (UsableSampleRate(fs))
    sampleRate = fs;
  // Keeps n * factor within int32_t (with factor 8, at most 268435455 frames). A rejected n leaves
  // the block size and buffers as they were, but Reset still runs.
  if (n > 0 && n <= std::numeric_limits<int32_t>::max() / factor)
  {
    blockSize = n;
    upBuffer.Reserve(n * factor);
    downBuffer.Reserve(n);
  }
  Reset();
}

void OversamplingFilter::Reset()
{
  Design(0.5 / factor);
  for (double& s : state)
    s = 0.0;
}

void OversamplingFilter::Design(double fc)
{
  // The denominator as the product of (1 - p z^-1) over the eight matched poles
  // p = exp(2 pi fc s), expanded in complex arithmetic; c[k] is the coefficient of z^-k.
  std::complex<double> c[kOrder + 1] = {1.0};
  // Counts the poles multiplied in so far. Going from k = degree down to 1 lets each c[k-1] still
  // hold the previous polynomial's coefficient when c[k] uses it.
  int degree = 0;
  const double w = 2.0 * std::numbers::pi * fc;
  for (const std::complex<double>& s : kBesselPoles)
    for (const std::complex<double> pole : {s, std::conj(s)})
    {
      const std::complex<double> p = std::exp(pole * w);
      ++degree;
      for (int k = degree; k >= 1; --k)
        c[k] -= p * c[k - 1];
    }
  std::complex<double> sum = 0.0;
  for (int k = 0; k <= kOrder; ++k)
    sum += c[k];
  // c[0] is never changed from 1, and conjugate pairs make the coefficients real, so only the real
  // part is taken.
  a[0] = 0.0;
  for (int k = 1; k <= kOrder; ++k)
    a[k] = -(c[k] / c[0]).real();
  // The sum is the denominator at z = 1, so dividing by it gives a response of 1 at zero
  // frequency.
  gain = std::abs(sum);
}

void OversamplingFilter::FreeBuffers()
{
  upBuffer.Free();
  downBuffer.Free();
}
} // namespace Halvaren
