// Pole/zero layouts, second-order sections, cascades and the two direct forms.
#pragma once

#include "core/Lanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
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

// num / den, bit for bit what the complex division of the language gives, whose library
// routine a glide calls several times on every sample. Its plain path runs inline: all
// four parts finite and normal, the larger part of den between 2^-52 and 2^1000 and the
// ratio of den's parts normal, where the routine neither scales nor recovers infinities,
// and computes Smith's quotient in this order. Anything else goes to the routine itself,
// and so does everything in the 32-bit build, whose routine computes in the x87 unit's
// wider precision.
namespace DivideBounds
{
// The plain path's bounds, which the four-lane quotient of a glide's redesigns shares.
inline constexpr double kSmallest = std::numeric_limits<double>::min();
inline constexpr double kLargest = 0x1p1000;
inline constexpr double kSmallestDivisor = 0x1p-52;
} // namespace DivideBounds

[[gnu::always_inline]] inline Complex divide(Complex num, Complex den)
{
#if defined(__x86_64__)
  using namespace DivideBounds;
  const double a = num.real(), b = num.imag(), c = den.real(), d = den.imag();
  const double ma = std::fabs(a), mb = std::fabs(b), mc = std::fabs(c), md = std::fabs(d);
  if (ma >= kSmallest && ma <= kLargest && mb >= kSmallest && mb <= kLargest)
  {
    if (md > mc)
    {
      if (md >= kSmallestDivisor && md <= kLargest)
      {
        const double ratio = c / d;
        if (std::fabs(ratio) > kSmallest)
        {
          const double denom = c * ratio + d;
          return Complex((a * ratio + b) / denom, (b * ratio - a) / denom);
        }
      }
    }
    else if (mc >= kSmallestDivisor && mc <= kLargest)
    {
      const double ratio = d / c;
      if (std::fabs(ratio) > kSmallest)
      {
        const double denom = d * ratio + c;
        return Complex((b * ratio + a) / denom, (b - a * ratio) / denom);
      }
    }
  }
#endif
  return num / den;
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
  void addConjugatePair(Complex pole, Complex zero)
  {
    pairs[numPoles / 2] = {pole, std::conj(pole), zero, std::conj(zero)};
    numPoles += 2;
  }
  void addSingle(Complex pole, Complex zero)
  {
    pairs[numPoles / 2] = {pole, 0.0, zero, 0.0};
    numPoles += 1;
  }
  void addPairs(const Complex (&poles)[2], const Complex (&zeros)[2])
  {
    pairs[numPoles / 2] = {poles[0], poles[1], zeros[0], zeros[1]};
    numPoles += 2;
  }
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

// A stage's coefficients in both lanes of SSE2 registers, for filtering two channels in
// one pass (both builds have SSE2: x86-64 always, the 32-bit build by its flags).
struct StagePair
{
  Halvaren::Pair a1;
  Halvaren::Pair a2;
  Halvaren::Pair b1;
  Halvaren::Pair b2;
  Halvaren::Pair b0;

  void load(const BiquadStage& s)
  {
    a1 = Halvaren::Splat(s.a1);
    a2 = Halvaren::Splat(s.a2);
    b1 = Halvaren::Splat(s.b1);
    b2 = Halvaren::Splat(s.b2);
    b0 = Halvaren::Splat(s.b0);
  }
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
  // The unit delays z^-1 and z^-2 at the reference point w (radians per sample), as
  // setLayout measures there.
  void referenceDelays(double w, Complex& czn1, Complex& czn2);

private:
  bool applyLayout(const PoleZeroLayout& layout);

  // The unit delays at the last reference point, kept for the next layout at the same
  // point (bit for bit): a gliding low-pass, high-pass or band-stop keeps its reference
  // point where it is while every sample redesigns the cascade.
  bool m_delaysKept = false;
  uint64_t m_delaysPoint = 0;
  Complex m_delay1;
  Complex m_delay2;
};

template <class StateType, int MaxStages>
struct CascadeState;
template <class StateType>
struct BiquadState;

// What both direct forms offer on their channel states: one sample through a whole
// cascade. Float samples are computed in double and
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
};

