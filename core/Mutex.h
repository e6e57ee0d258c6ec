// The plug mutex: a re-entrant lock and its scope guard. In the Windows builds it is a
// critical section, kept in opaque storage so that no header pulls in the system headers.
#pragma once

#include <cstddef>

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
  // Large and aligned enough for a CRITICAL_SECTION (40 bytes on x64, 24 on x86) and for
  // std::recursive_mutex on Linux (40 bytes); Mutex.cpp checks both at compile time.
  alignas(8) unsigned char storage_[64];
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
