// Working memory that the blocks of many plug-in instances share. A host's audio thread
// runs its tracks' instances one after the other; when each instance writes its block into
// buffers of its own, a mix of many instances touches more memory than a core's cache
// holds, and every block starts by fetching its buffers from far away. Instances that
// borrow their block's working memory here instead all write the same few kilobytes while
// one thread runs them in turn.
//
// The pool has a fixed number of slots of fixed size, in memory that exists from the
// module's load (zero pages until first written), so borrowing allocates nothing. A block
// claims a slot without waiting: it tries the slot its thread maps to first, then the
// others, and when every slot is busy (more threads at once than slots) or the slot is too
// small it works in its own buffers as before. A slot is released when the lease ends.
//
// Every host block claims and releases a slot: the lease's operations are defined here,
// inline, so that a block's claim, its moves and its release cost a few stores.
#pragma once

#include "core/AudioGate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

class ScratchPool
{
  struct Slot;

public:
  static constexpr int kSlots = 16;
  // Doubles a slot holds: room for a block of 512 frames of the plug-in's chain.
  static constexpr size_t kSlotDoubles = 32768;

  // n rounded up to what a Take of n takes (a multiple of 8 doubles, 64 bytes).
  static constexpr size_t Rounded(size_t n) { return (n + 7) / 8 * 8; }

  // One block's hold on a slot; empty when none was free.
  class Lease
  {
  public:
    Lease() = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease(Lease&& other) noexcept
        : slot_(std::exchange(other.slot_, nullptr)), used_(std::exchange(other.used_, 0)),
          foundTag_(std::exchange(other.foundTag_, 0)), foundCount_(std::exchange(other.foundCount_, 0))
    {
    }
    Lease& operator=(Lease&& other) noexcept
    {
      if (this != &other)
      {
        Release();
        slot_ = std::exchange(other.slot_, nullptr);
        used_ = std::exchange(other.used_, 0);
        foundTag_ = std::exchange(other.foundTag_, 0);
        foundCount_ = std::exchange(other.foundCount_, 0);
      }
      return *this;
    }
    ~Lease() { Release(); }

    explicit operator bool() const { return slot_ != nullptr; }

    // Doubles left to take.
    size_t Room() const { return slot_ ? kSlotDoubles - used_ : 0; }
    // The next n doubles of the slot, 64-byte aligned; nullptr when the lease is empty or
    // the slot has no room for them (nothing is taken then). Whatever the slot's last
    // holders left there stays in them.
    double* Take(size_t n)
    {
      const size_t rounded = Rounded(n);
      if (rounded < n || rounded > Room())
        return nullptr;
      double* p = Memory() + used_;
      used_ += rounded;
      return p;
    }

    // Where the next Take would start, counted from the slot's start in doubles.
    size_t Used() const { return used_; }

    // Gives back everything taken after Used() was `used`.
    void Rewind(size_t used)
    {
      if (used < used_)
        used_ = used;
    }

    // A note from holder to holder, for a holder that must know what an earlier one left
    // in memory it takes at the same place: what the slot's previous holder left with
    // Leave, or 0 and 0 when it left none. Every claim clears the slot's note, so a holder
    // that writes the memory without leaving one never passes on a stale note.
    uint64_t FoundTag() const { return foundTag_; }
    int32_t FoundCount() const { return foundCount_; }
    void Leave(uint64_t tag, int32_t count)
    {
      if (!slot_)
        return;
      slot_->keptTag = foundTag_ = tag;
      slot_->keptCount = foundCount_ = count;
    }

    void Release()
    {
      if (slot_)
        slot_->busy.store(false, std::memory_order_release);
      slot_ = nullptr;
      used_ = 0;
      foundTag_ = 0;
      foundCount_ = 0;
    }

  private:
    friend class ScratchPool;
    // The claim of slot: its note is taken, and the slot keeps none.
    explicit Lease(Slot* slot)
        : slot_(slot), foundTag_(std::exchange(slot->keptTag, 0)), foundCount_(std::exchange(slot->keptCount, 0))
    {
    }
    double* Memory() const;
    Slot* slot_ = nullptr;
    size_t used_ = 0;
    uint64_t foundTag_ = 0;
    int32_t foundCount_ = 0;
  };

  // A slot for the calling thread's block, or an empty lease. Never waits.
  static Lease Claim()
  {
    const int home = HomeSlot(CurrentThreadToken());
    for (int k = 0; k < kSlots; ++k)
    {
      Slot& s = slots_[(home + k) % kSlots];
      // Read before the exchange: a slot another core holds is skipped without taking its
      // cache line away from that core.
      if (!s.busy.load(std::memory_order_relaxed) && !s.busy.exchange(true, std::memory_order_acquire))
        return Lease(&s);
    }
    return Lease();
  }

private:
  // The slot a thread tries first. Thread tokens are addresses or ids spaced by large
  // powers of two; a multiplicative hash spreads them over the slots so that threads
  // running at once mostly keep to slots of their own.
  static int HomeSlot(uintptr_t token)
  {
    const uint64_t h = static_cast<uint64_t>(token) * 0x9E3779B97F4A7C15ull;
    return static_cast<int>((h >> 32) % static_cast<uint64_t>(kSlots));
  }

  struct alignas(64) Slot
  {
    std::atomic<bool> busy{false};
    uint64_t keptTag = 0;
    int32_t keptCount = 0;
    alignas(64) double memory[kSlotDoubles];
  };
  static Slot slots_[kSlots];
};

inline double* ScratchPool::Lease::Memory() const
{
  return slot_->memory;
}
