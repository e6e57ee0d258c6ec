// The design families: each design struct turns a parameter block into coefficients.
// Cascade designs chain an analog prototype, one frequency transform and a cascade set-up;
// the RBJ designs compute one second-order section directly. All storage lies inside the
// struct (the layouts and the cascade point into it), so a design struct is not copyable.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/DesignLanes.h"
#include "dsp/Params.h"
#include "dsp/Prototypes.h"
#include "dsp/Transforms.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace Dsp
{
// The parameter side shared by every design struct: descriptions from the design's slot
// list, and the last accepted block that stands in for bad values of a new one.
template <class Derived, int MaxOrder>
struct DesignParams
{
  static constexpr int maxOrder = MaxOrder;

  static int paramCount() { return int(std::size(Derived::slots)); }
  static ParamInfo paramInfo(int index)
  {
    if (index < 0 || index >= paramCount())
      throwInvalidParamInfo();
    return makeParamInfo(Derived::slots[index], MaxOrder);
  }
  static FilterParams defaultParams() { return defaultParamsOf(Derived::slots, paramCount(), MaxOrder); }

  // The block the current design was built from, after holding its values in range.
  FilterParams accepted = defaultParams();

protected:
  bool accept(const FilterParams& block)
  {
    return acceptParams(Derived::slots, paramCount(), MaxOrder, block, accepted);
  }
  int order() const { return int(accepted[1]); }
};

// The frequency transform a cascade design ends with.
enum class Transform
{
  LowPass,
  HighPass,
  BandPass,
  BandStop,
  // A band-pass transform whose gain is then fixed at unity at whichever end of the
  // spectrum lies farther from the band.
  BandShelf,
};

// Each prototype is asked for the order and, where it has one, its second parameter,
// which is always the design's last parameter (gain or ripple).
template <int MaxOrder>
void designPrototype(Butterworth::LowPassPrototype& prototype, int order, double)
{
  prototype.design(order);
}
template <int MaxOrder>
void designPrototype(Butterworth::LowShelfPrototype& prototype, int order, double gainDb)
{
  prototype.design(order, gainDb);
}
template <int MaxOrder>
void designPrototype(ChebyshevI::LowPassPrototype& prototype, int order, double rippleDb)
{
  prototype.design(order, rippleDb);
}
template <int MaxOrder>
void designPrototype(Bessel::LowPassPrototype& prototype, int order, double)
{
  PolynomialRootFinder<MaxOrder> finder;
  prototype.design(order, finder);
}

// Capacities follow from the maximum order: band designs double the poles of the
// prototype, and every two poles make one stage.
template <class Derived, class Prototype, int MaxOrder, Transform T>
struct CascadeDesign : DesignParams<Derived, MaxOrder>
{
  static constexpr bool band = T == Transform::BandPass || T == Transform::BandStop || T == Transform::BandShelf;
  static constexpr int prototypePoles = MaxOrder;
  static constexpr int digitalPoles = band ? 2 * MaxOrder : MaxOrder;
  static constexpr int maxStages = (digitalPoles + 1) / 2;

  BiquadCascade cascade{stageStorage, maxStages};
  PoleZeroLayout digital{digitalPairs, digitalPoles};
  Prototype prototype{prototypePairs, prototypePoles};
  BiquadStage stageStorage[maxStages] = {};
  PoleZeroPair prototypePairs[(prototypePoles + 1) / 2] = {};
  PoleZeroPair digitalPairs[(digitalPoles + 1) / 2] = {};
  TransformTrig trig;

  CascadeDesign() = default;
  CascadeDesign(const CascadeDesign&) = delete;
  CascadeDesign& operator=(const CascadeDesign&) = delete;

  // Element 2 is the cutoff or centre, element 3 the width of band designs.
  void setup(const FilterParams& block)
  {
    if (prepare(block))
    {
      map();
      finish();
    }
  }

  // Setup in three parts, so that a glide can run each part for several samples (in
  // designs of their own) before the next. The first: the accepted block, the prototype
  // and the low- or high-pass transform's trigonometry; false, with nothing changed, when
  // the block is refused. A band transform computes its trigonometry in its map: the map
  // is long enough for the samples to overlap as they are, and splitting it only adds work.
  bool prepare(const FilterParams& block)
  {
    if (!this->accept(block))
      return false;
    const FilterParams& p = this->accepted;
    designPrototype<MaxOrder>(prototype, this->order(), p[this->paramCount() - 1]);
    fc = p[2] / p[0];
    switch (T)
    {
    case Transform::LowPass:
      primeLowPass(fc, trig);
      break;
    case Transform::HighPass:
      primeHighPass(fc, trig);
      break;
    default:
      break;
    }
    return true;
  }

  // The second part: the transform, whose trigonometry prepare kept.
  void map()
  {
    const FilterParams& p = this->accepted;
    switch (T)
    {
    case Transform::LowPass:
      bilinearLowPass(fc, digital, prototype.layout, &trig);
      break;
    case Transform::HighPass:
      bilinearHighPass(fc, digital, prototype.layout, &trig);
      break;
    case Transform::BandPass:
      bilinearBandPass(fc, p[3] / p[0], digital, prototype.layout, &trig);
      break;
    case Transform::BandStop:
      bilinearBandStop(fc, p[3] / p[0], digital, prototype.layout, &trig);
      break;
    case Transform::BandShelf:
      bilinearBandPass(fc, p[3] / p[0], digital, prototype.layout, &trig);
      digital.setNormal(fc < 0.25 ? kPi : 0, 1);
      break;
    }
  }

  // The last part: the cascade; false when it refused the layout and kept its
  // coefficients.
  bool finish() { return cascade.setLayout(digital); }

  // map and finish of four prepared designs at once, each in a lane, for a low- or
  // high-pass whose four designs share their prototype (a glide of the cutoff): their
  // cascades as finish sets them (their layouts are left as they were). Only where
  // WideLanes(); false, having set nothing, where the samples must run one by one.
  static bool mapAndFinishFour(Derived* designs)
  {
#if QX_DESIGN_LANES
    if constexpr (T == Transform::LowPass || T == Transform::HighPass)
    {
      constexpr bool highPass = T == Transform::HighPass;
      const PoleZeroLayout* prototypes[4];
      BiquadCascade* cascades[4];
      double f[4];
      for (int j = 0; j < 4; ++j)
      {
        CascadeDesign& d = designs[j];
        prototypes[j] = &d.prototype.layout;
        cascades[j] = &d.cascade;
        // What the map would take from the trigonometry prepare computed.
        f[j] = d.trig.kept()[0];
      }
      return DesignLanes::SamePrototypes(prototypes) &&
             DesignLanes::MapAndSet<highPass, maxStages>(*prototypes[0], f, cascades);
    }
#endif
    (void)designs;
    return false;
  }

  // The cutoff or centre of the accepted block over its sample rate, which prepare
  // computed for map.
  double fc = 0;

  template <class StateType>
  using State = CascadeState<StateType, maxStages>;

  template <class StateType>
  double processSample(State<StateType>& state, double x) const
  {
    return StateType::processCascade(state, x, cascade);
  }

  // Adds the stages with the memories of two channels, which then run as processSample
  // would run them; false when they do not fit.
  template <class StateType>
  bool addStages(StereoStages<StateType>& list, State<StateType>& left, State<StateType>& right) const
  {
    return list.add(cascade.stages, left.records, right.records, cascade.numStages);
  }

  // The stages processSample runs (the first even of a cascade of none).
  const BiquadStage* stageList(int& count) const
  {
    count = cascade.numStages < 1 ? 1 : cascade.numStages;
    return cascade.stages;
  }

  std::vector<PoleZeroPair> poleZeros() const { return digital.pairList(); }
  Complex response(double normalizedFrequency) const { return cascade.response(normalizedFrequency); }
};

// The numerator an RBJ design divides by a0, for one design (V = double) or several side
// by side in lanes.
template <class V>
struct RbjNumerator
{
  V b0, b1, b2;
};

// One section from the formulas of Robert Bristow-Johnson's Audio EQ Cookbook, its raw a0 kept in the stage.
template <class Derived>
struct RbjDesign : DesignParams<Derived, 0>
{
  BiquadStage stage;

  template <class StateType>
  using State = BiquadState<StateType>;

  template <class StateType>
  double processSample(State<StateType>& state, double x) const
  {
    return state.process(x, stage);
  }

  template <class StateType>
  bool addStages(StereoStages<StateType>& list, State<StateType>& left, State<StateType>& right) const
  {
    return list.add(&stage, &left.record, &right.record, 1);
  }

  const BiquadStage* stageList(int& count) const
  {
    count = 1;
    return &stage;
  }

  std::vector<PoleZeroPair> poleZeros() const { return {stage.poleZeroPair()}; }
  Complex response(double normalizedFrequency) const { return stage.response(normalizedFrequency); }

  void setup(const FilterParams& block)
  {
    if (prepare(block))
      finish();
  }
  // As the cascade designs' parts: the trigonometry first, the coefficients last.
  bool prepare(const FilterParams& block)
  {
    if (!this->accept(block))
      return false;
    const double w = 2 * kPi * this->accepted[1] / this->accepted[0];
    cs = std::cos(w);
    const double sn = std::sin(w);
    alpha = sn / (2 * this->accepted[2]);
    return true;
  }
  void map() {}
  bool finish()
  {
    const Coefficients<double> c = coefficients(cs, alpha, this->accepted[2]);
    stage.a0 = c.a0;
    stage.a1 = c.a1;
    stage.a2 = c.a2;
    stage.b0 = c.b0;
    stage.b1 = c.b1;
    stage.b2 = c.b2;
    return true;
  }

  // finish of four prepared designs at once, each in a lane. Only where WideLanes();
  // false where the samples must run one by one.
  static bool mapAndFinishFour(Derived* designs)
  {
#if QX_DESIGN_LANES
    return DesignLanes::FinishRbj(designs);
#else
    (void)designs;
    return false;
#endif
  }

  // cos w and alpha of the accepted block, which prepare computed. Element 2 is used as Q
  // whatever its label.
  double cs = 0;
  double alpha = 0;

  // The section's coefficients, a1 to b2 divided by a0, for one design (V = double) or
  // several side by side in lanes: a0 from alpha, a1 and a2 from cos w and alpha, the
  // numerator from the design's own formula.
  template <class V>
  struct Coefficients
  {
    V a0, a1, a2, b0, b1, b2;
  };
  template <class V>
  [[gnu::always_inline]] static Coefficients<V> coefficients(V cs, V alpha, V q)
  {
    const V a0 = 1.0 + alpha;
    const RbjNumerator<V> n = Derived::numerator(cs, alpha, q);
    return {a0, -2.0 * cs / a0, (1.0 - alpha) / a0, n.b0 / a0, n.b1 / a0, n.b2 / a0};
  }
};

namespace Butterworth::Design
{
// Unity at half the sample rate, the gain at low frequencies.
template <int MaxOrder>
struct LowShelf : CascadeDesign<LowShelf<MaxOrder>, LowShelfPrototype, MaxOrder, Transform::LowPass>
{
  static constexpr FilterKind kind = FilterKind::LowShelf;
  static constexpr const char* name = "Butterworth Low Shelf";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency, ParamSlot::Gain};
};

// Unity at 0 Hz, the gain at high frequencies.
template <int MaxOrder>
struct HighShelf : CascadeDesign<HighShelf<MaxOrder>, LowShelfPrototype, MaxOrder, Transform::HighPass>
{
  static constexpr FilterKind kind = FilterKind::HighShelf;
  static constexpr const char* name = "Butterworth High Shelf";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency, ParamSlot::Gain};
};

