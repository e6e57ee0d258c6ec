// Core cycles from wall time. A process of these benchmarks runs at one of (at least) two
// clock speeds, chosen when it starts and far apart, so nanoseconds compare only within a
// process. A kernel of known cycle count timed beside the work turns nanoseconds into
// core cycles: a chain of dependent integer additions, one cycle each on every x86
// processor since the first out-of-order ones, whatever the clock.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double NanosecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Runs the reference chain: 32 additions per loop, each waiting on the one before, the
// loop's own counting beside them.
inline void ReferenceChain(int loops)
{
#if defined(__x86_64__) || defined(__i386__)
  uintptr_t x = 0;
  for (int i = 0; i < loops; ++i)
    asm volatile(".rept 32\n\tadd %1, %0\n\t.endr" : "+r"(x) : "r"(uintptr_t{1}));
  benchmark::DoNotOptimize(x);
#else
  (void)loops;
#endif
}
constexpr int kReferenceAddsPerLoop = 32;

// The times of single pieces of work (blocks). The machine is shared: a piece during which
// the thread was put aside or disturbed takes far longer, so the median piece stands for
// them all.
class Stopwatch
{
public:
  // Keeps the times of the first `capacity` pieces.
  explicit Stopwatch(std::size_t capacity = 1 << 16) { m_pieces.reserve(capacity); }

  template <class Work>
  void Time(Work&& work)
  {
    const auto start = Clock::now();
    work();
    const double ns = NanosecondsSince(start);
    if (m_pieces.size() < m_pieces.capacity())
      m_pieces.push_back(ns);
  }

  double MedianNanoseconds() const
  {
    if (m_pieces.empty())
      return 0;
    std::vector<double> sorted = m_pieces;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
  }

private:
  std::vector<double> m_pieces;
};

// The cycle rate over a stretch of benchmark: a short run of the reference chain beside
// every piece of work (Sample()), the median of them converting the median piece.
class CycleRate
{
public:
  static constexpr int kLoops = 256; // about 8000 cycles

  explicit CycleRate(std::size_t capacity = 1 << 16) : m_reference(capacity) {}

  void Sample()
  {
    m_reference.Time([] { ReferenceChain(kLoops); });
  }
  double NanosecondsPerCycle() const
  {
    return m_reference.MedianNanoseconds() / (double(kLoops) * kReferenceAddsPerLoop);
  }
  // Cycles per unit of the median piece, of the given number of units.
  double Cycles(const Stopwatch& watch, double unitsPerPiece) const
  {
    return watch.MedianNanoseconds() / NanosecondsPerCycle() / unitsPerPiece;
  }

private:
  Stopwatch m_reference;
};

// Pieces of work of several subjects (work(s) runs one of subject s), timed in turn piece
// for piece for the given rounds, so that a slow spell of the machine spreads over all of
// them: the cycles per unit of each subject's median piece.
template <class Work>
std::vector<double> CyclesInTurn(int subjects, int rounds, double unitsPerPiece, Work work)
{
  CycleRate rate(std::size_t(rounds) * std::size_t(subjects));
  std::vector<Stopwatch> watches;
  for (int s = 0; s < subjects; ++s)
    watches.emplace_back(std::size_t(rounds));
  for (int k = 0; k < rounds; ++k)
    for (int s = 0; s < subjects; ++s)
    {
      rate.Sample();
      watches[std::size_t(s)].Time([&] { work(s); });
    }
  std::vector<double> cycles;
  for (const Stopwatch& watch : watches)
    cycles.push_back(rate.Cycles(watch, unitsPerPiece));
  return cycles;
}

// The benchmark's loop: prepare() untimed, then work() timed, on every iteration, with the
// median piece reported as cycles_per_frame for a piece of that many frames.
template <class Prepare, class Work>
void TimeFramesInCycles(benchmark::State& state, int framesPerPiece, Prepare prepare, Work work)
{
  CycleRate rate;
  Stopwatch watch;
  for (auto _ : state)
  {
    prepare();
    rate.Sample();
    watch.Time(work);
  }
  state.counters["cycles_per_frame"] = rate.Cycles(watch, framesPerPiece);
}
} // namespace bench
