/*
 * Implements the growth and release of the block records and the unit base's bypass switch;
 * Reserve reallocates zeroed channels only when asked for more than the current size.
 */
#include "units/AudioUnit.h"

#include <algorithm>
#include <new>

namespace Halvaren
{
namespace
{
// Allocates n zeros; null when n is not positive.
double* Zeros(int n)
{
  if (n <= 0)
    return nullptr;
  double* p = new double[static_cast<size_t>(n)];
  std::fill(p, p + n, 0.0);
  return p;
}
} // namespace

void StereoBuffer::Reserve(int n)
{
  if (size >= n)
    return;
  // Growing drops the old contents rather than copying them, so a grown buffer always reads as
  // zeros.
  Free();
  left = Zeros(n);
  right = Zeros(n);
  capacity = n;
  size = n;
}

void StereoBuffer::Free()
{
  delete[] left;
  delete[] right;
  left = nullptr;
  right = nullptr;
  size = 0;
  capacity = 0;
}

void MonoBuffer::Reserve(int n)
{
  if (size >= n)
    return;
  Free();
  data = Zeros(n);
  capacity = n;
  size = n;
}

void MonoBuffer::Free()
{
  delete[] data;
  data = nullptr;
  size = 0;
  capacity = 0;
}

void AudioProcessingUnit::SetBypass(bool b)
{
  if (b == bypass)
    return;
  bypass = b;
  if (b)
  {
    rampStep = -0.002;
    // The ramp starts one step off its end value because AdvanceBypassRamp treats exactly 1 or 0
    // as settled and would never move from there.
    bypassRamp = 1.0 + rampStep;
  }
  else
  {
    rampStep = 0.002;
    bypassRamp = 0.0 + rampStep;
  }
}
} // namespace Halvaren