template <int MaxOrder>
struct BandShelf : CascadeDesign<BandShelf<MaxOrder>, LowShelfPrototype, MaxOrder, Transform::BandShelf>
{
  static constexpr FilterKind kind = FilterKind::BandShelf;
  static constexpr const char* name = "Butterworth Band Shelf";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CenterFrequency, ParamSlot::BandwidthHz, ParamSlot::Gain};
};

template <int MaxOrder>
struct HighPass : CascadeDesign<HighPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::HighPass>
{
  static constexpr FilterKind kind = FilterKind::HighPass;
  static constexpr const char* name = "Butterworth High Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency};
};

template <int MaxOrder>
struct BandPass : CascadeDesign<BandPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::BandPass>
{
  static constexpr FilterKind kind = FilterKind::BandPass;
  static constexpr const char* name = "Butterworth Band Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CenterFrequency, ParamSlot::BandwidthHz};
};

template <int MaxOrder>
struct BandStop : CascadeDesign<BandStop<MaxOrder>, LowPassPrototype, MaxOrder, Transform::BandStop>
{
  static constexpr FilterKind kind = FilterKind::BandStop;
  static constexpr const char* name = "Butterworth Band Stop";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CenterFrequency, ParamSlot::BandwidthHz};
};
} // namespace Butterworth::Design

