#include "units/Saturator.h"

#include <algorithm>

#include "units/ChainMath.h"
#include "units/Pair.h"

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
  int i = 0;
  for (; i < count && (a.Moving() || d.Moving()); ++i)
  {
    const double av = a.Next();
    frame(i, av, d.Next());
  }
  if (i == count)
    return;
  // Both settled: one gain for the rest of the block, the blend decided once, and two
  // frames at a time.
  const double gain = a.Value() * d.Value();
  const bool blend = a.Value() < threshold;
  const double k = a.Value() * factor;
  const Pair gains = Splat(gain);
  const Pair ks = Splat(k);
  const Pair keeps = Splat(1.0 - k);
  for (int ch = 0; ch < 2; ++ch)
  {
    int j = i;
    for (; j + 2 <= count; j += 2)
    {
      const Pair y = HoldUnit(gains * Load(shaped[ch] + j));
      Store(out[ch] + j, blend ? keeps * Load(out[ch] + j) + ks * y : y);
    }
    for (; j < count; ++j)
    {
      const double y = HoldIn(gain * shaped[ch][j], -1.0, 1.0);
      out[ch][j] = blend ? (1.0 - k) * out[ch][j] + k * y : y;
    }
  }
}
} // namespace Halvaren
