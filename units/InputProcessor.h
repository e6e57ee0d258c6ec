// The input stage, first unit of the chain: channel layout, smoothed input gain, smoothed
// DC offset, then the input saturator.
#pragma once

#include <cstdint>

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
  MonoBuffer scratch; // the channel swap goes through it

protected:
  // Layout, gain and offset over count frames. A block longer than io or the scratch
  // buffer is refused (false) and left untouched.
  bool ProcessLayoutGainOffset(StereoBuffer& io, int count);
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

  BasicSaturator<Curve> saturator{0};
};

using InputProcessor = BasicInputProcessor<DistortionCurve>;
} // namespace Halvaren
