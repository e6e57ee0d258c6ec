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

template <class StateType, int MaxStages>
struct CascadeState;
template <class StateType>
struct BiquadState;

// What both direct forms offer on their channel states: one sample through a whole
// cascade, or a block through a single section. Float samples are computed in double and
// rounded only on the way out; the filter memory stays double.
template <class Form>
struct DirectForm
{
  template <int MaxStages>
  static double processCascade(CascadeState<Form, MaxStages>& state, double x, const BiquadCascade& cascade)
  {
    return state.process(x, cascade);
  }
  template <int MaxStages>
  static float processCascade(CascadeState<Form, MaxStages>& state, float x, const BiquadCascade& cascade)
  {
    return static_cast<float>(state.process(x, cascade));
  }
  template <class Sample>
  static void processBiquadBlock(int numSamples, Sample* samples, BiquadState<Form>& state, const BiquadStage& stage)
  {
    // Local copies: the samples might alias the state, which would keep the compiler from
    // holding the filter memory in registers.
    BiquadState<Form> local = state;
    const BiquadStage coefficients = stage;
    for (int i = 0; i < numSamples; ++i)
      samples[i] = static_cast<Sample>(local.process(samples[i], coefficients));
    state = local;
  }
};

// Filter memory of one stage. Nothing here keeps the memory out of denormal numbers: the
// bindings run every audio call with flush-to-zero and denormals-are-zero, so a tail that
// decays ends in exact zero and silence in gives silence out.
struct DirectFormI : DirectForm<DirectFormI>
{
  double x2 = 0;
  double y2 = 0;
  double x1 = 0;
  double y1 = 0;

  double step(const BiquadStage& s, double x)
  {
    const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    x2 = x1;
    y2 = y1;
    x1 = x;
    y1 = y;
    return y;
  }
};

struct DirectFormII : DirectForm<DirectFormII>
{
  double w1 = 0;
  double w2 = 0;

  double step(const BiquadStage& s, double x)
  {
    const double w = x - s.a1 * w1 - s.a2 * w2;
    const double y = s.b0 * w + s.b1 * w1 + s.b2 * w2;
    w2 = w1;
    w1 = w;
    return y;
  }
};

// One channel of a cascade design.
template <class StateType, int MaxStages>
struct CascadeState
{
  StateType records[MaxStages] = {};

  void reset()
  {
    for (StateType& r : records)
      r = StateType{};
  }

  double process(double x, const BiquadCascade& cascade)
  {
    double y = records[0].step(cascade.stages[0], x);
    for (int i = 1; i < cascade.numStages; ++i)
      y = records[i].step(cascade.stages[i], y);
    return y;
  }
};

// One channel of a single-section (RBJ) design.
template <class StateType>
struct BiquadState
{
  StateType record{};

  void reset() { record = StateType{}; }

  double process(double x, const BiquadStage& stage) { return record.step(stage, x); }
};

} // namespace Dsp
