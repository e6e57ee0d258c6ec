// The block records every audio unit works on, and the base of the audio units.
#pragma once

#include <cstdint>

#include "units/ChainMath.h"

namespace Halvaren
{
// One block of 64-bit stereo samples, processed in place. It owns its two channels.
// Growing clears the contents; it never shrinks.
struct StereoBuffer
{
  double* left = nullptr;
  double* right = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;

  StereoBuffer() = default;
  ~StereoBuffer() { Free(); }
  StereoBuffer(const StereoBuffer&) = delete;
  StereoBuffer& operator=(const StereoBuffer&) = delete;

  // Makes size at least n; when it grows, both channels are n zeros afterwards.
  void Reserve(int n);
  void Free();
};

// The one-channel twin of StereoBuffer.
struct MonoBuffer
{
  double* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;

  MonoBuffer() = default;
  ~MonoBuffer() { Free(); }
  MonoBuffer(const MonoBuffer&) = delete;
  MonoBuffer& operator=(const MonoBuffer&) = delete;

  void Reserve(int n);
  void Free();
};

// Base of the audio units: a sample rate, a bypass switch and a linear bypass ramp that
// runs between 1 (fully active) and 0 (fully bypassed) in 0.002 steps, so a unit fades
// over 500 ramp advances instead of switching abruptly. Processing is not virtual: the
// plug-in object calls each unit's own block function in chain order.
class AudioProcessingUnit
{
public:
  virtual ~AudioProcessingUnit() = default;
  virtual void SetSampleRate(double rate) { sampleRate = rate; }
  // One implementation for every unit. The ramp restarts from its end value (0.998 or
  // 0.002), not from where a running ramp stood; the same value twice changes nothing.
  virtual void SetBypass(bool b);

  void AdvanceBypassRamp()
  {
    if (bypassRamp == 1.0 || bypassRamp == 0.0)
      return;
    const double next = bypassRamp + rampStep;
    bypassRamp = next > 1.0 ? 1.0 : (next < 0.0 ? 0.0 : next);
  }
  // frame(i, g) for the frames 0 .. count-1, g the smoothed amount (one smoother step a
  // frame) times the bypass ramp, which advances `advances` times a frame. Without a fade
  // in progress the ramp is 1 and only the amount glides, and the settled rest of the
  // block goes to stretch(from, to, g).
  template <class Frame, class Stretch>
  void RunRampedAmount(double& smoothed, double keep, double input, double target, int count, int advances,
                       const Frame& frame, const Stretch& stretch)
  {
    if (bypassRamp == 1.0)
    {
      BlockGlide glide(smoothed, keep, input, target);
      RunGlided(glide, count, frame, stretch);
      return;
    }
    for (int i = 0; i < count; ++i)
    {
      frame(i, SmoothStep(smoothed, keep, input, target) * bypassRamp);
      for (int k = 0; k < advances; ++k)
        AdvanceBypassRamp();
    }
  }
  // Bypassed and faded out: the unit skips its processing entirely.
  bool IsFullyBypassed() const { return bypass && bypassRamp == 0.0; }

  double GetSampleRate() const { return sampleRate; }
  bool GetBypass() const { return bypass; }
  double GetBypassRamp() const { return bypassRamp; }

protected:
  AudioProcessingUnit() = default;

public:
  double sampleRate = 44100.0;
  bool bypass = false;
  double bypassRamp = 1.0;
  double rampStep = 0.002;
};
} // namespace Halvaren
