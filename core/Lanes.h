// The vector lanes of the audio loops, for every layer that runs samples side by side: a
// double (one lane), a Pair (two doubles in one SSE2 register; both builds have SSE2,
// x86-64 always, the 32-bit build by its flags) and a Quad (four doubles in one AVX2
// register, for the processors that have it). Formulas are written once as templates over
// the lane type, and each lane computes exactly what the scalar expression it replaces
// computes: the same operations in the same order, and clamps whose NaN behaviour matches
// the scalar ones. So the results do not depend on the width nor on the processor.
//
// The four-lane code is compiled for AVX2 alone and runs only where WideLanes() says so;
// everything else stays SSE2.
#pragma once

#include <immintrin.h>

#include <atomic>
#include <bit>
#include <cstdint>

// For the small per-sample functions of the audio loops: inlined into the loop even where
// the compiler's size estimate would call them, so the loop can hold their settings in
// registers.
#define QX_SAMPLE_INLINE [[gnu::always_inline]] inline

// The loops that use four lanes, only ever called when WideLanes() is true. Everything
// they call is inlined into them: the four-lane helpers below, and the formulas written
// once for all lane types, which being compiled without AVX2 themselves could not take the
// helpers in.
#define QX_AVX2 [[gnu::target("avx2"), gnu::flatten]]
#define QX_AVX2_INLINE [[gnu::target("avx2")]] inline