// Filter memory of one stage, of one channel (T = double) or of two side by side in SSE2
// lanes (T = Halvaren::Pair), where each lane steps exactly as one channel does. Nothing
// here keeps the memory out of denormal numbers: the bindings run every audio call with
// flush-to-zero and denormals-are-zero, so a tail that decays ends in exact zero and
// silence in gives silence out.
// Direct form I (e.g. Oppenheim & Schafer, Discrete-Time Signal Processing, structures for IIR systems).
template <class T>
struct DirectFormIMemory
{
  T x2{};
  T y2{};
  T x1{};
  T y1{};

  // The feedback of the sample before last is subtracted first: the last output then
  // waits on one multiply and one subtraction, which is what bounds a stage's rate.
  template <class Coefficients>
  T step(const Coefficients& s, T x)
  {
    const T y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a2 * y2 - s.a1 * y1;
    x2 = x1;
    y2 = y1;
    x1 = x;
    y1 = y;
    return y;
  }

  static constexpr T DirectFormIMemory::*members[] = {&DirectFormIMemory::x2, &DirectFormIMemory::y2,
                                                       &DirectFormIMemory::x1, &DirectFormIMemory::y1};
};

// Direct form II: one delay line for feedback and feed-forward (the same text as direct form I).
template <class T>
struct DirectFormIIMemory
{
  T w1{};
  T w2{};

  template <class Coefficients>
  T step(const Coefficients& s, T x)
  {
    const T w = x - s.a2 * w2 - s.a1 * w1;
    const T y = s.b0 * w + s.b1 * w1 + s.b2 * w2;
    w2 = w1;
    w1 = w;
    return y;
  }

  static constexpr T DirectFormIIMemory::*members[] = {&DirectFormIIMemory::w1, &DirectFormIIMemory::w2};
};

// The memory of two channels' stages in the lanes of one: lane 0 the first channel's,
// lane 1 the second's.
template <template <class> class Memory>
struct LanePair : Memory<Halvaren::Pair>
{
  void load(const Memory<double>& a, const Memory<double>& b)
  {
    for (std::size_t k = 0; k < std::size(Memory<double>::members); ++k)
      this->*Memory<Halvaren::Pair>::members[k] =
        _mm_set_pd(b.*Memory<double>::members[k], a.*Memory<double>::members[k]);
  }
  void store(Memory<double>& a, Memory<double>& b) const
  {
    for (std::size_t k = 0; k < std::size(Memory<double>::members); ++k)
    {
      _mm_storel_pd(&(a.*Memory<double>::members[k]), this->*Memory<Halvaren::Pair>::members[k]);
      _mm_storeh_pd(&(b.*Memory<double>::members[k]), this->*Memory<Halvaren::Pair>::members[k]);
    }
  }
};

struct DirectFormI : DirectForm<DirectFormI>, DirectFormIMemory<double>
{
  using Pair = LanePair<DirectFormIMemory>;
  template <class T>
  using Memory = DirectFormIMemory<T>;
};

struct DirectFormII : DirectForm<DirectFormII>, DirectFormIIMemory<double>
{
  using Pair = LanePair<DirectFormIIMemory>;
  template <class T>
  using Memory = DirectFormIIMemory<T>;
};

// Whether every value of one stage's memory is a finite number: a memory that is not
// never recovers by itself, since the recursion feeds it back for ever.
template <class StateType>
bool MemoryFinite(const StateType& record)
{
  bool finite = true;
  for (auto member : StateType::members)
    finite &= std::isfinite(record.*member);
  return finite;
}

// One channel of a cascade design.
template <class StateType, int MaxStages>
struct CascadeState
{
  static constexpr int kStages = MaxStages;
  StateType records[MaxStages] = {};

