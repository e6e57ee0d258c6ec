// Flush-to-zero and denormals-are-zero for the length of one audio call. Every binding's
// audio entry holds one, so the filters and units need no tricks of their own against
// denormal numbers (which cost many times the normal time on x86), and a decaying tail
// reaches exact zero instead of lingering among the denormals. The caller's mode comes
// back when the scope ends, whatever the call did in between.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QX_HAVE_MXCSR 1
#else
#define QX_HAVE_MXCSR 0
#endif

class DenormalScope
{
public:
  // MXCSR bit 15 (flush-to-zero) and bit 6 (denormals-are-zero).
  static constexpr unsigned int kFlushBits = 0x8040u;

#if QX_HAVE_MXCSR
  DenormalScope() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushBits); }
  ~DenormalScope() { _mm_setcsr(saved_); }
#else
  DenormalScope() noexcept = default;
#endif
  DenormalScope(const DenormalScope&) = delete;
  DenormalScope& operator=(const DenormalScope&) = delete;

  // Whether both modes are on for the calling thread (never, without SSE).
  static bool Active() noexcept
  {
#if QX_HAVE_MXCSR
    return (_mm_getcsr() & kFlushBits) == kFlushBits;
#else
    return false;
#endif
  }

private:
#if QX_HAVE_MXCSR
  unsigned int saved_;
#endif
};
