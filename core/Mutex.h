// The plug mutex: an ordinary re-entrant lock that orders the threads which are not the
// audio thread (the editor, host threads loading states or programs, file actions)
// among themselves. The audio thread never takes it: what it needs is handed over
// through atomics and wait-free queues (plugin/AudioHandOver.h), so a holder that is
// preempted or busy delays only other non-audio threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Told of every outermost hold of the mutex it watches, on the holding thread: Held ()
// just after the mutex was taken, Released () just before it is given back. Re-entries
// are not holds of their own. For tests, which judge who takes the mutex and for how long.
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
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Enter();
  // Takes the mutex when it is free (or already the caller's); never waits.
  bool TryEnter();
  void Leave();

  // The probe told of the holds that begin from now on (nullptr: none). A hold under way
  // reports its end to the probe that saw its start; a probe outlives the holds it sees.
  void SetProbe(MutexProbe* probe) { probe_.store(probe, std::memory_order_release); }
  // How many threads hold the mutex or wait for it, at this moment.
  uint32_t Contenders() const { return contenders_.load(std::memory_order_acquire); }

private:
  void Entered();

  std::recursive_mutex mutex_;
  std::atomic<uint32_t> contenders_{0};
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
