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

bool SaturatorCore::Accepts(const StereoBuffer& io, int count) const
{
  return amount != 0.0 && count > 0 && count <= buffer.size && count <= io.size;
}

namespace
{
// The settled mix of one lane of a channel: shaped scaled by the gain and clipped, faded
// in from dry with weight k where blend holds.
template <class V>
QX_SAMPLE_INLINE V MixLanes(V dry, V shaped, double gain, bool blend, double k)
{
  const V y = HoldUnit(Constant(dry, gain) * shaped);
  return blend ? Constant(dry, 1.0 - k) * dry + Constant(dry, k) * y : y;
}

template <int32_t Mode>
void LookupAndMixLanes(double* const out[2], int count, const double* table, int n, double span, double gain,
                       bool blend, double k)
{
  ForEachLane(0, count, [&](auto lane, int j) {
    for (int ch = 0; ch < 2; ++ch)
    {
      const auto dry = LoadLike(lane, out[ch] + j);
      StoreLike(out[ch] + j, MixLanes(dry, LookupLike<Mode>(dry, table, n, span), gain, blend, k));
    }
  });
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
  double* const out[2] = {io.left, io.right};
  const double av = a.Value();
  const bool blend = av < threshold;
  const double k = av * factor;
  const double gain = av * d.Value();
  if (curve.interpolation == kInterpolationCosine)
    LookupAndMixLanes<kInterpolationCosine>(out, count, table, curve.pointCount, curve.pointSpan, gain, blend, k);
  else
    LookupAndMixLanes<kInterpolationLinear>(out, count, table, curve.pointCount, curve.pointSpan, gain, blend, k);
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
    const double gain = av * dv;
    const bool blend = av < threshold;
    const double k = av * factor;
    ForEachLane(from, to, [&](auto lane, int j) {
      for (int ch = 0; ch < 2; ++ch)
        StoreLike(out[ch] + j,
                  MixLanes(LoadLike(lane, out[ch] + j), LoadLike(lane, shaped[ch] + j), gain, blend, k));
    });
  });
}
} // namespace Halvaren
