// The plug mutex: re-entrant, exclusive, and fair. Waiters are served in the order they
// came, a holder may re-enter while others wait, and threads taking it in a loop cannot
// keep a waiting thread out.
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

TEST(Mutex, ServesWaitersInTheOrderTheyCame)
{
  Mutex m;
  std::vector<int> order;
  std::vector<std::thread> threads;
  m.Enter();
  for (int t = 0; t < 5; ++t)
  {
    threads.emplace_back([&m, &order, t] {
      MutexLock lock(m);
      order.push_back(t);
    });
    // The next one comes only once this one waits.
    AwaitContenders(m, uint32_t(t + 2));
  }
  m.Leave();
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A holder that enters again while another thread waits gets in at once (it draws no
// ticket behind the waiter), and the waiter gets in only after the outermost leave.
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

// A thread in no hurry takes a free mutex at once, re-enters it as a holder does, and
// when another thread holds it, gets it after that thread left, ahead of none that
// waited before it.
TEST(Mutex, EnteringWhenFree)
{
  Mutex m;
  m.EnterWhenFree();
  m.EnterWhenFree();
  EXPECT_EQ(m.Contenders(), 1u);
  m.Leave();
  m.Leave();
  EXPECT_EQ(m.Contenders(), 0u);

  std::vector<int> order;
  m.Enter();
  std::thread first([&] {
    MutexLock lock(m);
    order.push_back(1);
  });
  AwaitContenders(m, 2);
  std::thread patient([&] {
    m.EnterWhenFree();
    order.push_back(2);
    m.Leave();
  });
  // It finds no free moment and draws its ticket behind the first waiter.
  AwaitContenders(m, 3);
  m.Leave();
  first.join();
  patient.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(m.Contenders(), 0u);
}

// Two threads take and give back the mutex in a tight loop while a third comes for it
// again and again. Each time the third waits, the loopers get in only as often as their
// tickets were ahead of its own: a few times, never thousands. The loopers stop after a
// fixed number of turns at most, so the test ends whatever the lock does.
TEST(Mutex, ThreadsTakingItInALoopCannotStarveAnother)
{
  Mutex m;
  constexpr int kTurns = 300;
  constexpr long kLooperCap = 3'000'000;
  constexpr long kFewOvertakes = 16;
  std::atomic<bool> waiting{false};
  std::atomic<bool> done{false};
  std::atomic<long> overtakes{0};
  auto looper = [&] {
    for (long i = 0; i < kLooperCap && !done.load(std::memory_order_relaxed); ++i)
    {
      MutexLock lock(m);
      if (waiting.load(std::memory_order_relaxed))
        overtakes.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread a(looper), b(looper);
  std::vector<long> perTurn;
  for (int turn = 0; turn < kTurns; ++turn)
  {
    overtakes.store(0);
    waiting.store(true);
    m.Enter();
    waiting.store(false);
    perTurn.push_back(overtakes.load());
    m.Leave();
  }
  done.store(true);
  a.join();
  b.join();
  // Between setting the flag and drawing its ticket the third thread may be preempted (a
  // few instructions): a turn or two may count the loopers' free run then.
  const long many = std::count_if(perTurn.begin(), perTurn.end(), [](long n) { return n > kFewOvertakes; });
  EXPECT_LE(many, kTurns / 20) << "the longest wait let " << *std::max_element(perTurn.begin(), perTurn.end())
                               << " holds in";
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