  StateType* memories() { return records; }

  void reset()
  {
    for (StateType& r : records)
      r = StateType{};
  }

  bool finite() const
  {
    bool all = true;
    for (const StateType& r : records)
      all &= MemoryFinite(r);
    return all;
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
  static constexpr int kStages = 1;
  StateType record{};

  StateType* memories() { return &record; }

  void reset() { record = StateType{}; }

  bool finite() const { return MemoryFinite(record); }

  double process(double x, const BiquadStage& stage) { return record.step(stage, x); }
};

// Second-order stages of one direct form, gathered from one or more stereo filters, that
// run as one cascade over two channels side by side in SSE2 lanes. Each channel's result
// is exactly what its own pass through the filters one after another gives; the pass
// costs about half as much, and the memory and coefficients stay in registers for the
// whole block. Filters in series run their stages in one loop, so their recursions
// overlap where one filter after the other would wait on each in turn.
template <class StateType>
class StereoStages
{
public:
  static constexpr int kCapacity = 8;

  // Appends count stages of a cascade with the memories of its two channels. Like
  // CascadeState::process, a cascade of no stages still runs its first (zero) stage.
  // False, with nothing appended, when they would not fit.
  bool add(const BiquadStage* stages, StateType* left, StateType* right, int count)
  {
    const int n = count < 1 ? 1 : count;
    if (m_count + n > kCapacity)
      return false;
    for (int k = 0; k < n; ++k, ++m_count)
    {
      m_stages[m_count] = &stages[k];
      m_left[m_count] = &left[k];
      m_right[m_count] = &right[k];
    }
    return true;
  }

  // Samples begin .. end-1 of a (first channel) and b (second) through every stage.
  // Returns what memoriesFinite() would then tell, read from the memories while the pass
  // still holds them in registers.
  bool process(double* a, double* b, int begin, int end) const
  {
    bool finite = true;
    if constexpr (Halvaren::kFourLaneLoops)
      if (m_count >= kFewestSkewed && end - begin >= std::max(kShortestSkewed, Skew(m_count) * (m_count - 1)) &&
          Halvaren::WideLanes())
      {
        [&]<int... K>(std::integer_sequence<int, K...>) {
          ((m_count == K + kFewestSkewed ? void(finite = runSkewed<K + kFewestSkewed>(a, b, begin, end)) : void()),
           ...);
        }(std::make_integer_sequence<int, kCapacity - kFewestSkewed + 1>{});
        return finite;
      }
    [&]<int... K>(std::integer_sequence<int, K...>) {
      // The count picks the one instantiation whose loops the compiler unrolls.
      ((m_count == K + 1 ? void(finite = run<K + 1>(a, b, begin, end)) : void()), ...);
    }(std::make_integer_sequence<int, kCapacity>{});
    return finite;
  }

  // Whether every memory of the listed stages is finite, as stored (what the passes
  // return): a filter needs clearing only when a pass left a NaN or an infinity in a
  // recursion, and stages a pass did not run kept what they held.
  bool memoriesFinite() const
  {
    // A finite memory times 0 is 0; an infinite or NaN one makes the sum NaN.
    double zero = 0.0;
    for (int k = 0; k < m_count; ++k)
      for (auto member : StateType::members)
        zero += m_left[k]->*member * 0.0 + m_right[k]->*member * 0.0;
    return zero == 0.0;
  }

  // This cascade over a and b and the other over c and d, the same samples of each: two
  // independent filters in one loop, where each filter's recursion would otherwise bound
  // the rate alone. Returns whether both lists' memories are then finite.
  bool processAlongside(const StereoStages& other, double* a, double* b, double* c, double* d, int begin,
                        int end) const
  {
    if (m_count > kAlongside || other.m_count > kAlongside)
    {
      const bool finite = process(a, b, begin, end);
      return other.process(c, d, begin, end) && finite;
    }
    return runAlongsideOf({a, b, c, d}, other, a, b, c, d, begin, end);
  }

