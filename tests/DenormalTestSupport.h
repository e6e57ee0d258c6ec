// Checks of a binding's audio entry: flush-to-zero and denormals-are-zero inside the call,
// and the caller's control register exactly as it was afterwards.
#pragma once

#include "core/DenormalScope.h"

#include <gtest/gtest.h>

#include <functional>

namespace qxtest
{
// Runs call once with the caller's flush modes off and once with them on; call returns
// whether the plug-in saw both modes on during its block.
inline void ExpectFlushedOnlyDuringTheCall(const char* what, const std::function<bool()>& call)
{
#if QX_HAVE_MXCSR
  const unsigned int original = _mm_getcsr();
  for (unsigned int caller : {original & ~DenormalScope::kFlushBits, original | DenormalScope::kFlushBits})
  {
    _mm_setcsr(caller);
    const bool flushedInside = call();
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(original);
    EXPECT_TRUE(flushedInside) << what;
    EXPECT_EQ(after, caller) << what;
  }
#else
  (void)what;
  (void)call;
  GTEST_SKIP() << "no SSE control register";
#endif
}
} // namespace qxtest
