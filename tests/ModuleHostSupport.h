// What the Windows test hosts of both modules share: loading entry points, and comparing
// a host session's output with the native build's reference trace.
#pragma once

#include "tests/SkipPolicy.h"
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qxtest
{
template <class Proc>
Proc Entry(HMODULE module, const char* name)
{
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

inline std::wstring Wide(const char* s)
{
  const std::string narrow(s);
  return std::wstring(narrow.begin(), narrow.end());
}

// The trace must equal the native build's, sample by sample. The first floatSamples of
// the session ran 32-bit samples: there the libraries' last bits may round a float either
// way. Skips when the native tests have not written the reference (this run's native
// tests: the test command deletes older traces first).
inline void ExpectNativeOutput(const std::vector<double>& trace, const char* referencePath, size_t floatSamples)
{
  FILE* f = std::fopen(referencePath, "rb");
  if (!f)
    QX_SKIP_UNLESS_REQUIRED(std::string("no native reference at ") + referencePath + " (the native tests write it)");
  std::vector<double> reference(trace.size() + 1);
  const size_t n = std::fread(reference.data(), sizeof(double), reference.size(), f);
  std::fclose(f);
  ASSERT_EQ(n, trace.size());
  for (size_t i = 0; i < trace.size(); ++i)
  {
    const double tolerance = i < floatSamples ? 1e-9 + 1.2e-7 * std::fabs(reference[i]) : 1e-9;
    ASSERT_NEAR(trace[i], reference[i], tolerance) << "sample " << i;
  }
}
} // namespace qxtest