  // The same with both cascades reading x and y and writing their own channels, a and b
  // this one, c and d the other: two filters of one signal, with no copies of it to
  // filter in place. Each frame of x and y is read before the four are written there.
  bool processAlongsideFrom(const double* x, const double* y, const StereoStages& other, double* a, double* b,
                            double* c, double* d, int begin, int end) const
  {
    if (m_count > kAlongside || other.m_count > kAlongside)
    {
      for (double* to : {a, c})
        std::copy(x + begin, x + end, to + begin);
      for (double* to : {b, d})
        std::copy(y + begin, y + end, to + begin);
      return processAlongside(other, a, b, c, d, begin, end);
    }
    return runAlongsideOf({x, y, x, y}, other, a, b, c, d, begin, end);
  }

private:
  // Cascades of up to this many stages run alongside another.
  static constexpr int kAlongside = 2;

  // Where the two cascades that run alongside read their channels.
  struct Sources
  {
    const double* a;
    const double* b;
    const double* c;
    const double* d;
  };

  bool runAlongsideOf(const Sources& from, const StereoStages& other, double* a, double* b, double* c, double* d,
                      int begin, int end) const
  {
    const bool quads = Halvaren::kFourLaneLoops && Halvaren::WideLanes();
    bool finite = true;
    [&]<int... K>(std::integer_sequence<int, K...>) {
      ((m_count == K / kAlongside + 1 && other.m_count == K % kAlongside + 1
          ? void(finite = quads ? runAlongsideInQuads<K / kAlongside + 1, K % kAlongside + 1>(from, other, a, b, c,
                                                                                              d, begin, end)
                                : runAlongside<K / kAlongside + 1, K % kAlongside + 1>(from, other, a, b, c, d,
                                                                                       begin, end))
          : void()),
       ...);
    }(std::make_integer_sequence<int, kAlongside * kAlongside>{});
    return finite;
  }

  // A list's coefficients and memories as local copies, which the samples cannot alias;
  // unrolled, they live in registers.
  template <int Stages>
  struct Loaded
  {
    StagePair coefficients[Stages];
    typename StateType::Pair memory[Stages];

    // Unrolled like the step, so that every memory is a value of its own, which then
    // stays in a register through the loop instead of being stored on every sample.
    explicit Loaded(const StereoStages& list)
    {
#pragma GCC unroll 8
      for (int k = 0; k < Stages; ++k)
      {
        coefficients[k].load(*list.m_stages[k]);
        memory[k].load(*list.m_left[k], *list.m_right[k]);
      }
    }
    Halvaren::Pair step(Halvaren::Pair x)
    {
#pragma GCC unroll 8
      for (int k = 0; k < Stages; ++k)
        x = memory[k].step(coefficients[k], x);
      return x;
    }
    void save(const StereoStages& list) const
    {
#pragma GCC unroll 8
      for (int k = 0; k < Stages; ++k)
        memory[k].store(*list.m_left[k], *list.m_right[k]);
    }
    bool finite() const { return MemoriesFinite(memory); }
  };

  // The two-lane passes are calls of their own: inlined, every count's loop would make
  // the function that picks one a large frame to set up on every block, for the short
  // blocks and older processors that alone take them.
  template <int Stages>
  [[gnu::noinline]] bool run(double* a, double* b, int begin, int end) const
  {
    bool finite = true;
    Halvaren::WithWideEncoding([&] {
      Loaded<Stages> cascade(*this);
      for (int i = begin; i < end; ++i)
      {
        const Halvaren::Pair y = cascade.step(_mm_loadh_pd(_mm_load_sd(a + i), b + i));
        _mm_storel_pd(a + i, y);
        _mm_storeh_pd(b + i, y);
      }
      cascade.save(*this);
      finite = cascade.finite();
    });
    return finite;
  }

