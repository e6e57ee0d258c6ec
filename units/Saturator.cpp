#include "units/Saturator.h"

#include <algorithm>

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

void SaturatorCore::CopyIn(const StereoBuffer& io, int count)
{
  std::copy(io.left, io.left + count, buffer.left);
  std::copy(io.right, io.right + count, buffer.right);
}

void SaturatorCore::Mix(StereoBuffer& io, int count)
{
  double* const out[2] = {io.left, io.right};
  const double* const shaped[2] = {buffer.left, buffer.right};
  for (int i = 0; i < count; ++i)
  {
    const double a = SmoothStep(smoothedAmount, amountCoeff, amountInput, amount);
    const double d = SmoothStep(smoothedDrive, driveCoeff, driveInput, drive);
    const bool blend = a < threshold;
    const double k = a * factor;
    for (int ch = 0; ch < 2; ++ch)
    {
      const double y = HoldIn(a * d * shaped[ch][i], -1.0, 1.0);
      out[ch][i] = blend ? (1.0 - k) * out[ch][i] + k * y : y;
    }
  }
}
} // namespace Halvaren
