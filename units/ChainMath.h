// Small arithmetic shared by the chain units: holding a control inside its range and one
// step of a one-pole smoother.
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

// One step of a one-pole smoother: state := input * target + keep * state.
inline double SmoothStep(double& state, double keep, double input, double target)
{
  state = input * target + keep * state;
  return state;
}
} // namespace Halvaren
