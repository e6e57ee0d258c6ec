#include "units/DistortionCurve.h"

#include "core/Lanes.h"
#include "core/TextIO.h"

#include "units/ChainMath.h"
#include "units/Sine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Halvaren
{
DistortionCurve::DistortionCurve()
{
  current.Reserve(pointCount);
  second.Reserve(pointCount);
  output.Reserve(pointCount);
  ResetLinear();
}

void DistortionCurve::ResetLinear()
{
  const int n = pointCount;
  if (n == 0)
    return;
  const double step = 2.0 / (n - 1);
  for (int i = 0; i < n; ++i)
  {
    const double v = step * i - 1.0;
    current.data[i] = v;
    second.data[i] = v;
    output.data[i] = v;
  }
}

void DistortionCurve::SetValues(const double* values)
{
  if (values == nullptr || pointCount != kCurvePoints)
    return;
  for (int i = 0; i < kCurvePoints; ++i)
    current.data[i] = std::isfinite(values[i]) ? values[i] : 0.0;
  ClampToUnit(current.data, kCurvePoints);
}

void DistortionCurve::AssignValues(const std::vector<double>& values)
{
  if (values.size() != pointCount)
    return;
  for (int i = 0; i < pointCount; ++i)
    current.data[i] = std::isfinite(values[i]) ? values[i] : 0.0;
  ClampToUnit(current.data, pointCount);
}

void DistortionCurve::Normalize()
{
  double m = 0.0;
  for (int i = 0; i < pointCount; ++i)
    m = std::fmax(m, std::fabs(current.data[i]));
  if (m <= DBL_EPSILON)
    return;
  const double scale = 1.0 / m;
  for (int i = 0; i < pointCount; ++i)
    current.data[i] = ClampUnit(scale * current.data[i]);
}

void DistortionCurve::UpdateOutputTable()
{
  const int n = pointCount;
  std::memcpy(output.data, current.data, sizeof(double) * n);
  const int half = n / 2;
  if (halfSource == 1)
    std::memcpy(output.data, second.data, sizeof(double) * half);
  else if (halfSource == 2)
    std::memcpy(output.data + half, second.data + half, sizeof(double) * half);
}

namespace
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

[[maybe_unused]] QX_AVX2_INLINE Quad Neighbours(Quad b, const double* table, Quad& lo, Quad& hi)
{
  const __m128i index = _mm256_cvttpd_epi32(b);
  const Pair p0 = Load(table + _mm_cvtsi128_si32(index));
  const Pair p1 = Load(table + _mm_extract_epi32(index, 1));
  const Pair p2 = Load(table + _mm_extract_epi32(index, 2));
  const Pair p3 = Load(table + _mm_extract_epi32(index, 3));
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

// Frames from k on, four at a time; returns the first frame not done.
template <int32_t Mode>
QX_AVX2 int LookupQuads(const double* in, double* out, int k, int count, const double* table, int n, double span)
{
  for (; k + 4 <= count; k += 4)
    StoreLike(out + k, LookupLanes<Mode>(LoadLike(Quad{}, in + k), table, n - 2, span));
  return k;
}

template <int32_t Mode>
void LookupEach(const double* in, double* out, int count, const double* table, int n, double span)
{
  int k = 0;
  if constexpr (Mode != kInterpolationNone)
    if (n >= 2)
    {
      if constexpr (kFourLaneLoops)
        if (WideLanes())
          k = LookupQuads<Mode>(in, out, k, count, table, n, span);
      for (; k + 2 <= count; k += 2)
        Store(out + k, LookupLanes<Mode>(Load(in + k), table, n - 2, span));
    }
  for (; k < count; ++k)
    out[k] = LookupPoint<Mode>(in[k], table, n, span);
}
} // namespace

double DistortionCurve::Lookup(double x, const double* table) const
{
  if (table == nullptr || pointCount == 0)
    return 0.0;
  switch (interpolation)
  {
  case kInterpolationNone:
    return LookupPoint<kInterpolationNone>(x, table, pointCount, pointSpan);
  case kInterpolationCosine:
    return LookupPoint<kInterpolationCosine>(x, table, pointCount, pointSpan);
  default:
    return LookupPoint<kInterpolationLinear>(x, table, pointCount, pointSpan);
  }
}

void DistortionCurve::LookupBlock(const double* in, double* out, int count, const double* table) const
{
  if (table == nullptr || pointCount == 0)
  {
    std::fill(out, out + count, 0.0);
    return;
  }
  switch (interpolation)
  {
  case kInterpolationNone:
    LookupEach<kInterpolationNone>(in, out, count, table, pointCount, pointSpan);
    break;
  case kInterpolationCosine:
    LookupEach<kInterpolationCosine>(in, out, count, table, pointCount, pointSpan);
    break;
  default:
    LookupEach<kInterpolationLinear>(in, out, count, table, pointCount, pointSpan);
    break;
  }
}

void DistortionCurve::CopyFrom(const DistortionCurve& other)
{
  if (&other == this)
    return;
  const int n = other.pointCount;
  if (n != pointCount)
  {
    current.Reserve(n);
    second.Reserve(n);
    output.Reserve(n);
    pointCount = other.pointCount;
    pointSpan = other.pointSpan;
  }
  interpolation = other.interpolation;
  halfSource = other.halfSource;
  SetName(other.name);
  std::memcpy(current.data, other.current.data, sizeof(double) * n);
  std::memcpy(second.data, other.second.data, sizeof(double) * n);
  std::memcpy(output.data, other.output.data, sizeof(double) * n);
}

void DistortionCurve::SetName(const char* text) { CopyText(name, sizeof(name), text); }

void DistortionCurve::ClampToUnit(double* values, int count)
{
  for (int i = 0; i < count; ++i)
    values[i] = ClampUnit(values[i]);
}
} // namespace Halvaren