  template <int Stages, int OtherStages>
  [[gnu::noinline]] bool runAlongside(const Sources& from, const StereoStages& other, double* a, double* b,
                                      double* c, double* d, int begin, int end) const
  {
    Loaded<Stages> cascade(*this);
    Loaded<OtherStages> otherCascade(other);
    for (int i = begin; i < end; ++i)
    {
      const Halvaren::Pair y = cascade.step(_mm_loadh_pd(_mm_load_sd(from.a + i), from.b + i));
      const Halvaren::Pair z = otherCascade.step(_mm_loadh_pd(_mm_load_sd(from.c + i), from.d + i));
      _mm_storel_pd(a + i, y);
      _mm_storeh_pd(b + i, y);
      _mm_storel_pd(c + i, z);
      _mm_storeh_pd(d + i, z);
    }
    cascade.save(*this);
    otherCascade.save(other);
    return cascade.finite() && otherCascade.finite();
  }

  // Four lanes: two stages of both channels in one Quad, stage k in the lower half and
  // k + 1 in the upper, the upper one kSkew samples behind: at step t stage k filters
  // sample t - kSkew k, whose input the stage before gave kSkew steps earlier. So the
  // stages of one step do not wait on one another, half as many instructions do the
  // work, and a sample's way from stage to stage spreads over kSkew steps. Each lane
  // computes exactly what its stage computes for its channel in the pass above. In the
  // first and last kSkew (Stages - 1) steps some stages have no sample yet or any more:
  // they step on what is there, and their memories are set right once each, where their
  // samples begin and end, rather than held on every one of those steps (which at short
  // blocks cost more than the four lanes saved).
  // A stage's coefficients in four lanes, which lanes(k, value) fills.
  struct QuadStage
  {
    Halvaren::Quad a1, a2, b1, b2, b0;
  };
  template <class Lanes>
  static QuadStage loadQuadStage(int k, Lanes& lanes)
  {
    return {lanes(k, [](const BiquadStage& s, const StateType&) { return s.a1; }),
            lanes(k, [](const BiquadStage& s, const StateType&) { return s.a2; }),
            lanes(k, [](const BiquadStage& s, const StateType&) { return s.b1; }),
            lanes(k, [](const BiquadStage& s, const StateType&) { return s.b2; }),
            lanes(k, [](const BiquadStage& s, const StateType&) { return s.b0; })};
  }

  // How far each stage runs behind the one before, in steps: far enough that a stage's
  // input is ready when the stage needs it. One quad alone waits on its own recursion at
  // every step, so its sample needs three steps to pass; with two quads or more each step
  // takes long enough for two.
  static constexpr int Skew(int stages) { return stages > 2 ? 2 : 3; }
  // Cascades of fewer stages, or blocks of fewer frames, gain nothing from it. A block
  // also holds at least the steps the stages take to fill, so that every stage has begun
  // before the first one ends.
  static constexpr int kFewestSkewed = 2;
  static constexpr int kShortestSkewed = 16;

