#include "core/Mutex.h"

#include <chrono>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace
{
#if defined(_WIN32)
// Where waiters sleep in the Windows builds, whose C++ library can miss a wake-up in
// std::atomic::wait: a few slots shared by address, each a lock and a condition that all
// its sleepers re-check on every wake-up.
struct SleepSlot
{
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
  std::atomic<uint32_t> sleepers{0};
};
SleepSlot gSleepSlots[16];

SleepSlot& SlotOf(const void* address)
{
  return gSleepSlots[(reinterpret_cast<uintptr_t>(address) >> 4) % 16];
}

void SleepWhile(const std::atomic<uint32_t>& value, uint32_t old)
{
  SleepSlot& slot = SlotOf(&value);
  slot.sleepers.fetch_add(1, std::memory_order_seq_cst);
  AcquireSRWLockExclusive(&slot.lock);
  while (value.load(std::memory_order_seq_cst) == old)
    SleepConditionVariableSRW(&slot.woken, &slot.lock, INFINITE, 0);
  ReleaseSRWLockExclusive(&slot.lock);
  slot.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

// After a change of the value: a sleeper counted itself before it last read the value,
// so either it read the new value or it is counted here.
void WakeAll(const std::atomic<uint32_t>& value)
{
  SleepSlot& slot = SlotOf(&value);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (slot.sleepers.load(std::memory_order_seq_cst) == 0)
    return;
  // A sleeper between its last read and its sleep holds the lock: it is asleep once the
  // lock is free, and the wake-up finds it.
  AcquireSRWLockExclusive(&slot.lock);
  ReleaseSRWLockExclusive(&slot.lock);
  WakeAllConditionVariable(&slot.woken);
}
#else
void SleepWhile(const std::atomic<uint32_t>& value, uint32_t old)
{
  value.wait(old, std::memory_order_acquire);
}

void WakeAll(std::atomic<uint32_t>& value)
{
  value.notify_all();
}
#endif

// How long a waiter spins before it sleeps: about as long as a short hold lasts (an
// audio block, the editor's copy of what it shows), so that a hand-over between threads
// that each hold the mutex briefly costs no wake-up.
constexpr std::chrono::microseconds kSpinTime{50};

inline void CpuRelax()
{
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Names the calling thread: the address of a variable each thread has its own copy of.
const void* ThisThread()
{
  thread_local const char tag = 0;
  return &tag;
}
} // namespace

void Mutex::Enter()
{
  const void* self = ThisThread();
  // Only this thread ever stores its own name here, and it clears it before it leaves:
  // whatever older value another thread sees, it is never this thread's name.
  if (owner_.load(std::memory_order_relaxed) == self)
  {
    ++depth_;
    return;
  }
  const uint32_t ticket = next_.fetch_add(1, std::memory_order_relaxed);
  uint32_t served = serving_.load(std::memory_order_acquire);
  if (served != ticket)
  {
    const auto spinEnd = std::chrono::steady_clock::now() + kSpinTime;
    for (uint32_t spins = 1; served != ticket; ++spins)
    {
      CpuRelax();
      served = serving_.load(std::memory_order_acquire);
      if (spins % 64 == 0 && std::chrono::steady_clock::now() >= spinEnd)
        break;
    }
  }
  // Then it sleeps until the ticket served changes, as often as it takes.
  for (; served != ticket; served = serving_.load(std::memory_order_acquire))
    SleepWhile(serving_, served);
  Entered(self);
}

void Mutex::EnterWhenFree()
{
  const void* self = ThisThread();
  if (owner_.load(std::memory_order_relaxed) == self)
  {
    ++depth_;
    return;
  }
  const auto spinEnd = std::chrono::steady_clock::now() + kSpinTime;
  for (uint32_t spins = 1;; ++spins)
  {
    if (TryEnter(self))
      return;
    CpuRelax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() >= spinEnd)
      break;
  }
  Enter();
}

// Draws the ticket only when it is the one served: nobody holds the mutex or waits.
bool Mutex::TryEnter(const void* self)
{
  // The ticket served can only move on while a ticket beyond it is out; so when the
  // next ticket is still the one served, read before, that ticket is free.
  uint32_t free = serving_.load(std::memory_order_acquire);
  if (!next_.compare_exchange_strong(free, free + 1, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  Entered(self);
  return true;
}

void Mutex::Entered(const void* self)
{
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
  if (MutexProbe* probe = probe_.load(std::memory_order_acquire))
  {
    heldProbe_ = probe;
    probe->Held();
  }
}

void Mutex::Leave()
{
  if (depth_ > 1)
  {
    --depth_;
    return;
  }
  if (MutexProbe* probe = heldProbe_)
  {
    heldProbe_ = nullptr;
    probe->Released();
  }
  depth_ = 0;
  owner_.store(nullptr, std::memory_order_relaxed);
  // Only the holder changes the ticket served, so a plain store serves the next one.
  serving_.store(serving_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  WakeAll(serving_);
}
