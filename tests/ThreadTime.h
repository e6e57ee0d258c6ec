// How long a stretch of a thread's work lasted, judged by what the thread did, not by what
// the scheduler did to it. On Linux a stretch counts the thread's own processor time, or
// all the time that passed when the thread blocked in it (it slept, or waited for a lock,
// a file, a stream or a handler): a thread preempted on a busy machine counts only its
// work. Elsewhere a stretch counts the time that passed.
#pragma once

#include <chrono>

#if defined(__linux__)
#include <sys/resource.h>
#include <time.h>
#endif

namespace qxtest
{
// One end of a stretch, taken on the thread whose stretch it is.
struct ThreadStamp
{
  std::chrono::steady_clock::time_point wall;
  double workMs = 0.0;
  long blocks = 0;

  static ThreadStamp Now()
  {
    ThreadStamp s;
    s.wall = std::chrono::steady_clock::now();
#if defined(__linux__)
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    s.workMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) * 1e-6;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    s.blocks = usage.ru_nvcsw;
#else
    // Every stretch counts as blocked: the time that passed.
    static long count = 0;
    s.blocks = ++count;
#endif
    return s;
  }
};

// The stretch from start to end of one thread, in milliseconds.
inline double JudgedMs(const ThreadStamp& start, const ThreadStamp& end)
{
  if (end.blocks != start.blocks)
    return std::chrono::duration<double, std::milli>(end.wall - start.wall).count();
  return end.workMs - start.workMs;
}
} // namespace qxtest
