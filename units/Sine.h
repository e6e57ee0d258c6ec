// Sine for the audio loops, by a polynomial instead of the C library: the chain evaluates
// it per sample (curve interpolation, oscillators, the LFO, the shaper's bump, the sine
// fold), where a library call costs more than the rest of the sample's work. The
// polynomial is a Chebyshev fit in u^2 whose error lies below the rounding of its own
// evaluation: results agree with std::sin within a few units in the last place (about
// 3e-16), and the reductions below are exact, so sin(0) = 0 and sin(pi/2) = 1 exactly.
#pragma once

#include <cmath>

#include "core/Lanes.h"
#include "units/ChainMath.h"

namespace Halvaren
{
// sin(pi u) for |u| <= 0.5, of a double or of each lane of a pair.
template <class T>
QX_SAMPLE_INLINE T SinPi(T u)
{
  // Estrin's scheme rather than Horner's: the terms are paired so the longest chain of
  // dependent operations is about half as long, which lets a block loop overlap more of
  // its frames. The two largest terms are added last, which keeps the rounding as small.
  const T v = u * u;
  const T v2 = v * v;
  const T v4 = v2 * v2;
  const T p23 = Constant(u, 2.5501640398773007) - Constant(u, 0.5992645293189447) * v;
  const T p45 = Constant(u, 0.0821458865731029) - Constant(u, 0.007370430505916944) * v;
  const T p67 = Constant(u, 0.0004662998161898394) - Constant(u, 2.1903497074626018e-05) * v;
  const T high = (p45 + p67 * v2) + Constant(u, 7.697826768224191e-07) * v4;
  const T rest = (p23 * v2 + high * v4) - Constant(u, 5.167712780049969) * v;
  return u * (Constant(u, 3.141592653589793) + rest);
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

// SinTurns of phases in [0, 1), per lane of a pair or a quad.
template <class V>
QX_SAMPLE_INLINE V SinTurnsUnit(V t)
{
  const V twice = Constant(t, 2.0) * t;
  const V x = Select(Less(t, Constant(t, 0.5)), twice, twice - Constant(t, 2.0));
  const V folded = Select(Greater(x, Constant(t, 0.5)), Constant(t, 1.0) - x, x);
  return SinPi(Select(Less(x, Constant(t, -0.5)), Constant(t, -1.0) - x, folded));
}

// Runs lanes of values from k on through use(SinTurnsUnit(turns)) while all the lanes'
// turns lie in [0, 1); returns the first value not done.
template <class V, class Use>
QX_SAMPLE_INLINE int SinesOfUnitTurns(double* values, int k, int n, Use& use)
{
  constexpr int kLanes = sizeof(V) / sizeof(double);
  for (; k + kLanes <= n; k += kLanes)
  {
    const V t = LoadLike(V{}, values + k);
    if (LaneBits(And(GreaterOrEqual(t, Constant(t, 0.0)), Less(t, Constant(t, 1.0)))) != AllLanes(t))
      break;
    StoreLike(values + k, use(SinTurnsUnit(t)));
  }
  return k;
}

template <class Use>
QX_AVX2 int SinesOfUnitTurnsInQuads(double* values, int n, Use& use)
{
  return SinesOfUnitTurns<Quad>(values, 0, n, use);
}

// Replaces each of the n turns in values by use(SinTurns(turn)), four or two at a time
// where the turns lie in [0, 1) (use takes a double, a pair or a quad; each lane gives
// what one value gives).
template <class Use>
void SinesOfTurns(double* values, int n, Use use)
{
  int k = 0;
  if constexpr (kFourLaneLoops)
    if (WideLanes())
      k = SinesOfUnitTurnsInQuads(values, n, use);
  k = SinesOfUnitTurns<Pair>(values, k, n, use);
  for (; k < n; ++k)
    values[k] = use(SinTurns(values[k]));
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
