// The oscilloscope's ring: its order across every wrap of the write index, the gaps that
// mark a break, and its size limits.
#include "plugin/ScopeRing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Halvaren;

namespace
{
ScopeEntry Entry(double value)
{
  ScopeEntry e;
  e.inputLeft = value;
  e.outputRight = -value;
  return e;
}

TEST(ScopeRing, KeepsItsEntriesInOrderAcrossEveryWrap)
{
  ScopeRing ring;
  ring.Rebuild(520);
  // Far past the 16-bit range: the index wraps at the ring's size and never jumps.
  const int writes = 70001;
  for (int k = 0; k < writes; ++k)
  {
    ring.Write(Entry(double(k)));
    ASSERT_LT(ring.WriteIndex(), 520);
  }
  std::vector<ScopeEntry> copy(ScopeRing::kCapacity);
  ASSERT_EQ(ring.Snapshot(copy.data()), 520);
  for (int i = 0; i < 520; ++i)
  {
    EXPECT_EQ(copy[size_t(i)].inputLeft, double(writes - 520 + i)) << i;
    EXPECT_EQ(copy[size_t(i)].outputRight, -double(writes - 520 + i)) << i;
  }

  // Gaps as a break: the write index moves on by their number.
  const uint16_t before = ring.WriteIndex();
  ring.WriteGaps(20);
  EXPECT_EQ(ring.WriteIndex(), (before + 20) % 520);
  ring.Snapshot(copy.data());
  for (int i = 500; i < 520; ++i)
    EXPECT_TRUE(copy[size_t(i)].gap && copy[size_t(i)].inputLeft == 0.0) << i;
  EXPECT_FALSE(copy[499].gap);

  // Clearing to gaps keeps the index.
  ring.FillGaps();
  EXPECT_EQ(ring.WriteIndex(), (before + 20) % 520);
  ring.Snapshot(copy.data());
  for (int i = 0; i < 520; ++i)
    EXPECT_TRUE(copy[size_t(i)].gap && copy[size_t(i)].outputRight == 0.0) << i;
}

TEST(ScopeRing, HoldsItsSizeToTheCapacityAndAnEmptyRingTakesNothing)
{
  ScopeRing ring;
  ring.Write(Entry(1.0));
  EXPECT_EQ(ring.Size(), 0);
  EXPECT_EQ(ring.WriteIndex(), 0);
  std::vector<ScopeEntry> copy(ScopeRing::kCapacity);
  EXPECT_EQ(ring.Snapshot(copy.data()), 0);

  ring.Rebuild(60000);
  EXPECT_EQ(ring.Size(), ScopeRing::kCapacity);
  ring.Write(Entry(0.5));
  EXPECT_EQ(ring.Get(0).inputLeft, 0.5);
  ring.Rebuild(520);
  EXPECT_EQ(ring.WriteIndex(), 0);
  EXPECT_EQ(ring.Get(0).inputLeft, 0.0);
  EXPECT_EQ(ring.Get(-1).inputLeft, 0.0);
  EXPECT_EQ(ring.Get(ScopeRing::kCapacity).inputLeft, 0.0);
}
} // namespace
