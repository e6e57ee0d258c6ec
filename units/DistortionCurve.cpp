/*
 * Keeps a curve's tables and reads them. The constructor sizes the three tables and fills them
 * with the identity. The setters write the current table through WritablePoints, which drops any
 * shared table, and clean each value. UpdateOutputTable builds the output table from current, with
 * one half optionally taken from second. Lookup and LookupBlock pick the interpolation mode once
 * and hand the work to LookupPoint; the block path runs Quad and Pair lanes first when the mode
 * interpolates and the table has at least two points.
 */
#include "units/DistortionCurve.h"

#include "core/Lanes.h"
#include "core/TextIO.h"

#include "units/ChainMath.h"
#include "units/CurveLookup.h"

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
  // An empty curve is left exactly as it is, shared table included.
  if (n == 0)
    return;
  shared = nullptr;
  // For n = 512 the step is 2/511, so point 0 is -1 and point 511 is 511 * (2/511) - 1 = 1.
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
  double* points = WritablePoints();
  for (int i = 0; i < kCurvePoints; ++i)
    points[i] = std::isfinite(values[i]) ? values[i] : 0.0;
  ClampToUnit(points, kCurvePoints);
}

void DistortionCurve::SetSharedValues(const double* values)
{
  SetValues(values);
  // shared is kept only when the cleaned current table equals the source bit for bit. A source
  // holding a NaN or a value outside [-1, 1] is changed by the cleaning, so blocks read current
  // instead.
  if (values != nullptr && pointCount == kCurvePoints &&
      std::memcmp(current.data, values, sizeof(double) * kCurvePoints) == 0)
    shared = values;
}

void DistortionCurve::AssignValues(const std::vector<double>& values)
{
  // A vector of any other size leaves the curve and its shared table unchanged.
  if (values.size() != pointCount)
    return;
  double* points = WritablePoints();
  for (int i = 0; i < pointCount; ++i)
    points[i] = std::isfinite(values[i]) ? values[i] : 0.0;
  ClampToUnit(points, pointCount);
}

void DistortionCurve::Normalize()
{
  double m = 0.0;
  for (int i = 0; i < pointCount; ++i)
    m = std::fmax(m, std::fabs(current.data[i]));
  // m ends at 0 for an all-zero curve, which is left unchanged along with its shared table.
  if (m <= DBL_EPSILON)
    return;
  const double scale = 1.0 / m;
  double* points = WritablePoints();
  for (int i = 0; i < pointCount; ++i)
    points[i] = ClampUnit(scale * points[i]);
}

void DistortionCurve::UpdateOutputTable()
{
  const int n = pointCount;
  std::memcpy(output.data, current.data, sizeof(double) * n);
  // For 512 points half is 256: halfSource 1 replaces points 0-255 (x below 0) with second's, and
  // 2 replaces points 256-511.
  const int half = n / 2;
  if (halfSource == 1)
    std::memcpy(output.data, second.data, sizeof(double) * half);
  else if (halfSource == 2)
    std::memcpy(output.data + half, second.data + half, sizeof(double) * half);
}

namespace
{
// Frames from k on, four at a time; returns the first frame not done.
template <int32_t Mode>
QX_AVX2 int LookupQuads(const double* in, double* out, int k, int count, const double* table, int n, double span)
{
  for (; k + 4 <= count; k += 4)
    StoreLike(out + k, LookupLike<Mode>(LoadLike(Quad{}, in + k), table, n, span));
  return k;
}

template <int32_t Mode>
void LookupEach(const double* in, double* out, int count, const double* table, int n, double span)
{
  int k = 0;
  // The lanes read neighbour pairs, so they need an interpolating mode and at least two points.
  // For count 7 with wide lanes: one Quad covers 0-3, one Pair covers 4-5, and frame 6 goes
  // singly.
  if constexpr (Mode != kInterpolationNone)
    if (n >= 2)
    {
      if constexpr (kFourLaneLoops)
        if (WideLanes())
          k = LookupQuads<Mode>(in, out, k, count, table, n, span);
      for (; k + 2 <= count; k += 2)
        Store(out + k, LookupLike<Mode>(Load(in + k), table, n, span));
    }
  // Every frame of a block without interpolation, or of a one-point table, is done here.
  for (; k < count; ++k)
    out[k] = LookupPoint<Mode>(in[k], table, n, span);
}
} // namespace

double DistortionCurve::Lookup(double x, const double* table) const
{
  if (table == nullptr || pointCount == 0)
    return 0.0;
  // Any interpolation value other than 0 and 2 reads as linear.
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
  // A null table or an empty curve turns the whole block to zeros.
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
  // The sizes follow other's only when the point counts differ; the copies below use other's
  // count.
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
  // shared is taken together with current, so it still names a table equal to current.
  shared = other.shared;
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