  template <int Stages>
  QX_AVX2 bool runSkewed(double* a, double* b, int begin, int end) const
  {
    constexpr int kSkew = Skew(Stages);
    using Halvaren::Quad;
    using QuadMemory = typename StateType::template Memory<Quad>;
    using Members = typename StateType::template Memory<double>;
    constexpr int kQuads = (Stages + 1) / 2;
    constexpr int kMembers = int(std::size(Members::members));
    // Stage k's values of both channels in the lanes of quad k / 2; a missing last stage
    // (an odd count) has zeros there, and its lanes are never stored.
    auto lanes = [&](int k, auto value) {
      const double l0 = value(*m_stages[k], *m_left[k]), r0 = value(*m_stages[k], *m_right[k]);
      if (k + 1 < Stages)
        return Quad{l0, r0, value(*m_stages[k + 1], *m_left[k + 1]), value(*m_stages[k + 1], *m_right[k + 1])};
      return Quad{l0, r0, 0.0, 0.0};
    };
    QuadStage coefficients[kQuads];
    QuadMemory memory[kQuads];
    Quad history[kQuads][kSkew];
#pragma GCC unroll 4
    for (int g = 0; g < kQuads; ++g)
    {
      const int k = 2 * g;
      coefficients[g] = loadQuadStage(k, lanes);
#pragma GCC unroll 4
      for (int m = 0; m < kMembers; ++m)
        memory[g].*QuadMemory::members[m] =
          lanes(k, [m](const BiquadStage&, const StateType& r) { return r.*Members::members[m]; });
#pragma GCC unroll 4
      for (int d = 0; d < kSkew; ++d)
        history[g][d] = Quad{};
    }
    const int n = end - begin;
    // The memories as they came, for the stages that have no sample yet.
    QuadMemory first[kQuads];
    QuadMemory last[kQuads];
#pragma GCC unroll 4
    for (int g = 0; g < kQuads; ++g)
      first[g] = last[g] = memory[g];
    // Stage k's lanes of from into to: where its sample begins, the memory it came with
    // goes back in (whatever it took from no sample before is gone), and where its last
    // sample is done, the memory it then holds is kept (what it takes after is dropped).
    auto stageLanes = [&](int k, const QuadMemory(&from)[kQuads], QuadMemory(&to)[kQuads])
                        __attribute__((target("avx2"), always_inline)) {
#pragma GCC unroll 4
      for (int g = 0; g < kQuads; ++g)
      {
        const bool low = 2 * g == k, high = 2 * g + 1 == k;
        if (!low && !high)
          continue;
        const Quad take = _mm256_castsi256_pd(_mm256_set_epi64x(high ? -1 : 0, high ? -1 : 0, low ? -1 : 0, low ? -1 : 0));
#pragma GCC unroll 4
        for (int m = 0; m < kMembers; ++m)
          to[g].*QuadMemory::members[m] =
            Halvaren::Select(take, from[g].*QuadMemory::members[m], to[g].*QuadMemory::members[m]);
      }
    };
    // One step of the quads from .. to-1, the stages of the others having no sample yet
    // or any more: their memories stay as they are, and their outputs, which no stage takes
    // in as a sample, are zeros.
    auto step = [&](int t, auto from, auto to) __attribute__((target("avx2"), always_inline)) {
      constexpr int kFrom = decltype(from)::value, kTo = decltype(to)::value;
      Halvaren::Pair x{};
      if constexpr (kFrom == 0)
        x = t < n ? _mm_loadh_pd(_mm_load_sd(a + begin + t), b + begin + t) : Halvaren::Pair{};
      Quad out[kQuads];
#pragma GCC unroll 4
      for (int g = 0; g < kQuads; ++g)
      {
        if (g < kFrom || g >= kTo)
        {
          out[g] = Quad{};
          continue;
        }
        const Quad& older = history[g][kSkew - 1];
        const Quad in = g == 0 ? _mm256_permute2f128_pd(_mm256_castpd128_pd256(x), older, 0x20)
                               : _mm256_permute2f128_pd(history[g - 1][kSkew - 1], older, 0x21);
        out[g] = memory[g].step(coefficients[g], in);
      }
#pragma GCC unroll 4
      for (int g = 0; g < kQuads; ++g)
      {
#pragma GCC unroll 4
        for (int d = kSkew - 1; d > 0; --d)
          history[g][d] = history[g][d - 1];
        history[g][0] = out[g];
      }
      // The last stage's sample.
      const int i = t - kSkew * (Stages - 1);
      if (i >= 0 && i < n)
      {
        const Quad& lastOut = out[(Stages - 1) / 2];
        const Halvaren::Pair y =
          (Stages - 1) % 2 == 0 ? _mm256_castpd256_pd128(lastOut) : _mm256_extractf128_pd(lastOut, 1);
        _mm_storel_pd(a + begin + i, y);
        _mm_storeh_pd(b + begin + i, y);
      }
    };
    // Stage k has its samples at steps kSkew k .. n + kSkew k - 1; the block holds at
    // least kSkew (Stages - 1) frames (see process), so every stage has begun before the
    // first has ended.
    // Until stage k begins, only the quads of the stages before it step; once stage k has
    // ended, only those of the stages after it.
    using std::integral_constant;
    int t = 0;
    [&]<int... K>(std::integer_sequence<int, K...>) __attribute__((target("avx2"), always_inline)) {
      (
        [&]() __attribute__((target("avx2"), always_inline)) {
          constexpr int k = K + 1;
          for (; t < kSkew * k; ++t)
            step(t, integral_constant<int, 0>{}, integral_constant<int, (k - 1) / 2 + 1>{});
          stageLanes(k, first, memory);
        }(),
        ...);
    }(std::make_integer_sequence<int, Stages - 1>{});
    for (; t < n; ++t)
      step(t, integral_constant<int, 0>{}, integral_constant<int, kQuads>{});
    [&]<int... K>(std::integer_sequence<int, K...>) __attribute__((target("avx2"), always_inline)) {
      (
        [&]() __attribute__((target("avx2"), always_inline)) {
          constexpr int k = K;
          stageLanes(k, memory, last);
          for (; t < n + kSkew * k + (k + 1 < Stages ? kSkew : 0); ++t)
            step(t, integral_constant<int, (k + 1) / 2>{}, integral_constant<int, kQuads>{});
        }(),
        ...);
    }(std::make_integer_sequence<int, Stages>{});
#pragma GCC unroll 4
    for (int g = 0; g < kQuads; ++g)
    {
      const int k = 2 * g;
#pragma GCC unroll 4
      for (int m = 0; m < kMembers; ++m)
      {
        const Quad v = last[g].*QuadMemory::members[m];
        m_left[k]->*Members::members[m] = v[0];
        m_right[k]->*Members::members[m] = v[1];
        if (k + 1 < Stages)
        {
          m_left[k + 1]->*Members::members[m] = v[2];
          m_right[k + 1]->*Members::members[m] = v[3];
        }
      }
    }
    // (A missing last stage's lanes in last hold the zeros they came with.)
    return MemoriesFinite(last);
  }

