// Small arithmetic shared by the chain units: holding a control inside its range, and the
// one-pole smoothing that every continuous control glides through.
#pragma once

namespace Halvaren
{
// x held in [lo, hi]. A NaN lands on lo, so a broken control can never reach a filter
// design or a coefficient as NaN.
inline double HoldIn(double x, double lo, double hi)
{
  if (!(x > lo))
    return lo;
  return x > hi ? hi : x;
}

// The two weights of a one-pole smoother: state := keep * state + input * target. The
// nearer keep lies to 1, the slower the glide.
struct Smoothing
{
  double keep;
  double input;
};

// Most amounts and gains: about 45 samples to come within 1/e of a new target.
inline constexpr Smoothing kAmountSmoothing{0.9777, 0.0223};
// What a smoother runs with until its unit is initialised.
inline constexpr Smoothing kInitialSmoothing{0.99, 0.01};
// The "Bypass All Effect Units" crossfade.
inline constexpr Smoothing kBypassMixSmoothing{0.988, 0.012};
// The noise gate's and the limiter's thresholds.
inline constexpr Smoothing kThresholdSmoothing{0.9944, 0.0056};
// The input stage's DC offset: slow, so a moved offset does not click.
inline constexpr Smoothing kOffsetSmoothing{0.999, 0.001};

// One step of a one-pole smoother.
inline double SmoothStep(double& state, double keep, double input, double target)
{
  state = input * target + keep * state;
  return state;
}

// Gives a smoother kept as two separate weight fields the weights of s.
inline void SetSmoothing(double& keep, double& input, Smoothing s)
{
  keep = s.keep;
  input = s.input;
}

// A smoother that keeps its weights and its value together.
struct OnePoleSmoother
{
  double keep = kInitialSmoothing.keep;
  double input = kInitialSmoothing.input;
  double value = 0.0;

  double Step(double target) { return SmoothStep(value, keep, input, target); }
  void SetCoefficients(Smoothing s) { SetSmoothing(keep, input, s); }
};
} // namespace Halvaren
