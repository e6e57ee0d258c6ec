#include "core/ScratchPool.h"

#include "core/AudioGate.h"

#include <utility>

ScratchPool::Slot ScratchPool::slots_[ScratchPool::kSlots];

namespace
{
// The slot a thread tries first. Thread tokens are addresses or ids spaced by large powers
// of two; a multiplicative hash spreads them over the slots so that threads running at
// once mostly keep to slots of their own.
int HomeSlot(uintptr_t token, int slots)
{
  const uint64_t h = static_cast<uint64_t>(token) * 0x9E3779B97F4A7C15ull;
  return static_cast<int>((h >> 32) % static_cast<uint64_t>(slots));
}
} // namespace

ScratchPool::Lease::Lease(Slot* slot)
    : slot_(slot), foundTag_(std::exchange(slot->keptTag, 0)), foundCount_(std::exchange(slot->keptCount, 0))
{
}

ScratchPool::Lease::Lease(Lease&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), used_(std::exchange(other.used_, 0)),
      foundTag_(std::exchange(other.foundTag_, 0)), foundCount_(std::exchange(other.foundCount_, 0))
{
}

ScratchPool::Lease& ScratchPool::Lease::operator=(Lease&& other) noexcept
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

void ScratchPool::Lease::Rewind(size_t used)
{
  if (used < used_)
    used_ = used;
}

void ScratchPool::Lease::Leave(uint64_t tag, int32_t count)
{
  if (!slot_)
    return;
  slot_->keptTag = foundTag_ = tag;
  slot_->keptCount = foundCount_ = count;
}

void ScratchPool::Lease::Release()
{
  if (slot_)
    slot_->busy.store(false, std::memory_order_release);
  slot_ = nullptr;
  used_ = 0;
  foundTag_ = 0;
  foundCount_ = 0;
}

ScratchPool::Lease ScratchPool::Claim()
{
  const int home = HomeSlot(CurrentThreadToken(), kSlots);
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