  // Both cascades in the four lanes of quads, this one's channels in the lower half and
  // the other's in the upper: stage k of both in one quad. A cascade shorter than the
  // other has zeros in its half of the last quad, whose lanes there are never read back;
  // its output is its half of its own last stage's.
  template <int Stages, int OtherStages>
  QX_AVX2 bool runAlongsideInQuads(const Sources& from, const StereoStages& other, double* a, double* b, double* c,
                                   double* d, int begin, int end) const
  {
    using Halvaren::Quad;
    using QuadMemory = typename StateType::template Memory<Quad>;
    using Members = typename StateType::template Memory<double>;
    constexpr int kQuads = Stages > OtherStages ? Stages : OtherStages;
    constexpr int kMembers = int(std::size(Members::members));
    // Stage k's values of this cascade's two channels and the other's.
    auto lanes = [&](int k, auto value) {
      const bool mine = k < Stages, others = k < OtherStages;
      return Quad{mine ? value(*m_stages[k], *m_left[k]) : 0.0, mine ? value(*m_stages[k], *m_right[k]) : 0.0,
                  others ? value(*other.m_stages[k], *other.m_left[k]) : 0.0,
                  others ? value(*other.m_stages[k], *other.m_right[k]) : 0.0};
    };
    QuadStage coefficients[kQuads];
    QuadMemory memory[kQuads];
#pragma GCC unroll 4
    for (int k = 0; k < kQuads; ++k)
    {
      coefficients[k] = loadQuadStage(k, lanes);
#pragma GCC unroll 4
      for (int m = 0; m < kMembers; ++m)
        memory[k].*QuadMemory::members[m] =
          lanes(k, [m](const BiquadStage&, const StateType& r) { return r.*Members::members[m]; });
    }
    for (int i = begin; i < end; ++i)
    {
      const Halvaren::Pair ab = _mm_loadh_pd(_mm_load_sd(from.a + i), from.b + i);
      const Halvaren::Pair cd = _mm_loadh_pd(_mm_load_sd(from.c + i), from.d + i);
      Quad y = _mm256_insertf128_pd(_mm256_castpd128_pd256(ab), cd, 1);
      Quad mine{}, others{};
#pragma GCC unroll 4
      for (int k = 0; k < kQuads; ++k)
      {
        y = memory[k].step(coefficients[k], y);
        if (k == Stages - 1)
          mine = y;
        if (k == OtherStages - 1)
          others = y;
      }
      const Halvaren::Pair first = _mm256_castpd256_pd128(mine);
      const Halvaren::Pair second = _mm256_extractf128_pd(others, 1);
      _mm_storel_pd(a + i, first);
      _mm_storeh_pd(b + i, first);
      _mm_storel_pd(c + i, second);
      _mm_storeh_pd(d + i, second);
    }
#pragma GCC unroll 4
    for (int k = 0; k < kQuads; ++k)
#pragma GCC unroll 4
      for (int m = 0; m < kMembers; ++m)
      {
        const Quad v = memory[k].*QuadMemory::members[m];
        if (k < Stages)
        {
          m_left[k]->*Members::members[m] = v[0];
          m_right[k]->*Members::members[m] = v[1];
        }
        if (k < OtherStages)
        {
          other.m_left[k]->*Members::members[m] = v[2];
          other.m_right[k]->*Members::members[m] = v[3];
        }
      }
    // The lanes of a shorter cascade's missing stages are left out.
    return MemoriesFinite(memory, [](int k) {
      const double mine = k < Stages ? 0.0 : -1.0, others = k < OtherStages ? 0.0 : -1.0;
      return Quad{mine, mine, others, others};
    });
  }

