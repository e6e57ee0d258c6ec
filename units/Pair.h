// Two doubles in one SSE2 register (both builds have SSE2: x86-64 always, the 32-bit
// build by its flags), for the block loops whose frames do not depend on one another.
// Each lane computes exactly what the scalar expression it replaces computes: the same
// operations in the same order, and clamps whose NaN behaviour matches the scalar ones.
#pragma once

#include <emmintrin.h>

#include "units/ChainMath.h"

namespace Halvaren
{
// +, -, * and / work lane by lane on it as on any vector of the compiler.
using Pair = __m128d;

QX_SAMPLE_INLINE Pair Splat(double x) { return _mm_set1_pd(x); }
// The constant c in the type of x, for formulas written once for doubles and pairs.
QX_SAMPLE_INLINE double Constant(double, double c) { return c; }
QX_SAMPLE_INLINE Pair Constant(Pair, double c) { return Splat(c); }
QX_SAMPLE_INLINE Pair Load(const double* p) { return _mm_loadu_pd(p); }
QX_SAMPLE_INLINE void Store(double* p, Pair v) { _mm_storeu_pd(p, v); }
// One sample or two, by the type of the first argument.
QX_SAMPLE_INLINE double LoadLike(double, const double* p) { return *p; }
QX_SAMPLE_INLINE Pair LoadLike(Pair, const double* p) { return Load(p); }
QX_SAMPLE_INLINE void StoreLike(double* p, double v) { *p = v; }
QX_SAMPLE_INLINE void StoreLike(double* p, Pair v) { Store(p, v); }

// Comparisons and bit operations by name, for formulas written once for pairs and quads
// (units/Quad.h), in the compiler's vector arithmetic, which serves both widths: each
// lane's mask is all ones where the comparison holds (never where a NaN is involved).
template <class V>
QX_SAMPLE_INLINE V Less(V a, V b)
{
  return reinterpret_cast<V>(a < b);
}
template <class V>
QX_SAMPLE_INLINE V LessOrEqual(V a, V b)
{
  return reinterpret_cast<V>(a <= b);
}
template <class V>
QX_SAMPLE_INLINE V Greater(V a, V b)
{
  return reinterpret_cast<V>(a > b);
}
template <class V>
QX_SAMPLE_INLINE V GreaterOrEqual(V a, V b)
{
  return reinterpret_cast<V>(a >= b);
}
// All ones where either is a NaN.
template <class V>
QX_SAMPLE_INLINE V Unordered(V a, V b)
{
  return reinterpret_cast<V>((a != a) | (b != b));
}
template <class V>
QX_SAMPLE_INLINE V And(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(reinterpret_cast<Bits>(a) & reinterpret_cast<Bits>(b));
}
template <class V>
QX_SAMPLE_INLINE V Or(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(reinterpret_cast<Bits>(a) | reinterpret_cast<Bits>(b));
}
// (not a) and b, bit by bit.
template <class V>
QX_SAMPLE_INLINE V AndNot(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(~reinterpret_cast<Bits>(a) & reinterpret_cast<Bits>(b));
}
QX_SAMPLE_INLINE Pair Min(Pair a, Pair b) { return _mm_min_pd(a, b); }
QX_SAMPLE_INLINE Pair Max(Pair a, Pair b) { return _mm_max_pd(a, b); }
// One bit per lane: the lane's sign bit, so a mask's bits are set where it holds.
QX_SAMPLE_INLINE int LaneBits(Pair v) { return _mm_movemask_pd(v); }
QX_SAMPLE_INLINE constexpr int AllLanes(Pair) { return 3; }

// Per lane: a where the mask is set, b elsewhere.
QX_SAMPLE_INLINE Pair Select(Pair mask, Pair a, Pair b)
{
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// |v| per lane.
QX_SAMPLE_INLINE Pair Magnitude(Pair v) { return _mm_andnot_pd(Splat(-0.0), v); }

// -1 where v < 0, else +1 (also for a NaN), per lane.
QX_SAMPLE_INLINE Pair SignOf(Pair v)
{
  return Select(_mm_cmplt_pd(v, _mm_setzero_pd()), Splat(-1.0), Splat(1.0));
}

// ClampUnit per lane: held in [-1, 1], a NaN passes unchanged.
QX_SAMPLE_INLINE Pair ClampUnit(Pair v)
{
  // min(a, b) answers b and max(a, b) answers b when either is NaN.
  return _mm_max_pd(Splat(-1.0), _mm_min_pd(Splat(1.0), v));
}

// HoldIn(v, -1, 1): held in [-1, 1], a NaN lands on -1; of a double or per lane.
QX_SAMPLE_INLINE double HoldUnit(double v) { return HoldIn(v, -1.0, 1.0); }
QX_SAMPLE_INLINE Pair HoldUnit(Pair v)
{
  return _mm_min_pd(Splat(1.0), _mm_max_pd(v, Splat(-1.0)));
}
} // namespace Halvaren
