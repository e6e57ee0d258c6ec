// How long a thread that loads something (a program file, a state, a chunk) keeps the
// plug mutex from an audio thread: the audio thread runs blocks back to back throughout,
// as in a host's offline bounce, while the loading thread's holds of the mutex are
// measured by a probe on it.
#pragma once

#include "core/Mutex.h"
#include "tests/ThreadTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace qxtest
{
// The longest hold of the mutex by the thread that made the probe, judged by what that
// thread did while it held the mutex, not by what the scheduler did to it (ThreadTime.h).
class HoldProbe final : public MutexProbe
{
public:
  explicit HoldProbe(Mutex& mutex) : mutex_(mutex), holder_(std::this_thread::get_id()) { mutex_.SetProbe(this); }
  ~HoldProbe() { mutex_.SetProbe(nullptr); }
  HoldProbe(const HoldProbe&) = delete;
  HoldProbe& operator=(const HoldProbe&) = delete;

  void Held() override
  {
    if (std::this_thread::get_id() == holder_)
      start_ = ThreadStamp::Now();
  }
  void Released() override
  {
    if (std::this_thread::get_id() != holder_)
      return;
    longest_ = std::max(longest_, JudgedMs(start_, ThreadStamp::Now()));
  }
  // The longest hold since the last call, in milliseconds; the holding thread only.
  double TakeLongest() { return std::exchange(longest_, 0.0); }

private:
  Mutex& mutex_;
  std::thread::id holder_;
  ThreadStamp start_;
  double longest_ = 0.0;
};

// The longest hold of the mutex by the calling thread in each of the loads, and the
// longest wait of the audio thread for it, in milliseconds. block () runs one audio block
// with the mutex held (re-entrantly, when it takes it again itself); load (k) does load k
// on the calling thread.
struct LoadHolds
{
  std::vector<double> holds;
  std::vector<double> waits;
};

template <class Block, class Load>
LoadHolds HoldsWhileLoading(Mutex& mutex, int loads, Block&& block, Load&& load)
{
  using Clock = std::chrono::steady_clock;
  LoadHolds out;
  out.holds.assign(size_t(std::max(loads, 0)), 0.0);
  out.waits.assign(out.holds.size(), 0.0);
  std::vector<std::atomic<int>> blocks(out.holds.size());
  std::atomic<int> loading{-1};
  std::atomic<bool> done{false};
  HoldProbe probe(mutex);
  std::thread audio([&] {
    while (!done.load())
    {
      const int k = loading.load();
      const Clock::time_point start = Clock::now();
      MutexLock lock(mutex);
      const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      block();
      lock.Release();
      if (k >= 0)
      {
        out.waits[size_t(k)] = std::max(out.waits[size_t(k)], waited);
        blocks[size_t(k)].fetch_add(1);
      }
    }
  });
  for (int k = 0; k < loads; ++k)
  {
    loading.store(k);
    // The audio thread is running blocks before the load starts.
    while (blocks[size_t(k)].load() == 0)
      std::this_thread::yield();
    probe.TakeLongest();
    load(k);
    out.holds[size_t(k)] = probe.TakeLongest();
    // It also tries for the mutex once more after the load: a wait that began during it ends.
    const int after = blocks[size_t(k)].load();
    while (blocks[size_t(k)].load() < after + 2)
      std::this_thread::yield();
  }
  done.store(true);
  audio.join();
  return out;
}

// A load that holds the mutex while it reads or works does so in each load; a thread
// slowed now and then by something the test does not judge (a machine where the time
// that passed is all there is to measure) shows in some loads, not in each. So the
// shortest of the longest holds of a kind of load is what counts.
inline double ShortestOfLongest(const std::vector<double>& longest, size_t first, size_t count)
{
  const auto begin = longest.begin() + long(first);
  return *std::min_element(begin, begin + long(count));
}
} // namespace qxtest
