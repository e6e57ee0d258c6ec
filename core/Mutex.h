// The plug mutex: a re-entrant lock that serves the threads waiting for it in the order
// they came, and its scope guard. Threads that take it in a loop (an audio thread running
// blocks back to back, a host loading states) can never keep another thread out: each
// waiter gets its turn after at most one hold of every thread ahead of it.
#pragma once

#include <atomic>
#include <cstdint>

// Told of every outermost hold of the mutex it watches, on the holding thread: Held ()
// just after the mutex was taken, Released () just before it is given back. Re-entries
// are not holds of their own. For tests, which judge how long a thread keeps others out.
class MutexProbe
{
public:
  virtual void Held() = 0;
  virtual void Released() = 0;

protected:
  ~MutexProbe() = default;
};

class Mutex
{
public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Enter();
  void Leave();
  // For a thread in no hurry that takes the mutex now and then, briefly (the editor's
  // timer): it waits a moment for the mutex to be free with no thread waiting, and only
  // then draws a ticket as Enter does. A thread that draws a ticket and is then preempted
  // makes every thread behind it wait for the scheduler; one that takes a free mutex
  // seldom does.
  void EnterWhenFree();

  // The probe told of the holds that begin from now on (nullptr: none). A hold under way
  // reports its end to the probe that saw its start; a probe outlives the holds it sees.
  void SetProbe(MutexProbe* probe) { probe_.store(probe, std::memory_order_release); }
  // How many threads hold the mutex or wait for it, at this moment.
  uint32_t Contenders() const
  {
    return next_.load(std::memory_order_acquire) - serving_.load(std::memory_order_acquire);
  }

private:
  bool TryEnter(const void* self);
  void Entered(const void* self);

  // A ticket lock: each thread that comes draws the next ticket and waits until the
  // ticket served is its own; leaving serves the next one. A re-entry draws no ticket.
  std::atomic<uint32_t> next_{0};
  std::atomic<uint32_t> serving_{0};
  std::atomic<const void*> owner_{nullptr};
  // Written only by the thread that holds the mutex.
  uint32_t depth_ = 0;
  MutexProbe* heldProbe_ = nullptr;
  std::atomic<MutexProbe*> probe_{nullptr};
};

class MutexLock
{
public:
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { if (mutex_) mutex_->Enter(); }
  explicit MutexLock(Mutex& mutex) : MutexLock(&mutex) {}
  ~MutexLock() { Release(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Release()
  {
    if (mutex_)
    {
      mutex_->Leave();
      mutex_ = nullptr;
    }
  }

private:
  Mutex* mutex_;
};
