// The phaser, second half of the modulation effect: per channel, the input plus feedback
// of the channel's last output runs through six first-order all-pass stages whose common
// coefficient a sine LFO sweeps; the all-pass output is added to the dry signal.
#pragma once

#include "units/AudioUnit.h"
#include "units/ChainMath.h"

namespace Halvaren
{
class Phaser : public AudioProcessingUnit
{
public:
  static constexpr int kStages = 6;
  static constexpr double kMaxRateHz = 20.0;
  static constexpr double kFeedbackScale = 0.999;

  Phaser();

  // The delay range and the LFO increment follow the rate, so the sweep and the LFO
  // speed sound the same at every rate. A rate that is not a positive finite number is
  // ignored.
  void SetSampleRate(double fs) override;
  // The rate control v in [0, 1]: an LFO of 0 to 20 Hz.
  void SetRate(double v);
  // The feedback control v in [0, 1], scaled by feedbackScale.
  void SetFeedback(double v);

  // Whether a block runs at all: not while fully bypassed or at depth exactly 0 (the LFO
  // then stands still).
  bool IsRunning() const { return !IsFullyBypassed() && depth != 0.0; }
  // One stereo frame; in and out may be the same array.
  void ProcessSample(const double in[2], double out[2]);
  // Every frame of the block in place, when the phaser is running. Afterwards a memory
  // that is no longer finite is cleared.
  // The test is inline, so that a unit at rest returns before the frame its work needs
  // is set up.
  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (!IsRunning() || count > io.size)
      return;
    ProcessRunning(io, count);
  }
  // Zeroes the audio memory: the all-pass stages and the fed-back outputs. The LFO, the
  // coefficients and the smoothed depth stay.
  void ClearMemory();

  struct Stage
  {
    double a = 0.0;
    double z = 0.0;
  };
  Stage stages[2][kStages];
  double minDelay = 0.0;
  double maxDelay = 0.0;
  double feedback = 0.5;
  double rate = 0.1; // the rate control, kept so a new sample rate can recompute the LFO
  double lfoPhase = 0.0;
  double lfoIncrement = 0.0;
  double depth = 0.0;
  double depthCoeff = kAmountSmoothing.keep;
  double depthInput = kAmountSmoothing.input;
  double smoothedDepth = 0.0;
  double feedbackScale = kFeedbackScale;
  double lastLeft = 0.0;
  double lastRight = 0.0;

private:
  void ProcessRunning(StereoBuffer& io, int count);
  // Frames are filtered this many at a time, after their LFO coefficients.
  static constexpr int kStretch = 64;
  // The all-pass coefficients of the LFO's next n phases (n <= kStretch); advances the LFO.
  void FillCoefficients(double* out, int n);
  // n frames through both channels' chains with the given coefficients, in place. Returns
  // whether the memory it leaves is finite.
  [[nodiscard]] bool RunFrames(const double* coefficients, double* left, double* right, int n);
};
} // namespace Halvaren
