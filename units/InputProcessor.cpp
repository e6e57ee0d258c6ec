#include "units/InputProcessor.h"

#include <algorithm>

#include "units/ChainMath.h"

namespace Halvaren
{
InputStageCore::InputStageCore()
{
  scratch.Reserve(kInitialBlock);
}

bool InputStageCore::ProcessLayoutGainOffset(StereoBuffer& io, int count)
{
  if (count <= 0 || count > io.size || count > scratch.size)
    return false;
  double* const l = io.left;
  double* const r = io.right;

  switch (channelMode)
  {
  case kChannelsSwapped:
    std::copy(l, l + count, scratch.data);
    std::copy(r, r + count, l);
    std::copy(scratch.data, scratch.data + count, r);
    break;
  case kChannelsMid:
    for (int i = 0; i < count; ++i)
      l[i] = r[i] = (l[i] + r[i]) / 2.0;
    break;
  case kChannelsLeftToBoth:
    std::copy(l, l + count, r);
    break;
  case kChannelsRightToBoth:
    std::copy(r, r + count, l);
    break;
  default:
    break;
  }

  {
    BlockGlide gain(gainState, gainSmoothCoeff, gainSmoothInput, volume);
    RunGlided(gain, count, [&](int i, double g) {
      l[i] *= g;
      r[i] *= g;
    });
  }

  // At exactly 0.5 the offset is off at once; the smoother keeps its value and resumes
  // from it when the control moves again.
  if (offsetValue != 0.5)
  {
    const double target = offsetValue > 0.5 ? (offsetValue - 0.5) * 2.0 : -(1.0 - 2.0 * offsetValue);
    BlockGlide offset(offsetState, offsetCoeff, offsetInput, target);
    RunGlided(offset, count, [&](int i, double o) {
      l[i] += o;
      r[i] += o;
    });
  }
  return true;
}
} // namespace Halvaren
