// The shared working memory: claims never wait and never hand one slot to two holders,
// memory comes aligned and within the slot, and the note a holder leaves reaches only the
// next holder of the same slot.
#include "core/ScratchPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace
{
TEST(ScratchPool, EverySlotGoesToOneHolderAndAFullPoolLendsNothing)
{
  std::vector<ScratchPool::Lease> held;
  std::set<double*> starts;
  for (int i = 0; i < ScratchPool::kSlots; ++i)
  {
    held.push_back(ScratchPool::Claim());
    ASSERT_TRUE(held.back()) << i;
    starts.insert(held.back().Take(1));
  }
  EXPECT_EQ(starts.size(), size_t(ScratchPool::kSlots));
  EXPECT_FALSE(ScratchPool::Claim());

  // A released slot is the next claim's.
  held[5].Release();
  ScratchPool::Lease again = ScratchPool::Claim();
  ASSERT_TRUE(again);
  EXPECT_FALSE(ScratchPool::Claim());
}

TEST(ScratchPool, TakesAreAlignedAndStayInsideTheSlot)
{
  ScratchPool::Lease lease = ScratchPool::Claim();
  ASSERT_TRUE(lease);
  double* a = lease.Take(3);
  double* b = lease.Take(17);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
  EXPECT_GE(b, a + 3);
  EXPECT_EQ(lease.Used(), size_t(8 + 24));

  // What does not fit is refused and takes nothing; the rest of the slot still can be taken.
  const size_t room = lease.Room();
  EXPECT_EQ(lease.Take(room + 1), nullptr);
  EXPECT_EQ(lease.Take(SIZE_MAX), nullptr);
  EXPECT_EQ(lease.Room(), room);
  double* rest = lease.Take(room);
  ASSERT_NE(rest, nullptr);
  rest[room - 1] = 1.0; // the slot's last double is the holder's to write
  EXPECT_EQ(lease.Room(), 0u);

  // Rewinding gives back what was taken after the mark, and the same memory comes again.
  lease.Rewind(8);
  EXPECT_EQ(lease.Take(17), b);

  ScratchPool::Lease empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Take(1), nullptr);
  EXPECT_EQ(empty.Room(), 0u);
}

TEST(ScratchPool, ANoteReachesOnlyTheNextHolder)
{
  // Every slot in hand, so each claim below gets the one slot released before it.
  std::vector<ScratchPool::Lease> held;
  for (int i = 0; i < ScratchPool::kSlots; ++i)
    held.push_back(ScratchPool::Claim());
  ScratchPool::Lease lease = std::move(held.back());
  held.pop_back();
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease.FoundTag(), 0u);
  lease.Leave(42, 64);
  EXPECT_EQ(lease.FoundTag(), 42u); // the holder reads its own note too
  lease.Release();

  ScratchPool::Lease next = ScratchPool::Claim();
  ASSERT_TRUE(next);
  EXPECT_EQ(next.FoundTag(), 42u);
  EXPECT_EQ(next.FoundCount(), 64);
  next.Release(); // wrote the memory, perhaps, and left no note

  ScratchPool::Lease third = ScratchPool::Claim();
  ASSERT_TRUE(third);
  EXPECT_EQ(third.FoundTag(), 0u);
  EXPECT_EQ(third.FoundCount(), 0);
}

TEST(ScratchPool, ThreadsAtOnceNeverShareASlot)
{
  // All but two slots held here, so that six threads compete for two. Each thread marks
  // its slot's memory with its own number while it holds it and checks that nobody else
  // wrote it meanwhile.
  std::vector<ScratchPool::Lease> held;
  for (int i = 0; i < ScratchPool::kSlots - 2; ++i)
    held.push_back(ScratchPool::Claim());
  constexpr int kThreads = 6;
  constexpr int kDoubles = 256;
  std::atomic<int> clashes{0};
  std::atomic<int> lent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &clashes, &lent] {
      for (int round = 0; round < 20000; ++round)
      {
        ScratchPool::Lease lease = ScratchPool::Claim();
        if (!lease)
          continue;
        ++lent;
        double* p = lease.Take(kDoubles);
        for (int i = 0; i < kDoubles; ++i)
          p[i] = t;
        for (int i = 0; i < kDoubles; ++i)
          if (p[i] != t)
            ++clashes;
      }
    });
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_GT(lent.load(), 0);
}
} // namespace
