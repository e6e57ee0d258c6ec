// The oscilloscope's ring of input and output samples. The audio block writes it while
// the scope tab shows; the editor copies it at each draw. Every slot value is a relaxed
// atomic and the write index is published after the slot, so a copy taken while the
// audio block writes is well defined: it may mix old and new entries, never torn values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace Halvaren
{
// The audio block writes the ring, so its atomics must never fall back to a lock.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<uint16_t>::is_always_lock_free);

struct ScopeEntry
{
  double inputLeft = 0.0;
  double inputRight = 0.0;
  double outputLeft = 0.0;
  double outputRight = 0.0;
  double reserved[5] = {};
  bool gap = false; // a break in the trace
};

class ScopeRing
{
public:
  // The most entries a ring holds; Rebuild takes no more.
  static constexpr uint16_t kCapacity = 1024;

  ScopeRing() = default;
  ScopeRing(const ScopeRing&) = delete;
  ScopeRing& operator=(const ScopeRing&) = delete;

  // count zero entries (held to the capacity), the write index at 0. Not while the
  // audio block runs.
  void Rebuild(uint16_t count);
  // Puts the entry at the write index and advances it, wrapping at the ring's size.
  void Write(const ScopeEntry& entry);
  // count gap entries written as by Write: a visible break in the trace.
  void WriteGaps(int count);
  // Every entry becomes a gap entry; the write index stays. Run from the editor while
  // the audio block may be writing: an entry it writes meanwhile may be lost or kept.
  void FillGaps();

  uint16_t Size() const { return size_.load(std::memory_order_acquire); }
  uint16_t WriteIndex() const { return writeIndex_.load(std::memory_order_acquire); }
  ScopeEntry Get(int index) const;
  // Copies the ring into out (room for kCapacity entries), oldest entry first and the
  // newest last; returns the number of entries copied.
  int Snapshot(ScopeEntry* out) const;

private:
  struct Slot
  {
    std::atomic<double> values[4] = {};
    std::atomic<bool> gap{false};
  };
  void Store(Slot& slot, const ScopeEntry& entry);

  std::atomic<uint16_t> size_{0};
  std::array<Slot, kCapacity> slots_;
  std::atomic<uint16_t> writeIndex_{0};
};
} // namespace Halvaren
