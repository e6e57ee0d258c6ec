// The filter unit's own state-variable filters: a two-integrator design with prewarped
// cutoff, in low-pass, high-pass, band-pass and band-stop forms.
#pragma once

#include <cmath>
#include <numbers>

#include "units/AudioUnit.h"
#include "units/ChainMath.h"

namespace Halvaren
{
class IHvFilter
{
public:
  // One sample of channel 0, with the cutoff control (0..1, square law from 20 Hz to
  // 20 kHz) and the resonance control (0..1, square law from qMin to qMax).
  virtual double ProcessSample(double x, double cutoffControl, double resonanceControl) = 0;
  virtual void SetSampleRate(double fs) = 0;
  // Zeroes the state of every channel.
  virtual void Reset() = 0;
  virtual ~IHvFilter() = default;
};

enum StateVariableMode : int
{
  kSvLowPass = 0,
  kSvHighPass = 1,
  kSvBandPass = 2,
  kSvBandStop = 3,
};

template <int Mode, int Channels>
class StateVariableFilter : public IHvFilter
{
  static_assert(Mode >= kSvLowPass && Mode <= kSvBandStop, "unknown state-variable mode");
  static_assert(Channels >= 1, "a filter needs a channel");

public:
  static constexpr double kMinCutoff = 20.0;
  static constexpr double kMaxCutoff = 20000.0;
  static constexpr double kMaxNormalizedCutoff = 0.49;

  StateVariableFilter()
  {
    SetNormalized();
    UpdateCoefficients();
  }

  // cutoff := hz held in [20, 20000] and below 0.49 fs.
  void SetCutoff(double hz)
  {
    cutoff = std::fmin(kMaxNormalizedCutoff * sampleRate, HoldIn(hz, kMinCutoff, kMaxCutoff));
    SetNormalized();
  }

  // q := qMin + (qMax - qMin) x^2 for the control x held in [0, 1].
  void SetResonance(double x)
  {
    const double r = HoldIn(x, 0.0, 1.0);
    q = HoldIn(qMin + (qMax - qMin) * r * r, qMin, qMax);
    dirty = true;
  }

  // A rate that is not finite is ignored: it would leave a cutoff of 0 Hz, whose
  // coefficients are 0/0.
  void SetSampleRate(double fs) override
  {
    if (!std::isfinite(fs))
      return;
    sampleRate = std::fmax(fs, 1.0);
    cutoff = std::fmin(kMaxNormalizedCutoff * sampleRate, cutoff);
    SetNormalized();
  }

  void Reset() override
  {
    for (auto& ch : state)
      ch[0] = ch[1] = 0.0;
  }

  // Zeroes a state that is no longer finite: the integrators would hold it for ever.
  void ClearIfNotFinite()
  {
    bool finite = true;
    for (const auto& ch : state)
      finite &= std::isfinite(ch[0]) && std::isfinite(ch[1]);
    if (!finite)
      Reset();
  }

  double ProcessSample(double x, double cutoffControl, double resonanceControl) override
  {
    const double c01 = HoldIn(cutoffControl, 0.0, 1.0);
    SetCutoff(kMinCutoff + (kMaxCutoff - kMinCutoff) * c01 * c01);
    SetResonance(resonanceControl);
    UpdateCoefficients();
    return Step(state[0], x);
  }

  // Every sample of the left channel on state pair 0 and of the right channel on state
  // pair 1, in place. A block longer than io is refused.
  void ProcessBlock(StereoBuffer& io, int count)
  {
    static_assert(Channels >= 2, "a stereo block needs two channels");
    if (count > io.size)
      return;
    UpdateCoefficients();
    // Local copies of the state, which the samples cannot alias, stay in registers.
    WithWideEncoding([&] {
      double l[2] = {state[0][0], state[0][1]};
      double r[2] = {state[1][0], state[1][1]};
      for (int i = 0; i < count; ++i)
      {
        io.left[i] = Step(l, io.left[i]);
        io.right[i] = Step(r, io.right[i]);
      }
      state[0][0] = l[0];
      state[0][1] = l[1];
      state[1][0] = r[0];
      state[1][1] = r[1];
    });
  }

  // Recomputes the coefficients when a control changed since the last time.
  void UpdateCoefficients()
  {
    if (!dirty)
      return;
    const double g = 2.0 * std::tan(std::numbers::pi * normalizedCutoff);
    const double g2 = g * g;
    const double gq = g / q;
    c = g2 / (g2 + gq);
    b = (g2 + gq) / (g / (2.0 * q) + 1.0 + g2 / 4.0);
    lowGain = c * b / 4.0;
    highGain = 1.0 - b / 2.0 + c * b / 4.0;
    bandGain = b * (1.0 - c) / 2.0;
    oneMinusC = 1.0 - c;
    dirty = false;
  }

  double state[Channels][2] = {}; // {s1, s2} per channel
  double c = 0.0;
  double oneMinusC = 0.0;
  double b = 0.0;
  double lowGain = 0.0;
  double highGain = 0.0;
  double bandGain = 0.0;
  double sampleRate = 44100.0;
  double cutoff = std::fmin(kMaxNormalizedCutoff * 44100.0, 1000.0);
  double normalizedCutoff = 0.0;
  double qMin = Mode == kSvBandStop ? 0.3 : 0.7071067811865476;
  double qMax = 20.0;
  double q = qMin;
  bool dirty = true;

private:
  void SetNormalized()
  {
    normalizedCutoff = HoldIn(cutoff / sampleRate, 0.0, kMaxNormalizedCutoff);
    dirty = true;
  }

  double Step(double* s, double x)
  {
    const double s1 = s[0];
    const double s2 = s[1];
    const double t = c * s1 + s2;
    const double e = x - s1 - s2;
    s[0] = b * e + s1;
    s[1] = t;
    if constexpr (Mode == kSvLowPass)
      return lowGain * e + t;
    else if constexpr (Mode == kSvHighPass)
      return highGain * e;
    else if constexpr (Mode == kSvBandPass)
      return bandGain * e + oneMinusC * s1;
    else
      return (highGain + lowGain) * e + t;
  }
};
} // namespace Halvaren