namespace ChebyshevI::Design
{
// Even orders keep their ripple below unity: 0 Hz sits at minus the ripple.
template <int MaxOrder>
struct LowPass : CascadeDesign<LowPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::LowPass>
{
  static constexpr FilterKind kind = FilterKind::LowPass;
  static constexpr const char* name = "Chebyshev I Low Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency, ParamSlot::RippleDb};
};

template <int MaxOrder>
struct HighPass : CascadeDesign<HighPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::HighPass>
{
  static constexpr FilterKind kind = FilterKind::HighPass;
  static constexpr const char* name = "Chebyshev I High Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency, ParamSlot::RippleDb};
};
} // namespace ChebyshevI::Design

namespace Bessel::Design
{
// The cutoff marks where 1 rad/s of the prototype lands; the -3 dB point lies above it.
template <int MaxOrder>
struct LowPass : CascadeDesign<LowPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::LowPass>
{
  static constexpr FilterKind kind = FilterKind::LowPass;
  static constexpr const char* name = "Bessel Low Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency};
};

template <int MaxOrder>
struct HighPass : CascadeDesign<HighPass<MaxOrder>, LowPassPrototype, MaxOrder, Transform::HighPass>
{
  static constexpr FilterKind kind = FilterKind::HighPass;
  static constexpr const char* name = "Bessel High Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::Order, ParamSlot::CutoffFrequency};
};
} // namespace Bessel::Design

