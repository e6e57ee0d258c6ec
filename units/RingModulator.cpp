#include "units/RingModulator.h"

#include <cmath>

#include "units/ChainMath.h"

namespace Halvaren
{
void RingModulator::SetSampleRate(double fs)
{
  if (!(fs > 0.0) || !std::isfinite(fs))
    return;
  sampleRate = fs;
  osc1.sampleRate = osc2.sampleRate = osc3.sampleRate = fs;
  UpdateIncrements();
}

void RingModulator::SetFrequency(double v)
{
  frequency = v;
  UpdateIncrements();
}

void RingModulator::UpdateIncrements()
{
  const double f = frequencyScale * frequency;
  osc1.increment = f / osc1.sampleRate;
  osc2.increment = 2.0 * f / osc2.sampleRate;
  osc3.increment = 4.0 * f / osc3.sampleRate;
}

void RingModulator::SetWaveform(int32_t w)
{
  waveform = w;
  if (w == 0 || w == 3 || w == 4)
    osc1.waveform = osc2.waveform = osc3.waveform = PolyBLEP::kSine;
  else if (w == 1)
    osc1.waveform = PolyBLEP::kSquare;
  else if (w == 2)
    osc1.waveform = PolyBLEP::kSawtooth;
}

double RingModulator::NextModulator()
{
  if (waveform == 3)
  {
    // osc1 steps twice a frame, so it sounds an octave up; osc2 keeps pace unheard.
    osc1.Advance();
    osc2.Advance();
    const double o = osc1.GetSample();
    osc1.Advance();
    return o;
  }
  if (waveform == 4)
  {
    const double o1 = osc1.GetSample();
    osc1.Advance();
    const double o2 = osc2.GetSample();
    osc2.Advance();
    const double o3 = osc3.GetSample();
    osc3.Advance();
    return 0.3 * (o3 + (o2 - o1));
  }
  const double o = osc1.GetSample();
  osc1.Advance();
  return o;
}

void RingModulator::ProcessBlock(StereoBuffer& io, int count)
{
  // Frequency or amount exactly 0 leaves the block alone and freezes oscillators,
  // smoothing and ramp alike.
  if (IsFullyBypassed() || frequency == 0.0 || amount == 0.0 || count > io.size)
    return;
  auto frame = [&](int i, double h) {
    const double o = NextModulator();
    io.left[i] = h * io.left[i] * o + (1.0 - h) * io.left[i];
    io.right[i] = (1.0 - h) * io.right[i] + h * io.right[i] * o;
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 2, frame);
}
} // namespace Halvaren
