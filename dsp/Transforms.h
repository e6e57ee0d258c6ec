// Bilinear transforms with pre-warping from an analog prototype into a digital layout.
// Frequencies are normalised (Hz divided by the sample rate); the prototype's 1 rad/s
// lands on the given frequency or band edges, and its reference point is carried over.
#pragma once

#include "dsp/Biquad.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

  // The outputs of the last computation.
  const double* kept() const { return m_outputs; }

private:
  bool m_kept = false;
  double m_inputs[kMax] = {};
  double m_outputs[kMax] = {};
};

namespace detail
{
// compute(inputs, outputs) through the kept trigonometry when there is one.
template <int Inputs, class Compute>
void Trigonometry(TransformTrig* trig, const double (&inputs)[Inputs], double* outputs, int count, Compute compute)
{
  if (trig == nullptr)
  {
    compute(inputs, outputs);
    return;
  }
  const double* kept = trig->get(inputs, compute);
  std::copy(kept, kept + count, outputs);
}

// Maps every pair of the prototype through a point map, in order: a second-order pair by
// its first pole and zero (the second ones are their conjugates), a final single pair by
// its pole and zero.
template <class Map>
void mapPairs(PoleZeroLayout& digital, const PoleZeroLayout& analog, Map map)
{
  digital.reset();
  for (int i = 0; i < analog.numPoles / 2; ++i)
  {
    const PoleZeroPair& pair = analog.pairs[i];
    digital.addConjugatePair(map(pair.pole1), map(pair.zero1));
  }
  if (analog.numPoles & 1)
  {
    const PoleZeroPair& pair = analog.pairs[analog.numPoles / 2];
    digital.addSingle(map(pair.pole1), map(pair.zero1));
  }
}

// The low- and high-pass transforms' trigonometry: the input is the cutoff, the output
// what the map takes.
inline void lowPassTrig(const double (&in)[1], double* out)
{
  out[0] = std::tan(kPi * in[0]);
}

inline void highPassTrig(const double (&in)[1], double* out)
{
  out[0] = 1 / std::tan(kPi * in[0]);
}

// The transform of a cutoff: f from the trigonometry of fc (kept in trig when given),
// every prototype point through map(f, point), the reference point at normalW.
template <class Compute, class Map>
void bilinearCutoff(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog, TransformTrig* trig,
                    Compute compute, Map map, double normalW)
{
  double f;
  Trigonometry(trig, {fc}, &f, 1, compute);
  mapPairs(digital, analog, [f, &map](Complex c) -> Complex { return map(f, c); });
  digital.setNormal(normalW, analog.normalGain);
}
} // namespace detail

// With trig given, its kept trigonometry serves where the frequencies are the same. The
// low- and high-pass transforms are inline, since a glide redesigns on every sample.

// The bilinear transform, its cutoff pre-warped by tan (e.g. Oppenheim & Schafer, Discrete-Time Signal Processing).
inline void bilinearLowPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                            TransformTrig* trig = nullptr)
{
  auto map = [](double f, Complex c) -> Complex {
    if (c == infinity())
      return -1.0;
    return divide(1.0 + f * c, 1.0 - f * c);
  };
  detail::bilinearCutoff(fc, digital, analog, trig, detail::lowPassTrig, map, analog.normalW);
}

// The same with s replaced by 1/s, the analog low-pass to high-pass transform.
inline void bilinearHighPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                             TransformTrig* trig = nullptr)
{
  auto map = [](double f, Complex c) -> Complex {
    if (c == infinity())
      return 1.0;
    return divide(-(1.0 + f * c), 1.0 - f * c);
  };
  detail::bilinearCutoff(fc, digital, analog, trig, detail::highPassTrig, map, kPi - analog.normalW);
}

// fc the centre, fw the width of the band.
void bilinearBandPass(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig = nullptr);
void bilinearBandStop(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig = nullptr);

// The trigonometry the transform of this cutoff will take from trig, computed and kept
// there now: a glide computes that of several samples, each in a design of its own,
// before it maps any of them, so that the samples' computations overlap instead of each
// waiting on the one before.
inline void primeLowPass(double fc, TransformTrig& trig)
{
  trig.get({fc}, detail::lowPassTrig);
}

inline void primeHighPass(double fc, TransformTrig& trig)
{
  trig.get({fc}, detail::highPassTrig);
}
} // namespace Dsp
