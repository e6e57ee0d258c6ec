#include "core/Mutex.h"

namespace
{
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
  // The wait spins a little, then sleeps until the ticket served changes.
  for (uint32_t served = serving_.load(std::memory_order_acquire); served != ticket;
       served = serving_.load(std::memory_order_acquire))
    serving_.wait(served, std::memory_order_acquire);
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
  serving_.notify_all();
}
