// The plug mutex: a re-entrant lock (a Windows critical section in the Windows builds)
// and its scope guard.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

class Mutex
{
public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Enter();
  void Leave();

private:
#if defined(_WIN32)
  CRITICAL_SECTION section_;
#else
  std::recursive_mutex mutex_;
#endif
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
