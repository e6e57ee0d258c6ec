// The ring modulator, first half of the modulation effect, and its band-limited
// oscillators.
#pragma once

#include <cmath>
#include <cstdint>

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/Sine.h"

// A band-limited oscillator: square and sawtooth edges are corrected by a polynomial over
// one sample on each side. From a quarter of the sample rate up it gives a pure sine, as
// there is no room left for the corrections.
class PolyBLEP
{
public:
  enum Waveform : int32_t
  {
    kSine = 0,
    kSquare = 3,
    kSawtooth = 5,
  };

  virtual ~PolyBLEP() = default;

  // The sample at the current phase; the phase does not move.
  QX_SAMPLE_INLINE double GetSample() const
  {
    const double t = phase;
    const double sine = amplitude * Halvaren::SinTurns(t);
    if (increment * sampleRate >= 0.25 * sampleRate)
      return sine;
    switch (waveform)
    {
    case kSquare:
    {
      const double naive = t < 0.5 ? 1.0 : -1.0;
      return amplitude * (naive + Blep(t) - Blep(Frac(t + 0.5)));
    }
    case kSawtooth:
    {
      const double t1 = Frac(t + 0.5);
      return amplitude * (2.0 * t1 - 1.0 - Blep(t1));
    }
    default:
      return sine;
    }
  }
  // Whether GetSample gives the plain sine (amplitude * SinTurns(phase)).
  QX_SAMPLE_INLINE bool GivesSine() const
  {
    return increment * sampleRate >= 0.25 * sampleRate || (waveform != kSquare && waveform != kSawtooth);
  }
  // phase := frac(phase + increment). For a sum in [0, 2), the usual case, the
  // fraction is the sum itself or the sum less 1, which is the same value without a
  // conversion on the path from one phase to the next.
  QX_SAMPLE_INLINE void Advance()
  {
    const double u = phase + increment;
    const double wrapped = u >= 1.0 ? u - 1.0 : u;
    phase = wrapped >= 0.0 && wrapped < 1.0 ? wrapped : Frac(u);
  }

  int32_t waveform = kSine;
  double sampleRate = 44100.0;
  double increment = 440.0 / 44100.0; // frequency / sampleRate
  double amplitude = 1.0;
  double phase = 0.0; // [0, 1)

private:
  static double Frac(double u) { return u - std::trunc(u); }
  double Blep(double u) const
  {
    const double dt = increment;
    if (u < dt)
    {
      const double t = u / dt - 1.0;
      return -(t * t);
    }
    if (u > 1.0 - dt)
    {
      const double t = (u - 1.0) / dt + 1.0;
      return t * t;
    }
    return 0.0;
  }
};

namespace Halvaren
{
class RingModulator : public AudioProcessingUnit
{
public:
  // A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  // The frequency control v in [0, 1]: the base frequency is frequencyScale * v Hz.
  void SetFrequency(double v);
  // 0 sine, 1 square, 2 sawtooth, 3 sine at twice the frequency, 4 a mix of sines at
  // f, 2f and 4f.
  void SetWaveform(int32_t w);
  // Frequency or amount exactly 0 leaves the block alone and freezes oscillators,
  // smoothing and ramp alike.
  // The test is inline, so that a unit at rest returns before the frame its work needs
  // is set up.
  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (IsFullyBypassed() || frequency == 0.0 || amount == 0.0 || count > io.size)
      return;
    ProcessRunning(io, count);
  }

  double frequencyScale = 4000.0;
  double frequency = 0.1;
  double amount = 0.0;
  int32_t waveform = 0;
  double smoothCoeff = kAmountSmoothing.keep;
  double smoothInput = kAmountSmoothing.input;
  double smoothedAmount = 0.0;
  PolyBLEP osc1, osc2, osc3; // at f, 2f and 4f

private:
  void ProcessRunning(StereoBuffer& io, int count);
  void UpdateIncrements();
  // The modulator runs this many frames ahead of the audio.
  static constexpr int kStretch = 64;
  // The modulator's next n values, n <= kStretch (the oscillators advance).
  void FillModulator(double* out, int n);
};
} // namespace Halvaren
