#include "units/InputProcessor.h"

#include <algorithm>

#include "units/ChainMath.h"

namespace Halvaren
{
InputStageCore::InputStageCore()
{
  scratch.Reserve(kInitialBlock);
}

double InputStageCore::OffsetTarget() const
{
  return offsetValue > 0.5 ? (offsetValue - 0.5) * 2.0 : -(1.0 - 2.0 * offsetValue);
}

bool InputStageCore::SettledFor(const StereoBuffer& io, int count, SettledShape& shape)
{
  if (!Takes(io, count))
    return false;
  // The glides only look: one that does not move leaves its smoother as it found it.
  BlockGlide gain(gainState, gainSmoothCoeff, gainSmoothInput, volume);
  if (gain.Moving())
    return false;
  shape = SettledShape{channelMode, gain.Value(), offsetValue != 0.5, 0.0};
  if (shape.offsetOn)
  {
    BlockGlide offset(offsetState, offsetCoeff, offsetInput, OffsetTarget());
    if (offset.Moving())
      return false;
    shape.offset = offset.Value();
  }
  return true;
}

bool InputStageCore::ProcessLayoutGainOffset(StereoBuffer& io, int count)
{
  if (!Takes(io, count))
    return false;
  double* const l = io.left;
  double* const r = io.right;

  if (channelMode != kChannelsStereo)
    ForEachLane(0, count, [&](auto lane, int i) {
      auto left = LoadLike(lane, l + i);
      auto right = LoadLike(lane, r + i);
      ArrangeChannels(channelMode, left, right);
      StoreLike(l + i, left);
      StoreLike(r + i, right);
    });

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
    BlockGlide offset(offsetState, offsetCoeff, offsetInput, OffsetTarget());
    RunGlided(offset, count, [&](int i, double o) {
      l[i] += o;
      r[i] += o;
    });
  }
  return true;
}
} // namespace Halvaren