namespace Halvaren
{
// The compiler's own vectors rather than __m128d and __m256d: the same registers, but
// without the aliasing attribute, which a template argument (a filter memory of pairs)
// would drop anyway. +, -, * and / work lane by lane on them.
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

// ---- One lane: a double. A mask is a double whose bits are all ones where it holds.

QX_SAMPLE_INLINE double Constant(double, double c) { return c; }
QX_SAMPLE_INLINE double LoadLike(double, const double* p) { return *p; }
QX_SAMPLE_INLINE void StoreLike(double* p, double v) { *p = v; }
// The lane rounded to 32 bits (to nearest, as a conversion of each double would) at p.
QX_SAMPLE_INLINE void StoreFloats(float* p, double v) { *p = static_cast<float>(v); }

QX_SAMPLE_INLINE double MaskOf(bool holds) { return std::bit_cast<double>(holds ? ~uint64_t{0} : uint64_t{0}); }
QX_SAMPLE_INLINE double Less(double a, double b) { return MaskOf(a < b); }
QX_SAMPLE_INLINE double LessOrEqual(double a, double b) { return MaskOf(a <= b); }
QX_SAMPLE_INLINE double Greater(double a, double b) { return MaskOf(a > b); }
QX_SAMPLE_INLINE double GreaterOrEqual(double a, double b) { return MaskOf(a >= b); }
QX_SAMPLE_INLINE double Unordered(double a, double b) { return MaskOf(a != a || b != b); }
QX_SAMPLE_INLINE double And(double a, double b)
{
  return std::bit_cast<double>(std::bit_cast<uint64_t>(a) & std::bit_cast<uint64_t>(b));
}
QX_SAMPLE_INLINE double Or(double a, double b)
{
  return std::bit_cast<double>(std::bit_cast<uint64_t>(a) | std::bit_cast<uint64_t>(b));
}
QX_SAMPLE_INLINE double AndNot(double a, double b)
{
  return std::bit_cast<double>(~std::bit_cast<uint64_t>(a) & std::bit_cast<uint64_t>(b));
}
// As the instructions of the wider lanes: the second operand where either is NaN.
QX_SAMPLE_INLINE double Min(double a, double b) { return a < b ? a : b; }
QX_SAMPLE_INLINE double Max(double a, double b) { return a > b ? a : b; }
QX_SAMPLE_INLINE int LaneBits(double v) { return static_cast<int>(std::bit_cast<uint64_t>(v) >> 63); }
QX_SAMPLE_INLINE constexpr int AllLanes(double) { return 1; }

// ---- Two lanes: a Pair.

QX_SAMPLE_INLINE Pair Splat(double x) { return _mm_set1_pd(x); }
QX_SAMPLE_INLINE Pair Constant(Pair, double c) { return Splat(c); }
QX_SAMPLE_INLINE Pair Load(const double* p) { return _mm_loadu_pd(p); }
QX_SAMPLE_INLINE void Store(double* p, Pair v) { _mm_storeu_pd(p, v); }
QX_SAMPLE_INLINE Pair LoadLike(Pair, const double* p) { return Load(p); }
QX_SAMPLE_INLINE void StoreLike(double* p, Pair v) { Store(p, v); }
QX_SAMPLE_INLINE void StoreFloats(float* p, Pair v)
{
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

// Comparisons and bit operations by name, in the compiler's vector arithmetic, which
// serves both widths: each lane's mask is all ones where the comparison holds (never
// where a NaN is involved).
template <class V>
QX_SAMPLE_INLINE V Less(V a, V b)
{
  return reinterpret_cast<V>(a < b);
}
template <class V>
QX_SAMPLE_INLINE V LessOrEqual(V a, V b)
{
  return reinterpret_cast<V>(a <= b);
}
template <class V>
QX_SAMPLE_INLINE V Greater(V a, V b)
{
  return reinterpret_cast<V>(a > b);
}
template <class V>
QX_SAMPLE_INLINE V GreaterOrEqual(V a, V b)
{
  return reinterpret_cast<V>(a >= b);
}
// All ones where either is a NaN.
template <class V>
QX_SAMPLE_INLINE V Unordered(V a, V b)
{
  return reinterpret_cast<V>((a != a) | (b != b));
}
template <class V>
QX_SAMPLE_INLINE V And(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(reinterpret_cast<Bits>(a) & reinterpret_cast<Bits>(b));
}
template <class V>
QX_SAMPLE_INLINE V Or(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(reinterpret_cast<Bits>(a) | reinterpret_cast<Bits>(b));
}
// (not a) and b, bit by bit.
template <class V>
QX_SAMPLE_INLINE V AndNot(V a, V b)
{
  using Bits = decltype(a < b);
  return reinterpret_cast<V>(~reinterpret_cast<Bits>(a) & reinterpret_cast<Bits>(b));
}
// min(a, b) and max(a, b) answer b when either is NaN.
QX_SAMPLE_INLINE Pair Min(Pair a, Pair b) { return _mm_min_pd(a, b); }
QX_SAMPLE_INLINE Pair Max(Pair a, Pair b) { return _mm_max_pd(a, b); }
// One bit per lane: the lane's sign bit, so a mask's bits are set where it holds.
QX_SAMPLE_INLINE int LaneBits(Pair v) { return _mm_movemask_pd(v); }
QX_SAMPLE_INLINE constexpr int AllLanes(Pair) { return 3; }

// ---- Four lanes: a Quad.

// Whether this build has the four-lane loops. GCC builds them (both modules and the native
// build); clang, which builds only the fuzzing targets here, refuses four-lane values in
// the templates shared with two lanes, so its build keeps to two.
#if defined(__clang__)
inline constexpr bool kFourLaneLoops = false;
#else
inline constexpr bool kFourLaneLoops = true;
#endif

// Whether the processor and the system support AVX2, decided once when the module loads;
// and the tests' switch that keeps every loop on two lanes.
extern const bool kProcessorHasAvx2;
extern std::atomic<bool> forcedTwoLanes;

// Whether the four-lane loops run. Asked once or more per unit and block, so inline.
inline bool WideLanes()
{
  return kFourLaneLoops && kProcessorHasAvx2 && !forcedTwoLanes.load(std::memory_order_relaxed);
}
// For tests: true keeps every loop on two lanes, false lets WideLanes() follow the
// processor again.
void ForceTwoLanes(bool force);

QX_AVX2_INLINE Quad Constant(Quad, double c) { return _mm256_set1_pd(c); }
QX_AVX2_INLINE Quad LoadLike(Quad, const double* p) { return _mm256_loadu_pd(p); }
QX_AVX2_INLINE void StoreLike(double* p, Quad v) { _mm256_storeu_pd(p, v); }
QX_AVX2_INLINE void StoreFloats(float* p, Quad v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
QX_AVX2_INLINE Quad Min(Quad a, Quad b) { return _mm256_min_pd(a, b); }
QX_AVX2_INLINE Quad Max(Quad a, Quad b) { return _mm256_max_pd(a, b); }
QX_AVX2_INLINE int LaneBits(Quad v) { return _mm256_movemask_pd(v); }
QX_AVX2_INLINE constexpr int AllLanes(Quad) { return 15; }

// ---- Written once for every lane type.

// Whether no lane of v is a NaN.
template <class V>
QX_SAMPLE_INLINE bool NoNaN(V v)
{
  return LaneBits(Unordered(v, v)) == 0;
}

// A mask as the condition of ?: : a bool of a double's, an integer vector of a vector's
// (whose ?: chooses per lane).
QX_SAMPLE_INLINE bool Holds(double mask) { return std::bit_cast<uint64_t>(mask) != 0; }
template <class V>
QX_SAMPLE_INLINE auto Holds(V mask)
{
  return reinterpret_cast<decltype(mask < mask)>(mask);
}

// Per lane: a where the mask is set, b elsewhere. The compiler sees that the mask comes
// from a comparison and picks the best it has: and, and-not and or with SSE2, one blend
// with AVX2.
template <class V>
QX_SAMPLE_INLINE V Select(V mask, V a, V b)
{
  return Holds(mask) ? a : b;
}

// |v| per lane.
template <class V>
QX_SAMPLE_INLINE V Magnitude(V v)
{
  return AndNot(Constant(v, -0.0), v);
}

// -1 where v < 0, else +1 (also for a NaN), per lane.
template <class V>
QX_SAMPLE_INLINE V SignOf(V v)
{
  return Select(Less(v, Constant(v, 0.0)), Constant(v, -1.0), Constant(v, 1.0));
}

// Held in [-1, 1]; a NaN passes unchanged (the second operand of each).
template <class V>
QX_SAMPLE_INLINE V ClampUnit(V v)
{
  return Max(Constant(v, -1.0), Min(Constant(v, 1.0), v));
}

// Held in [-1, 1]; a NaN lands on -1, as HoldIn(v, -1, 1) does.
template <class V>
QX_SAMPLE_INLINE V HoldUnit(V v)
{
  return Min(Constant(v, 1.0), Max(v, Constant(v, -1.0)));
}

// The loop runs on this function's own copy of the body: a setting the body holds by
// value is then a local of the loop that stays in a register, where one reached through a
// reference to the body would be read again after every store to the samples, which as far
// as the compiler knows could have overwritten it. The copy is made here rather than by
// passing the body by value: an argument copy moves the body in 16-byte pieces that the
// caller has just written in 8-byte ones, and such a load waits until the stores reach the
// cache, a stall on every call that a short block feels.
template <class Body>
QX_AVX2 int InQuads(int i, int to, const Body& shared)
{
  const Body body = shared;
  for (; i + 4 <= to; i += 4)
    body(Quad{}, i);
  return i;
}

template <class Body>
QX_AVX2 void InAvx2Encoding(Body& body)
{
  body();
}

// body() once, compiled for AVX2 where WideLanes(), else as the baseline. For the
// recursive loops, which run on one- or two-lane values whatever the processor: the
// three-operand AVX forms of the same operations save the register copies the two-operand
// SSE2 forms need, and every result stays the same to the bit, since AVX2 brings no fused
// multiply-add (the build never enables FMA and keeps contraction off).
template <class Body>
QX_SAMPLE_INLINE void WithWideEncoding(Body body)
{
  if constexpr (kFourLaneLoops)
    if (WideLanes())
    {
      InAvx2Encoding(body);
      return;
    }
  body();
}

// body(lane, i) for i = from .. to-1 in steps of the lane's width: lane is a Quad (four
// samples from i on) where WideLanes(), then a Pair (two), then a double for what is
// left; the body reads and writes through LoadLike(lane, p + i) and StoreLike(p + i, v).
// Inlined, so that the body is built once where it is written: as the argument of a call
// it was built and then copied, in wider pieces than it was stored in, which waits until
// those stores reach the cache.
template <class Body>
QX_SAMPLE_INLINE void ForEachLane(int from, int to, Body body)
{
  int i = from;
  if constexpr (kFourLaneLoops)
    if (WideLanes())
      i = InQuads(from, to, body);
  for (; i + 2 <= to; i += 2)
    body(Pair{}, i);
  for (; i < to; ++i)
    body(0.0, i);
}
} // namespace Halvaren