namespace RBJ::Design
{
struct LowPass : RbjDesign<LowPass>
{
  static constexpr FilterKind kind = FilterKind::LowPass;
  static constexpr const char* name = "RBJ Low Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::CutoffFrequency, ParamSlot::Q};
  template <class V>
  [[gnu::always_inline]] static RbjNumerator<V> numerator(V cs, V, V)
  {
    return {(1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0};
  }
};

struct HighPass : RbjDesign<HighPass>
{
  static constexpr FilterKind kind = FilterKind::HighPass;
  static constexpr const char* name = "RBJ High Pass";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::CutoffFrequency, ParamSlot::Q};
  template <class V>
  [[gnu::always_inline]] static RbjNumerator<V> numerator(V cs, V, V)
  {
    return {(1.0 + cs) / 2.0, -(1.0 + cs), (1.0 + cs) / 2.0};
  }
};

// Constant skirt gain: the peak equals Q. The "Bandwidth (Octaves)" value is taken
// directly as Q, which stored programs are voiced for.
struct BandPass1 : RbjDesign<BandPass1>
{
  static constexpr FilterKind kind = FilterKind::BandPass;
  static constexpr const char* name = "RBJ Band Pass 1";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::CenterFrequency,
                                        ParamSlot::BandwidthOctaves};
  template <class V>
  [[gnu::always_inline]] static RbjNumerator<V> numerator(V, V alpha, V q)
  {
    return {q * alpha, V{}, -q * alpha};
  }
};

struct BandStop : RbjDesign<BandStop>
{
  static constexpr FilterKind kind = FilterKind::BandStop;
  static constexpr const char* name = "RBJ Band Stop";
  static constexpr ParamSlot slots[] = {ParamSlot::SampleRate, ParamSlot::CenterFrequency,
                                        ParamSlot::BandwidthOctaves};
  template <class V>
  [[gnu::always_inline]] static RbjNumerator<V> numerator(V cs, V, V)
  {
    return {V{} + 1.0, -2.0 * cs, V{} + 1.0};
  }
};
} // namespace RBJ::Design
} // namespace Dsp
