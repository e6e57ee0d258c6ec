// The input stage, first unit of the chain: channel layout, smoothed input gain, smoothed
// DC offset, then the input saturator.
#pragma once

#include <cstdint>
#include <utility>

#include "core/Lanes.h"

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/Saturator.h"

namespace Halvaren
{
// Channel layouts of the input stage.
enum InputChannelMode : int32_t
{
  kChannelsStereo = 0,
  kChannelsSwapped = 1,
  kChannelsMid = 2,
  kChannelsLeftToBoth = 3,
  kChannelsRightToBoth = 4,
};

// Everything of the input stage before its saturator.
class InputStageCore
{
public:
  static constexpr int kInitialBlock = 1024;

  InputStageCore();
  virtual ~InputStageCore() = default;

  double volume = 1.0;      // gain target, linear
  double offsetValue = 0.5; // 0.5 means no offset; 0 and 1 settle at -1 and +1
  double offsetCoeff = kOffsetSmoothing.keep;
  double offsetInput = kOffsetSmoothing.input;
  double offsetState = 0.0;
  double gainSmoothCoeff = kAmountSmoothing.keep;
  double gainSmoothInput = kAmountSmoothing.input;
  double gainState = 0.0;
  int32_t channelMode = kChannelsStereo;
  MonoBuffer scratch; // its size is the longest block the stage takes

  // The layout, gain and offset of frames in lanes, with the gain and the offset standing
  // still: for a caller that runs them in a pass of its own over the frames.
  struct SettledShape
  {
    int32_t channelMode;
    double gain;
    bool offsetOn; // an offset of exactly 0.5 adds nothing, not even 0
    double offset;

    // One lane of frames of the left and the right channel, in place.
    template <class V>
    QX_SAMPLE_INLINE void operator()(V& left, V& right) const
    {
      ArrangeChannels(channelMode, left, right);
      left = left * Constant(left, gain);
      right = right * Constant(right, gain);
      if (offsetOn)
      {
        left = left + Constant(left, offset);
        right = right + Constant(right, offset);
      }
    }
  };

  // The shape of the next count frames of io when neither the gain nor the offset moves
  // through them; false while one of them glides, or for a block ProcessLayoutGainOffset
  // would refuse.
  bool SettledFor(const StereoBuffer& io, int count, SettledShape& shape);

  // The channel layout of one lane of frames, in place.
  template <class V>
  QX_SAMPLE_INLINE static void ArrangeChannels(int32_t mode, V& left, V& right)
  {
    switch (mode)
    {
    case kChannelsSwapped:
      std::swap(left, right);
      break;
    case kChannelsMid:
      left = right = (left + right) / Constant(left, 2.0);
      break;
    case kChannelsLeftToBoth:
      right = left;
      break;
    case kChannelsRightToBoth:
      left = right;
      break;
    default:
      break;
    }
  }

protected:
  // Layout, gain and offset over count frames. A block longer than io or the scratch
  // buffer is refused (false) and left untouched.
  bool ProcessLayoutGainOffset(StereoBuffer& io, int count);

private:
  bool Takes(const StereoBuffer& io, int count) const { return count > 0 && count <= io.size && count <= scratch.size; }
  // Where the offset glides to, for offsetValue other than 0.5.
  double OffsetTarget() const;
};

template <class Curve>
class BasicInputProcessor : public InputStageCore
{
public:
  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (ProcessLayoutGainOffset(io, count))
      saturator.ProcessBlock(io, count);
  }
  // The rest of the stage for frames that went through the shape SettledFor gave: the
  // saturator.
  void ProcessShapedBlock(StereoBuffer& io, int count) { saturator.ProcessBlock(io, count); }

  BasicSaturator<Curve> saturator{0};
};

using InputProcessor = BasicInputProcessor<DistortionCurve>;
} // namespace Halvaren
