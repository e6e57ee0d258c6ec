/*
 * Returns a number for the calling thread: the Windows thread id, or elsewhere the bits of the
 * pthread handle.
 */
#include "core/AudioGate.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

uintptr_t CurrentThreadToken()
{
#if defined(_WIN32)
  // Thread ids are never 0 on Windows.
  return static_cast<uintptr_t>(GetCurrentThreadId());
#else
  return reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(pthread_self()));
#endif
}
