// Bilinear transforms with pre-warping from an analog prototype into a digital layout.
// Frequencies are normalised (Hz divided by the sample rate); the prototype's 1 rad/s
// lands on the given frequency or band edges, and its reference point is carried over.
#pragma once

#include "dsp/Biquad.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Dsp
{
// A transform's trigonometry with the values it was computed from, kept for the next
// transform of the same design: while a gain or a ripple glides, the frequencies stay
// where they are, and so does everything computed from them (inputs compared bit for
// bit, so the results are the ones computing again would give).
class TransformTrig
{
public:
  static constexpr int kMax = 3;

  // The outputs of compute(inputs, outputs) for these inputs, computed only when they
  // differ from the last ones.
  template <int Inputs, class Compute>
  const double* get(const double (&inputs)[Inputs], Compute compute)
  {
    static_assert(Inputs <= kMax);
    bool same = m_kept;
    for (int i = 0; i < Inputs; ++i)
      same = same && std::bit_cast<uint64_t>(inputs[i]) == std::bit_cast<uint64_t>(m_inputs[i]);
    if (!same)
    {
      compute(inputs, m_outputs);
      std::copy(inputs, inputs + Inputs, m_inputs);
      m_kept = true;
    }
    return m_outputs;
  }

private:
  bool m_kept = false;
  double m_inputs[kMax] = {};
  double m_outputs[kMax] = {};
};

// With trig given, its kept trigonometry serves where the frequencies are the same.
void bilinearLowPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog, TransformTrig* trig = nullptr);
void bilinearHighPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog, TransformTrig* trig = nullptr);
// fc the centre, fw the width of the band.
void bilinearBandPass(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig = nullptr);
void bilinearBandStop(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig = nullptr);

// The trigonometry the transform of this cutoff will take from trig, computed and kept
// there now: a glide computes that of several samples, each in a design of its own,
// before it maps any of them, so that the samples' computations overlap instead of each
// waiting on the one before.
void primeLowPass(double fc, TransformTrig& trig);
void primeHighPass(double fc, TransformTrig& trig);
} // namespace Dsp
