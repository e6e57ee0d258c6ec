// How long an audio thread waits for the plug mutex while another thread loads something
// (a program file, a state, a chunk): the audio thread runs blocks throughout and times
// each block's acquisition of the mutex, as the bindings take it.
#pragma once

#include "core/Mutex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qxtest
{
// The longest wait of each of the loads, in milliseconds. block () runs one audio block
// with the mutex held (re-entrantly, when it takes it again itself); load (k) does load k.
template <class Block, class Load>
std::vector<double> LongestWaitsWhileLoading(Mutex& mutex, int loads, Block&& block, Load&& load)
{
  using Clock = std::chrono::steady_clock;
  std::vector<double> longest(size_t(std::max(loads, 0)), 0.0);
  std::vector<std::atomic<int>> blocks(longest.size());
  std::atomic<int> loading{-1};
  std::atomic<bool> done{false};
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
        longest[size_t(k)] = std::max(longest[size_t(k)], waited);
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
    load(k);
    // It also tries for the mutex once more after the load: a wait that began during it ends.
    const int after = blocks[size_t(k)].load();
    while (blocks[size_t(k)].load() < after + 2)
      std::this_thread::yield();
  }
  done.store(true);
  audio.join();
  return longest;
}

// A load that holds the mutex while it reads or works keeps the audio thread waiting in
// each load; a thread preempted on a loaded machine (a scheduler tick, some 4 ms) shows
// in some loads, not in each. So the shortest of the longest waits of a kind of load is
// what counts.
inline double ShortestOfLongestWaits(const std::vector<double>& longest, size_t first, size_t count)
{
  const auto begin = longest.begin() + long(first);
  return *std::min_element(begin, begin + long(count));
}
} // namespace qxtest
