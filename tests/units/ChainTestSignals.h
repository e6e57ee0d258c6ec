// Signals and block helpers for the tests of the chain units.
#pragma once

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "units/AudioUnit.h"

// A buffer of n frames holding the given left and right values in every frame.
inline void FillBlock(Halvaren::StereoBuffer& b, int n, double left, double right)
{
  b.Reserve(n);
  for (int i = 0; i < n; ++i)
  {
    b.left[i] = left;
    b.right[i] = right;
  }
}

// White noise in [-amplitude, amplitude] from the plug-in's generator.
inline void FillNoise(Halvaren::StereoBuffer& b, int n, double amplitude)
{
  b.Reserve(n);
  for (int i = 0; i < n; ++i)
  {
    b.left[i] = amplitude * (2.0 * Random::Next() / Random::kMax - 1.0);
    b.right[i] = amplitude * (2.0 * Random::Next() / Random::kMax - 1.0);
  }
}

inline bool AllFinite(const Halvaren::StereoBuffer& b, int n)
{
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(b.left[i]) || !std::isfinite(b.right[i]))
      return false;
  return true;
}

// Neither zero nor normal: the numbers that cost many times the normal time on x86.
inline bool IsSubnormal(double x)
{
  return std::fpclassify(x) == FP_SUBNORMAL;
}
