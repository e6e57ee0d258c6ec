// Small arithmetic shared by the chain units: holding a control inside its range, and the
// one-pole smoothing that every continuous control glides through.
#pragma once

#include "core/Lanes.h"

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

// A smoother stepped frame by frame through one block towards a target that stays the
// same for the block. A step that leaves the value unchanged means every later step
// would too, so from then on the block reads the value without stepping: once a control
// has settled, the frames no longer wait on a chain of dependent multiply-adds. The
// value goes back to its field when the glide ends.
class BlockGlide
{
public:
  BlockGlide(double& state, double keep, double input, double target)
    : state_(state), value_(state), keep_(keep), input_(input), target_(target)
  {
    // A smoother that already sits still reads as settled from the first frame on, so a
    // block after the control settled needs no frame stepped one by one (a short block
    // would spend much of its time on that one frame).
    double stepped = value_;
    SmoothStep(stepped, keep_, input_, target_);
    moving_ = stepped != value_; // a NaN keeps it stepping, as stepping would
  }
  ~BlockGlide() { state_ = value_; }
  BlockGlide(const BlockGlide&) = delete;
  BlockGlide& operator=(const BlockGlide&) = delete;

  double Next()
  {
    if (moving_)
    {
      const double before = value_;
      SmoothStep(value_, keep_, input_, target_);
      moving_ = value_ != before; // a NaN keeps it stepping, as stepping would
    }
    return value_;
  }
  bool Moving() const { return moving_; }
  double Value() const { return value_; }

private:
  double& state_;
  double value_;
  double keep_;
  double input_;
  double target_;
  bool moving_ = true;
};

// frame(i, v) for the frames 0 .. count-1, v the glide's value for the frame: stepped
// while the glide moves; the settled rest goes to stretch(from, count, v) at once, which
// can process it several frames at a time. (The bodies are taken by reference: a copy of
// one just built moves it in wider pieces than it was stored in, and waits until those
// stores reach the cache.)
template <class Frame, class Stretch>
inline void RunGlided(BlockGlide& glide, int count, const Frame& frame, const Stretch& stretch)
{
  int i = 0;
  for (; i < count && glide.Moving(); ++i)
    frame(i, glide.Next());
  if (i < count)
    stretch(i, count, glide.Value());
}

// The same with the settled rest frame by frame, in a loop the compiler can unroll and
// vectorise.
template <class Frame>
inline void RunGlided(BlockGlide& glide, int count, const Frame& frame)
{
  RunGlided(glide, count, frame, [&](int from, int to, double v) {
    for (int i = from; i < to; ++i)
      frame(i, v);
  });
}

// The same for two glides: frame(i, a, b) while either moves, then stretch(from, count,
// a, b) for the settled rest.
template <class Frame, class Stretch>
inline void RunGlided(BlockGlide& a, BlockGlide& b, int count, const Frame& frame, const Stretch& stretch)
{
  int i = 0;
  for (; i < count && (a.Moving() || b.Moving()); ++i)
  {
    const double av = a.Next();
    frame(i, av, b.Next());
  }
  if (i < count)
    stretch(i, count, a.Value(), b.Value());
}

// The same with the settled rest frame by frame.
template <class Frame>
inline void RunGlided(BlockGlide& a, BlockGlide& b, int count, const Frame& frame)
{
  RunGlided(a, b, count, frame, [&](int from, int to, double av, double bv) {
    for (int i = from; i < to; ++i)
      frame(i, av, bv);
  });
}

// A smoother that keeps its weights and its value together.
struct OnePoleSmoother
{
  double keep = kInitialSmoothing.keep;
  double input = kInitialSmoothing.input;
  double value = 0.0;

  double Step(double target) { return SmoothStep(value, keep, input, target); }
  // The smoother's glide through one block towards target.
  BlockGlide Glide(double target) { return BlockGlide(value, keep, input, target); }
  void SetCoefficients(Smoothing s) { SetSmoothing(keep, input, s); }
};
} // namespace Halvaren
