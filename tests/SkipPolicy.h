// A test that cannot run here (no display, no reference file, no locale) skips, and is
// counted as skipped. Where the test command has set the machine up, nothing may be
// missing: it exports QX_NOTHING_SKIPS, and what would have skipped fails instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

inline bool QxNothingMaySkip()
{
  const char* v = std::getenv("QX_NOTHING_SKIPS");
  return v && *v && *v != '0';
}

#define QX_SKIP_UNLESS_REQUIRED(why)                                                              \
  do                                                                                              \
  {                                                                                               \
    if (QxNothingMaySkip())                                                                       \
      FAIL() << (why) << " (the test command sets up everything this test needs)";                \
    GTEST_SKIP() << (why);                                                                        \
  } while (0)
