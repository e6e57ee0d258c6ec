// Pole/zero layouts, second-order sections, cascades and the two direct forms.
#pragma once

#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace Dsp
{
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// Where analog prototypes put their zeros.
inline Complex infinity()
{
  return Complex(std::numeric_limits<double>::infinity(), 0.0);
}

// A pair whose second pole and second zero are both exactly 0 is first-order.
struct PoleZeroPair
{
  Complex pole1;
  Complex pole2;
  Complex zero1;
  Complex zero2;

  bool isSingle() const { return pole2 == 0.0 && zero2 == 0.0; }
};

// A bounded list of pairs over storage that belongs to the owning design object, with the
// reference point at which a cascade built from it gets its gain fixed.
struct PoleZeroLayout
{
  int32_t numPoles = 0;
  int32_t maxPoles = 0;
  PoleZeroPair* pairs = nullptr;
  double normalW = 0;
  double normalGain = 1;

  PoleZeroLayout(PoleZeroPair* storage, int capacityPoles) : maxPoles(capacityPoles), pairs(storage) {}
  PoleZeroLayout(const PoleZeroLayout&) = delete;
  PoleZeroLayout& operator=(const PoleZeroLayout&) = delete;

  void reset() { numPoles = 0; }
  void addConjugatePair(Complex pole, Complex zero);
  void addSingle(Complex pole, Complex zero);
  void addPairs(const Complex (&poles)[2], const Complex (&zeros)[2]);
  void setNormal(double w, double gain)
  {
    normalW = w;
    normalGain = gain;
  }
  int pairCount() const { return (numPoles + 1) / 2; }
  std::vector<PoleZeroPair> pairList() const;
};

// Coefficients already divided by a0. Stages built from pairs have a0 = 1; the RBJ designs
// keep their raw a0 so that the queries can undo the division.
struct BiquadStage
{
  double a0 = 0;
  double a1 = 0;
  double a2 = 0;
  double b1 = 0;
  double b2 = 0;
  double b0 = 0;

  void setPoleZeroPair(const PoleZeroPair& pair);
  Complex response(double normalizedFrequency) const;
  PoleZeroPair poleZeroPair() const;
};

struct BiquadCascade
{
  int32_t numStages = 0;
  int32_t maxStages = 0;
  BiquadStage* stages = nullptr;

  BiquadCascade(BiquadStage* storage, int capacity) : maxStages(capacity), stages(storage) {}
  BiquadCascade(const BiquadCascade&) = delete;
  BiquadCascade& operator=(const BiquadCascade&) = delete;

  // Builds the stages from the layout and scales the first one so that the magnitude at
  // the layout's reference point is its normalGain. A layout whose gain there is 0 or not
  // finite (or whose coefficients would not be finite) is refused: the previous
  // coefficients stay and the result is false.
  bool setLayout(const PoleZeroLayout& layout);
  Complex response(double normalizedFrequency) const;
};

// Filter memory of one stage. Each stage step takes the guard value g, which only the
// first stage of a cascade receives (the others get none).
struct DirectFormI
{
  double x2 = 0;
  double y2 = 0;
  double x1 = 0;
  double y1 = 0;

  template <bool Guarded>
  double step(const BiquadStage& s, double x, double g)
  {
    double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    if constexpr (Guarded)
      y = y + g;
    x2 = x1;
    y2 = y1;
    x1 = x;
    y1 = y;
    return y;
  }
};

struct DirectFormII
{
  double w1 = 0;
  double w2 = 0;

  template <bool Guarded>
  double step(const BiquadStage& s, double x, double g)
  {
    double w = x - s.a1 * w1 - s.a2 * w2;
    if constexpr (Guarded)
      w = w + g;
    const double y = s.b0 * w + s.b1 * w1 + s.b2 * w2;
    w2 = w1;
    w1 = w;
    return y;
  }
};

// A tiny offset of alternating sign, injected at the first stage, keeps the recursion out
// of denormal numbers on silence. It is not touched by reset, so the alternation carries on.
constexpr double kDenormalGuard = 1e-8;

// One channel of a cascade design.
template <class StateType, int MaxStages>
struct CascadeState
{
  double offset = kDenormalGuard;
  StateType records[MaxStages] = {};

  void reset()
  {
    for (StateType& r : records)
      r = StateType{};
  }

  double process(double x, const BiquadCascade& cascade)
  {
    offset = -offset;
    double y = records[0].template step<true>(cascade.stages[0], x, offset);
    for (int i = 1; i < cascade.numStages; ++i)
      y = records[i].template step<false>(cascade.stages[i], y, 0.0);
    return y;
  }
};

// One channel of a single-section (RBJ) design.
template <class StateType>
struct BiquadState
{
  StateType record{};
  double offset = kDenormalGuard;

  void reset() { record = StateType{}; }

  double process(double x, const BiquadStage& stage)
  {
    offset = -offset;
    return record.template step<true>(stage, x, offset);
  }
};

// A block of one channel through one section, samples replaced in place.
template <class StateType, class Sample>
void processBiquadBlock(int numSamples, Sample* samples, BiquadState<StateType>& state, const BiquadStage& stage)
{
  for (int i = 0; i < numSamples; ++i)
    samples[i] = static_cast<Sample>(state.process(samples[i], stage));
}
} // namespace Dsp
