#include "units/Saturator.h"

#include <algorithm>

#include "core/Lanes.h"
#include "units/ChainMath.h"
#include "units/CurveLookup.h"

namespace Halvaren
{
SaturatorCore::SaturatorCore(int32_t mode) : curveMode(mode)
{
  buffer.Reserve(kInitialBlock);
}

int SaturatorCore::FactoryTableIndex(int32_t mode)
{
  if (mode == 0)
    return 82;
  if (mode == 1)
    return 84;
  return -1;
}

void SaturatorCore::ApplySelectionDefaults()
{
  threshold = 0.5;
  factor = 2.0;
  SetSmoothing(amountCoeff, amountInput, kAmountSmoothing);
  SetSmoothing(driveCoeff, driveInput, kAmountSmoothing);
}

namespace
{
// The settled mix of one lane of a channel: shaped scaled by the gain and clipped, faded
// in from dry with weight k where Blend (the amount lies below the threshold).
template <bool Blend, class V>
QX_SAMPLE_INLINE V MixLanes(V dry, V shaped, double gain, double k)
{
  const V y = HoldUnit(Constant(dry, gain) * shaped);
  if constexpr (Blend)
    return Constant(dry, 1.0 - k) * dry + Constant(dry, k) * y;
  else
    return y;
}

// The settled frames from..to-1 of both channels, the shaped lanes given by
// shape(dry, channel, frame) (which holds what it reads by value, as this body does).
// These helpers are inlined, so that shape is built once, in the body, rather than
// copied through calls (see ForEachLane).
template <bool Blend, class Shape>
QX_SAMPLE_INLINE void MixSettled(double* left, double* right, int from, int to, double gain, double k, Shape shape)
{
  ForEachLane(from, to, [=](auto lane, int j) {
    const auto l = LoadLike(lane, left + j);
    StoreLike(left + j, MixLanes<Blend>(l, shape(l, 0, j), gain, k));
    const auto r = LoadLike(lane, right + j);
    StoreLike(right + j, MixLanes<Blend>(r, shape(r, 1, j), gain, k));
  });
}

template <class Shape>
QX_SAMPLE_INLINE void MixSettled(double* left, double* right, int from, int to, double gain, bool blend, double k,
                                 Shape shape)
{
  if (blend)
    MixSettled<true>(left, right, from, to, gain, k, shape);
  else
    MixSettled<false>(left, right, from, to, gain, k, shape);
}

template <int32_t Mode>
QX_SAMPLE_INLINE void LookupAndMixLanes(double* left, double* right, int count, const double* table, int n,
                                        double span, double gain, bool blend, double k)
{
  MixSettled(left, right, 0, count, gain, blend, k,
             [=](auto dry, int, int) { return LookupLike<Mode>(dry, table, n, span); });
}
} // namespace

bool SaturatorCore::LookupAndMixSettled(StereoBuffer& io, int count, const DistortionCurve& curve,
                                        const double* table)
{
  if (table == nullptr || curve.pointCount < 2 || curve.interpolation == kInterpolationNone)
    return false;
  BlockGlide a(smoothedAmount, amountCoeff, amountInput, amount);
  BlockGlide d(smoothedDrive, driveCoeff, driveInput, drive);
  if (a.Moving() || d.Moving())
    return false;
  const double av = a.Value();
  const bool blend = av < threshold;
  const double k = av * factor;
  const double gain = av * d.Value();
  const int n = curve.pointCount;
  const double span = curve.pointSpan;
  if (curve.interpolation == kInterpolationCosine)
    LookupAndMixLanes<kInterpolationCosine>(io.left, io.right, count, table, n, span, gain, blend, k);
  else
    LookupAndMixLanes<kInterpolationLinear>(io.left, io.right, count, table, n, span, gain, blend, k);
  return true;
}

void SaturatorCore::Mix(StereoBuffer& io, int count)
{
  double* const out[2] = {io.left, io.right};
  const double* const shaped[2] = {buffer.left, buffer.right};
  // One frame at smoothed amount a and drive d.
  auto frame = [&](int i, double a, double d) {
    const bool blend = a < threshold;
    const double k = a * factor;
    for (int ch = 0; ch < 2; ++ch)
    {
      const double y = HoldIn(a * d * shaped[ch][i], -1.0, 1.0);
      out[ch][i] = blend ? (1.0 - k) * out[ch][i] + k * y : y;
    }
  };
  BlockGlide a(smoothedAmount, amountCoeff, amountInput, amount);
  BlockGlide d(smoothedDrive, driveCoeff, driveInput, drive);
  // Both settled: one gain for the rest of the block, the blend decided once, and
  // several frames at a time.
  RunGlided(a, d, count, frame, [&](int from, int to, double av, double dv) {
    const double* const l = shaped[0];
    const double* const r = shaped[1];
    MixSettled(out[0], out[1], from, to, av * dv, av < threshold, av * factor,
               [=](auto dry, int ch, int j) { return LoadLike(dry, (ch == 0 ? l : r) + j); });
  });
}
} // namespace Halvaren