  // Whether every lane of the memories is finite, except those skip(i) marks (a negative
  // value) in memories[i]. A finite value times 0 is 0, an infinite or NaN one makes the
  // sum NaN. Each member keeps a sum of its own in a register, and the members' sums are
  // added at the end: the check waits on few additions in turn.
  template <class Memory, int N, class Skip>
  [[gnu::always_inline]] static bool MemoriesFinite(const Memory (&memories)[N], Skip skip)
  {
    using V = std::remove_cvref_t<decltype(memories[0].*Memory::members[0])>;
    auto zero = [&](int i, int m) __attribute__((always_inline)) {
      return Halvaren::Holds(skip(i) < V{}) ? V{} : memories[i].*Memory::members[m] * 0.0;
    };
    return [&]<int... M>(std::integer_sequence<int, M...>) __attribute__((always_inline)) {
      V sums[] = {zero(0, M)...};
#pragma GCC unroll 16
      for (int i = 1; i < N; ++i)
        ((sums[M] += zero(i, M)), ...);
      return Halvaren::NoNaN((sums[M] + ...));
    }(std::make_integer_sequence<int, int(std::size(Memory::members))>{});
  }
  // The same with every lane counted.
  template <class Memory, int N>
  [[gnu::always_inline]] static bool MemoriesFinite(const Memory (&memories)[N])
  {
    using V = std::remove_cvref_t<decltype(memories[0].*Memory::members[0])>;
    return MemoriesFinite(memories, [](int) { return V{}; });
  }

  int m_count = 0;
  const BiquadStage* m_stages[kCapacity] = {};
  StateType* m_left[kCapacity] = {};
  StateType* m_right[kCapacity] = {};
};
} // namespace Dsp
