/*
 * Implements the scope ring. Rebuild clears the slots and sets the size, Write and WriteGaps put
 * entries at the write index and wrap, FillGaps turns entries into breaks, and Get and Snapshot
 * read them back. Each slot field is a separate relaxed atomic. The write index is stored with
 * release after its slot, so a reader that acquires the index sees that slot.
 */
#include "plugin/ScopeRing.h"

namespace Halvaren
{
void ScopeRing::Store(Slot& slot, const ScopeEntry& entry)
{
  slot.values[0].store(entry.inputLeft, std::memory_order_relaxed);
  slot.values[1].store(entry.inputRight, std::memory_order_relaxed);
  slot.values[2].store(entry.outputLeft, std::memory_order_relaxed);
  slot.values[3].store(entry.outputRight, std::memory_order_relaxed);
  slot.gap.store(entry.gap, std::memory_order_relaxed);
}

void ScopeRing::Rebuild(uint16_t count)
{
  // A count above the capacity is held to it, so Rebuild(2000) gives a ring of 1024 entries.
  const uint16_t n = count < kCapacity ? count : kCapacity;
  // All 1024 slots are cleared, not only the first n, so a later, larger Rebuild finds no stale
  // entries.
  for (Slot& slot : slots_)
    Store(slot, ScopeEntry{});
  writeIndex_.store(0, std::memory_order_relaxed);
  // The size is stored last, with release, after the cleared slots and the reset index.
  size_.store(n, std::memory_order_release);
}

void ScopeRing::Write(const ScopeEntry& entry)
{
  const uint16_t n = size_.load(std::memory_order_relaxed);
  if (n == 0)
    return;
  // The index is only ever below the size, so the slot and the order of the entries
  // stay continuous at every wrap.
  uint16_t index = writeIndex_.load(std::memory_order_relaxed);
  if (index >= n)
    index = 0;
  Store(slots_[index], entry);
  // The index wraps past the last slot: with n = 4 and index 3, the next index is 0.
  writeIndex_.store(static_cast<uint16_t>(index + 1 < n ? index + 1 : 0), std::memory_order_release);
}

void ScopeRing::WriteGaps(int count)
{
  ScopeEntry gap;
  gap.gap = true;
  for (int i = 0; i < count; ++i)
    Write(gap);
}

void ScopeRing::FillGaps()
{
  ScopeEntry gap;
  gap.gap = true;
  const uint16_t n = size_.load(std::memory_order_relaxed);
  // Only the first n slots are marked; slots beyond the size keep what they hold.
  for (uint16_t i = 0; i < n; ++i)
    Store(slots_[i], gap);
}

ScopeEntry ScopeRing::Get(int index) const
{
  ScopeEntry e;
  // An index outside the capacity gives a default entry: zeros, not a gap.
  if (index < 0 || index >= int(kCapacity))
    return e;
  const Slot& slot = slots_[size_t(index)];
  e.inputLeft = slot.values[0].load(std::memory_order_relaxed);
  e.inputRight = slot.values[1].load(std::memory_order_relaxed);
  e.outputLeft = slot.values[2].load(std::memory_order_relaxed);
  e.outputRight = slot.values[3].load(std::memory_order_relaxed);
  e.gap = slot.gap.load(std::memory_order_relaxed);
  return e;
}

int ScopeRing::Snapshot(ScopeEntry* out) const
{
  const uint16_t n = Size();
  uint16_t start = WriteIndex();
  // The slot at the write index is written next, so it holds the oldest entry. With n = 4 and
  // start 1, the copy reads slots 1, 2, 3, 0.
  if (start >= n)
    start = 0;
  for (uint16_t i = 0; i < n; ++i)
  {
    const uint16_t k = static_cast<uint16_t>(start + i < n ? start + i : start + i - n);
    out[i] = Get(k);
  }
  return n;
}
} // namespace Halvaren
