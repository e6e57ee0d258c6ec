// One static transfer function y = f(x) on [-1, 1], kept as 512 points on an even grid
// and read back with no, linear or cosine interpolation.
#pragma once

#include "core/Lanes.h"
#include "units/AudioUnit.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Halvaren
{
enum CurveInterpolation : int32_t
{
  kInterpolationNone = 0,
  kInterpolationLinear = 1,
  kInterpolationCosine = 2,
};

constexpr int kCurvePoints = 512;

// Point i stands for x_i = 2i/(n-1) - 1: point 0 is -1, point n-1 is +1, and no point
// lies at 0. The current table is what edits write; the output table is what lookups in
// processing read, refreshed from current (and, when halfSource asks for it, one half
// from the second table) at the start of every block (BlockTable). It owns its three
// tables.
struct DistortionCurve
{
  static constexpr int kNameSize = 64;

  uint16_t pointCount = kCurvePoints;
  double pointSpan = kCurvePoints - 1.0;
  int32_t interpolation = kInterpolationCosine;
  int32_t halfSource = 0; // 0 none, 1 first half from second, 2 second half from second
  MonoBuffer current; // written through WritablePoints() or the setters below
  MonoBuffer second;
  MonoBuffer output;
  // A read-only table that holds exactly what current holds (a factory table that other
  // instances read too), or null: blocks read it instead of current, so that instances
  // with the same curve keep one copy in the caches. Whatever writes current drops it.
  const double* shared = nullptr;
  char name[kNameSize] = {};

  DistortionCurve();
  DistortionCurve(const DistortionCurve&) = delete;
  DistortionCurve& operator=(const DistortionCurve&) = delete;

  // The identity in all three tables.
  void ResetLinear();
  // Takes pointCount values into current: non-finite values become 0, the rest is
  // clamped to [-1, 1]. Ignores a null source or a curve that is not 512 points long.
  void SetValues(const double* values);
  // SetValues from a table that stays as it is for as long as this curve may read it;
  // when current then holds exactly its values, blocks read that table.
  void SetSharedValues(const double* values);
  // current's points for writing in place.
  double* WritablePoints()
  {
    shared = nullptr;
    return current.data;
  }
  // The same from a vector that holds exactly pointCount values; anything else is ignored.
  void AssignValues(const std::vector<double>& values);
  // Scales current so that its largest magnitude is 1; leaves a (near) silent curve alone.
  void Normalize();
  void UpdateOutputTable();
  // The table a block's lookups read, refreshed for the block. Without a half from the
  // second table the refreshed output table would be an exact copy of the current one,
  // so the current table (or the shared one it equals) serves directly and the block
  // saves the copy (4 KB, which a
  // short block would otherwise pay for every few frames).
  const double* BlockTable()
  {
    if (halfSource == 0)
      return shared != nullptr ? shared : current.data;
    UpdateOutputTable();
    return output.data;
  }
  // The table's value at x under this curve's interpolation. x is clamped to [-1, 1]; a
  // NaN never becomes an index and reads as 0, as does a null table.
  double Lookup(double x, const double* table) const;
  // Lookup of count values of in into out (which may be in), with the interpolation
  // chosen once for the block.
  void LookupBlock(const double* in, double* out, int count, const double* table) const;
  // Copies every setting and all three tables of other (growing the tables if needed).
  void CopyFrom(const DistortionCurve& other);
  void SetName(const char* text);

  static void ClampToUnit(double* values, int count);
};

// The curve's lookup over a block; the distortion curve has its own block lookup, any
// other curve record (Lookup(x, table) alone) is read value by value.
template <class Curve>
void LookupInto(const Curve& curve, const double* in, double* out, int count, const double* table)
{
  for (int i = 0; i < count; ++i)
    out[i] = curve.Lookup(in[i], table);
}
inline void LookupInto(const DistortionCurve& curve, const double* in, double* out, int count, const double* table)
{
  curve.LookupBlock(in, out, count, table);
}

// floor(steps * v + 0.5) with v held in [0, 1]: the index of a stepped parameter.
// A NaN reads as 0.
inline int32_t SteppedIndex(double v, int steps)
{
  const double held = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
  return static_cast<int32_t>(std::floor(steps * held + 0.5));
}
} // namespace Halvaren
