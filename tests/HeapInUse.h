// The bytes the process's heap holds in use, for tests that bound what an operation
// allocates: every malloc and every new counts, and, unlike the resident size, a block
// counts from its allocation to its release. Where the platform offers no such figure
// QX_HEAP_IN_USE is not defined.
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own allocator, which keeps its own count. Its interface
// header ships with clang, not with g++: the one function is declared here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define QX_HEAP_IN_USE 1
#elif defined(__GLIBC__)
#include <malloc.h>
#define QX_HEAP_IN_USE 1
#endif

#ifdef QX_HEAP_IN_USE
namespace qxtest
{
inline size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // Small blocks in the arenas, large ones mapped on their own.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}
} // namespace qxtest
#endif
