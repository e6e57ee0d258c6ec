#include "units/RingModulator.h"

#include <cmath>

#include "core/Lanes.h"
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

namespace
{
// The modulator's value of the waveform; advances the oscillators.
QX_SAMPLE_INLINE double NextModulator(int32_t waveform, PolyBLEP& osc1, PolyBLEP& osc2, PolyBLEP& osc3)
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
} // namespace

void RingModulator::FillModulator(double* out, int n)
{
  // Local oscillators, so the phases stay in registers from one value to the next.
  PolyBLEP o1 = osc1, o2 = osc2, o3 = osc3;
  const int32_t w = waveform;
  if (w == 3 || w == 4 || !o1.GivesSine())
  {
    for (int k = 0; k < n; ++k)
      out[k] = NextModulator(w, o1, o2, o3);
  }
  else
  {
    // The plain sine of osc1: the phases first (a short chain of additions), then their
    // sines, which do not wait on one another.
    for (int k = 0; k < n; ++k)
    {
      out[k] = o1.phase;
      o1.Advance();
    }
    const double amplitude = o1.amplitude;
    SinesOfTurns(out, n, [amplitude](auto sine) { return Constant(sine, amplitude) * sine; });
  }
  osc1.phase = o1.phase;
  osc2.phase = o2.phase;
  osc3.phase = o3.phase;
}

void RingModulator::ProcessRunning(StereoBuffer& io, int count)
{
  // The modulator runs a stretch of frames ahead of the audio (it does not depend on it),
  // so its phase steps do not wait on the frames.
  double modulator[kStretch];
  // Frame j (or the lane's frames from j on) at amount h, with the modulator value (or
  // values) at o.
  auto ring = [&](auto lane, int j, const double* o, double h) {
    const auto m = LoadLike(lane, o);
    const auto wet = Constant(lane, h);
    const auto dry = Constant(lane, 1.0 - h);
    const auto l = LoadLike(lane, io.left + j);
    const auto r = LoadLike(lane, io.right + j);
    StoreLike(io.left + j, wet * l * m + dry * l);
    StoreLike(io.right + j, dry * r + wet * r * m);
  };
  // Frames i .. end-1 of one stretch (which starts at frame i - k) at amount h.
  auto frames = [&](int i, int end, int k, double h) {
    const int start = i - k;
    ForEachLane(i, end, [&](auto lane, int j) { ring(lane, j, modulator + (j - start), h); });
  };
  // The modulator of the stretch that starts at frame i.
  auto fill = [&](int i) { FillModulator(modulator, count - i < kStretch ? count - i : kStretch); };
  auto frame = [&](int i, double h) {
    const int k = i % kStretch;
    if (k == 0)
      fill(i);
    ring(0.0, i, modulator + k, h);
  };
  // A settled amount: the rest of the block a stretch at a time.
  auto stretch = [&](int from, int to, double h) {
    for (int i = from; i < to;)
    {
      const int k = i % kStretch;
      if (k == 0)
        fill(i);
      const int end = i - k + kStretch < to ? i - k + kStretch : to;
      frames(i, end, k, h);
      i = end;
    }
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 2, frame, stretch);
}
} // namespace Halvaren
