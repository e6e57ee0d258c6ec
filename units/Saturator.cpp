#include "units/Saturator.h"

#include <algorithm>

#include "core/Lanes.h"
#include "units/ChainMath.h"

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
      {
        const auto y = HoldUnit(Constant(lane, gain) * LoadLike(lane, shaped[ch] + j));
        StoreLike(out[ch] + j,
                  blend ? Constant(lane, 1.0 - k) * LoadLike(lane, out[ch] + j) + Constant(lane, k) * y : y);
      }
    });
  });
}
} // namespace Halvaren
