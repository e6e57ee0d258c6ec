// Four doubles in one AVX2 register, for the processors that have it: the block loops
// whose frames do not depend on one another run four samples at a time where the pairs of
// units/Pair.h run two. The same formulas serve both (written once as templates over the
// lane type), and each lane computes exactly what the scalar code computes, so the
// results do not depend on the processor. The four-lane code is compiled for AVX2 alone
// and runs only where WideLanes() says so; everything else stays SSE2.
#pragma once

#include <immintrin.h>

#include <atomic>

#include "units/Pair.h"

// The loops that use four lanes, only ever called when WideLanes() is true. Everything
// they call is inlined into them: the helpers below, and the formulas written once for
// all lane types, which being compiled without AVX2 themselves could not take the
// helpers in.
#define QX_AVX2 [[gnu::target("avx2"), gnu::flatten]]
#define QX_AVX2_INLINE [[gnu::target("avx2")]] inline

namespace Halvaren
{
using Quad = __m256d;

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

// As the two-lane ones: the second operand where either is NaN.
QX_AVX2_INLINE Quad Min(Quad a, Quad b) { return _mm256_min_pd(a, b); }
QX_AVX2_INLINE Quad Max(Quad a, Quad b) { return _mm256_max_pd(a, b); }
QX_AVX2_INLINE int LaneBits(Quad v) { return _mm256_movemask_pd(v); }
QX_AVX2_INLINE constexpr int AllLanes(Quad) { return 15; }

QX_AVX2_INLINE Quad Select(Quad mask, Quad a, Quad b) { return _mm256_blendv_pd(b, a, mask); }
QX_AVX2_INLINE Quad Magnitude(Quad v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
QX_AVX2_INLINE Quad SignOf(Quad v)
{
  return Select(Less(v, _mm256_setzero_pd()), _mm256_set1_pd(-1.0), _mm256_set1_pd(1.0));
}
QX_AVX2_INLINE Quad ClampUnit(Quad v) { return Max(_mm256_set1_pd(-1.0), Min(_mm256_set1_pd(1.0), v)); }
QX_AVX2_INLINE Quad HoldUnit(Quad v) { return Min(_mm256_set1_pd(1.0), Max(v, _mm256_set1_pd(-1.0))); }

template <class Body>
QX_AVX2 int InQuads(int i, int to, Body& body)
{
  for (; i + 4 <= to; i += 4)
    body(Quad{}, i);
  return i;
}

// body(lane, i) for i = from .. to-1 in steps of the lane's width: lane is a Quad (four
// samples from i on) where WideLanes(), then a Pair (two), then a double for what is
// left; the body reads and writes through LoadLike(lane, p + i) and StoreLike(p + i, v).
template <class Body>
void ForEachLane(int from, int to, Body body)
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
