// The plug mutex: re-entrant and exclusive; a holder may re-enter while others wait, and
// trying it never waits.
#include "core/Mutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Waits until the given number of threads hold or wait for the mutex.
void AwaitContenders(const Mutex& m, uint32_t count)
{
  while (m.Contenders() != count)
    std::this_thread::yield();
}

TEST(Mutex, ReentrantAndExclusive)
{
  Mutex m;
  {
    MutexLock a(m);
    MutexLock b(&m); // the holder may enter again
    b.Release();
    b.Release();
    EXPECT_EQ(m.Contenders(), 1u);
  }
  EXPECT_EQ(m.Contenders(), 0u);
  std::atomic<int> counter{0};
  int unguarded = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i)
    {
      MutexLock lock(m);
      MutexLock again(m);
      ++unguarded;
      counter.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(work);
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(unguarded, counter.load());
  EXPECT_EQ(m.Contenders(), 0u);
  MutexLock none(nullptr);
}

// A holder that enters again while another thread waits gets in at once, and the waiter
// gets in only after the outermost leave.
TEST(Mutex, AHolderReentersWhileOthersWait)
{
  Mutex m;
  std::atomic<bool> entered{false};
  m.Enter();
  std::thread waiter([&] {
    MutexLock lock(m);
    entered.store(true);
  });
  AwaitContenders(m, 2);
  for (int depth = 0; depth < 3; ++depth)
    m.Enter();
  for (int depth = 0; depth < 3; ++depth)
    m.Leave();
  EXPECT_FALSE(entered.load());
  EXPECT_EQ(m.Contenders(), 2u);
  m.Leave();
  waiter.join();
  EXPECT_TRUE(entered.load());
}

// TryEnter never waits: it takes a free mutex, re-enters the holder's own, and fails at
// once while another thread holds it.
TEST(Mutex, TryingNeverWaits)
{
  Mutex m;
  ASSERT_TRUE(m.TryEnter());
  EXPECT_TRUE(m.TryEnter());
  EXPECT_EQ(m.Contenders(), 1u);
  std::atomic<int> tried{-1};
  std::thread other([&] { tried.store(m.TryEnter() ? 1 : 0); });
  other.join();
  EXPECT_EQ(tried.load(), 0);
  EXPECT_EQ(m.Contenders(), 1u);
  m.Leave();
  m.Leave();
  EXPECT_EQ(m.Contenders(), 0u);
  std::thread again([&] {
    tried.store(m.TryEnter() ? 1 : 0);
    if (tried.load() == 1)
      m.Leave();
  });
  again.join();
  EXPECT_EQ(tried.load(), 1);
}

// The probe hears of each outermost hold on the holding thread, from its start to its
// end; re-entries add nothing, and a hold that began before the probe was set is not one
// of its holds.
TEST(Mutex, AProbeSeesEachOutermostHold)
{
  struct Probe : MutexProbe
  {
    explicit Probe(const Mutex& m) : mutex(m) {}
    void Held() override
    {
      holders.push_back(std::this_thread::get_id());
      heldWhileTaken = heldWhileTaken && mutex.Contenders() >= 1;
    }
    void Released() override
    {
      releasers.push_back(std::this_thread::get_id());
      heldWhileTaken = heldWhileTaken && mutex.Contenders() >= 1;
    }
    const Mutex& mutex;
    std::vector<std::thread::id> holders, releasers;
    bool heldWhileTaken = true;
  };
  Mutex m;
  Probe probe(m);
  m.Enter();
  m.SetProbe(&probe);
  m.Leave();
  EXPECT_TRUE(probe.releasers.empty());

  {
    MutexLock outer(m);
    MutexLock inner(m);
  }
  std::thread::id other;
  std::thread t([&] {
    other = std::this_thread::get_id();
    MutexLock lock(m);
  });
  t.join();
  m.Enter();
  m.SetProbe(nullptr);
  m.Leave(); // began under the probe, so it ends there
  m.Enter();
  m.Leave();
  const std::thread::id self = std::this_thread::get_id();
  const std::vector<std::thread::id> expected = {self, other, self};
  EXPECT_EQ(probe.holders, expected);
  EXPECT_EQ(probe.releasers, expected);
  EXPECT_TRUE(probe.heldWhileTaken);
}
} // namespace
