// The lookups of a distortion curve's table, for one value (a double) or for the lanes
// of a Pair or a Quad at once, each lane giving exactly what the single lookup gives: for
// the curve's block lookup and for the passes that fuse a lookup with what follows it.
#pragma once

#include "core/Lanes.h"
#include "units/DistortionCurve.h"
#include "units/Sine.h"

#include <cstdint>
#include <type_traits>

namespace Halvaren
{
// One lookup of a non-empty table, for one interpolation mode (any mode but none and
// cosine reads as linear).
// Written without branches on the sample: a NaN is read as -1 (a valid index) and
// answered with 0 at the end, and the clamp to [-1, 1] is a maximum and a minimum.
template <int32_t Mode>
QX_SAMPLE_INLINE double LookupPoint(double x, const double* table, int n, double span)
{
  const bool nan = x != x;
  double c = x > -1.0 ? x : -1.0;
  c = c < 1.0 ? c : 1.0;
  const double b = (c + 1.0) * 0.5 * span;
  const uint16_t i = static_cast<uint16_t>(b);
  double y;
  if constexpr (Mode == kInterpolationNone)
  {
    y = table[i];
  }
  else
  {
    const int j = i + 1 < n ? i + 1 : n - 1;
    const double f = b - i;
    const double w = Mode == kInterpolationCosine ? CosineWeight(f) : f;
    y = (1.0 - w) * table[i] + w * table[j];
  }
  return nan ? 0.0 : y;
}

// Loads each lane's neighbours t[i] and t[i + 1] for the whole-number part i of b
// (b >= 0) into lo and hi; returns i.
QX_SAMPLE_INLINE Pair Neighbours(Pair b, const double* table, Pair& lo, Pair& hi)
{
  const __m128i index = _mm_cvttpd_epi32(b); // truncation
#if defined(__x86_64__)
  // Both indices in one move to a general register.
  const uint64_t both = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
  const Pair p0 = Load(table + static_cast<uint32_t>(both));
  const Pair p1 = Load(table + (both >> 32));
#else
  const Pair p0 = Load(table + _mm_cvtsi128_si32(index));
  const Pair p1 = Load(table + _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1)));
#endif
  lo = _mm_unpacklo_pd(p0, p1);
  hi = _mm_unpackhi_pd(p0, p1);
  return _mm_cvtepi32_pd(index);
}

QX_AVX2_INLINE Quad Neighbours(Quad b, const double* table, Quad& lo, Quad& hi)
{
  const __m128i index = _mm256_cvttpd_epi32(b);
#if defined(__x86_64__)
  // Two indices per move to a general register, split there.
  const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
  const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(index, 1));
  const Pair p0 = Load(table + static_cast<uint32_t>(low));
  const Pair p1 = Load(table + (low >> 32));
  const Pair p2 = Load(table + static_cast<uint32_t>(high));
  const Pair p3 = Load(table + (high >> 32));
#else
  const Pair p0 = Load(table + _mm_cvtsi128_si32(index));
  const Pair p1 = Load(table + _mm_extract_epi32(index, 1));
  const Pair p2 = Load(table + _mm_extract_epi32(index, 2));
  const Pair p3 = Load(table + _mm_extract_epi32(index, 3));
#endif
  const Quad a = _mm256_insertf128_pd(_mm256_castpd128_pd256(p0), p2, 1); // t[i0], t[i0+1], t[i2], t[i2+1]
  const Quad c = _mm256_insertf128_pd(_mm256_castpd128_pd256(p1), p3, 1);
  lo = _mm256_unpacklo_pd(a, c);
  hi = _mm256_unpackhi_pd(a, c);
  return _mm256_cvtepi32_pd(index);
}

// LookupPoint of two or four values at once: the arithmetic in SIMD lanes. Each lane
// gives what LookupPoint gives for its value. A table of at least two points is read as
// pairs of neighbours, one load each: the lower neighbour is at most the second last
// point, so at the table's end (b = n - 1) the lane reads the last two points at weights 0
// and 1, which is the last point as before.
template <int32_t Mode, class V>
QX_SAMPLE_INLINE V LookupLanes(V x, const double* table, double lastPair, double span)
{
  const V nan = Unordered(x, x);
  V c = Max(x, Constant(x, -1.0)); // x > -1 ? x : -1, so a NaN reads as -1
  c = Min(c, Constant(x, 1.0));    // c < 1 ? c : 1
  // Halving is exact, so (c + 1) (span / 2) is the product LookupPoint rounds.
  const V b = (c + Constant(x, 1.0)) * Constant(x, 0.5 * span);
  V lo, hi;
  const V f = b - Neighbours(Min(b, Constant(x, lastPair)), table, lo, hi);
  const V w = Mode == kInterpolationCosine ? CosineWeight(f) : f;
  const V y = (Constant(x, 1.0) - w) * lo + w * hi;
  return AndNot(nan, y); // 0 for a NaN
}


// The lookup of a double (LookupPoint) or of every lane of a Pair or a Quad (LookupLanes),
// for loops written once for every lane type. The lanes need a table of at least two
// points and a mode that interpolates.
template <int32_t Mode, class V>
QX_SAMPLE_INLINE V LookupLike(V x, const double* table, int n, double span)
{
  if constexpr (std::is_same_v<V, double>)
    return LookupPoint<Mode>(x, table, n, span);
  else
    return LookupLanes<Mode>(x, table, n - 2, span);
}
} // namespace Halvaren
