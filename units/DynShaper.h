// The dynamic shaper: adds a sine, triangle or pulse shaped bump to the magnitude of the
// samples that fall inside a narrow level window; the window slides from the top of the
// range towards 0 as the amount grows.
#pragma once

#include "units/AudioUnit.h"
#include "units/ChainMath.h"

#include <cstdint>

namespace Halvaren
{
class DynShaper : public AudioProcessingUnit
{
public:
  // The shaped sample for amount a. Reads the settings, changes nothing.
  double ShapeSample(double x, double a) const;
  // The stage's per-frame loop: amount smoothing, the bypass ramp on the amount, the 5x
  // pre-gain of modes 2 and 3, then the shaping. A block longer than io is left alone.
  // The test is inline, so that a unit at rest returns before the frame its work needs
  // is set up.
  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (IsFullyBypassed() || amount == 0.0)
      return;
    ProcessRunning(io, count);
  }

  // Parameter inputs (normalised values).
  void SetAmount(double v);
  void SetInvert(double v) { invert = v != 0.0; }
  void SetWaveform(double v);
  void SetMode(double v);
  void SetPolarity(double v);

  double smoothCoeff = kInitialSmoothing.keep;
  double smoothInput = kInitialSmoothing.input;
  double smoothedAmount = 0.0;
  double amount = 0.0; // target, the square of the parameter
  double width = 0.25;
  int32_t waveform = 0; // 0 sine, 1 triangle, 2 pulse
  bool invert = false;
  int32_t mode = 0;     // 1 and 3 boost the bump, 2 and 3 add the pre-gain
  int32_t polarity = 0; // 0 both half-waves, 1 positive only, 2 negative only

private:
  void ProcessRunning(StereoBuffer& io, int count);
};
} // namespace Halvaren
