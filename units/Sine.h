// Sine for the audio loops, by a polynomial instead of the C library: the chain evaluates
// it per sample (curve interpolation, oscillators, the LFO, the shaper's bump, the sine
// fold), where a library call costs more than the rest of the sample's work. The
// polynomial is a Chebyshev fit in u^2 whose error lies below the rounding of its own
// evaluation: results agree with std::sin within a few units in the last place (about
// 3e-16), and the reductions below are exact, so sin(0) = 0 and sin(pi/2) = 1 exactly.
#pragma once

#include <cmath>

#include "units/ChainMath.h"
#include "units/Pair.h"

namespace Halvaren
{
// sin(pi u) for |u| <= 0.5, of a double or of each lane of a pair.
template <class T>
QX_SAMPLE_INLINE T SinPi(T u)
{
  const T v = u * u;
  T p = Constant(u, 7.697826768224191e-07);
  p = p * v - Constant(u, 2.1903497074626018e-05);
  p = p * v + Constant(u, 0.0004662998161898394);
  p = p * v - Constant(u, 0.007370430505916944);
  p = p * v + Constant(u, 0.0821458865731029);
  p = p * v - Constant(u, 0.5992645293189447);
  p = p * v + Constant(u, 2.5501640398773007);
  p = p * v - Constant(u, 5.167712780049969);
  p = p * v + Constant(u, 3.141592653589793);
  return u * p;
}

// sin(pi f) for f in [0, 1]: the bump of a half period.
QX_SAMPLE_INLINE double SinPiUnit(double f)
{
  return SinPi(f <= 0.5 ? f : 1.0 - f);
}

// sin(2 pi t) of a phase t in turns. Phases in [0, 1) take the short way; any other
// finite phase is first brought into [0, 1).
QX_SAMPLE_INLINE double SinTurns(double t)
{
  if (!(t >= 0.0 && t < 1.0))
    t -= std::floor(t);
  // sin(2 pi t) = sin(pi x) with x = 2t in [0, 1) or 2t - 2 in [-1, 0).
  const double x = t < 0.5 ? 2.0 * t : 2.0 * t - 2.0;
  if (x > 0.5)
    return SinPi(1.0 - x);
  if (x < -0.5)
    return SinPi(-1.0 - x);
  return SinPi(x);
}

// The cosine interpolation weight (1 - cos(pi f)) / 2 for f in [0, 1]: 0 at f = 0, 1/2
// at f = 1/2, 1 at f = 1 (cos(pi f) = -sin(pi (f - 1/2))).
template <class T>
QX_SAMPLE_INLINE T CosineWeight(T f)
{
  const T half = Constant(f, 0.5);
  return half + half * SinPi(f - half);
}
} // namespace Halvaren
