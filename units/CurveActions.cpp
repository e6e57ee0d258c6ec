// The one-shot edits of the curve editor's menu, applied to a waveshaper's current curve.
#include "core/Random.h"
#include "units/Distortion.h"

namespace Halvaren
{
namespace
{
// Forward then backward one-pole low-pass (coefficient 1/2) over the points; the two
// passes cancel each other's shift.
void Smooth(double* v, int n)
{
  if (n < 2)
    return;
  double a = v[0];
  for (int i = 0; i < n; ++i)
  {
    v[i] = ClampUnit((a + v[i]) / 2.0);
    a = v[i];
  }
  double b = v[n - 1];
  for (int i = n - 1; i >= 0; --i)
  {
    v[i] = ClampUnit((b + v[i]) / 2.0);
    b = v[i];
  }
}

// Fades the 16 points around the middle towards 0: the two middle points become 0, the
// next pair 1/8 of their value, up to 7/8 for the eighth pair.
void SmoothZeroCrossing(double* v, int n)
{
  if (n < 4)
    return;
  int hi = n / 2;
  int lo = hi - 1;
  const int count = hi < 8 ? hi : 8;
  for (int k = 0; k < count; ++k)
  {
    const double f = k / 8.0;
    if (lo < n)
      v[lo] = v[lo] * f;
    if (hi < n)
      v[hi] = v[hi] * f;
    if (lo > 0)
      --lo;
    ++hi;
  }
}

// Noise of at most 0.0777 per point, mirrored for negative points; it continues the
// sequence of the thread's generator.
void AddNoise(double* v, int n)
{
  for (int i = 0; i < n; ++i)
  {
    const double s = v[i] < 0.0 ? -1.0 : 1.0;
    const int m = Random::Next() % 32767;
    v[i] = ClampUnit(v[i] + ((m - 16383.5) / 16383.5) * s * 0.0777);
  }
}

// Holds the value of every (n/16)-th point: 16 flat steps.
void Quantize(double* v, int n)
{
  if (n < 16)
    return;
  const int step = n >> 4;
  int next = step;
  double c = v[0];
  for (int i = 0; i < n; ++i)
  {
    if (i == next)
    {
      c = v[i];
      next += step;
    }
    else
      v[i] = c;
  }
}
} // namespace

void Distortion::ApplyCurveAction(int32_t code)
{
  if (currentCurve == nullptr)
    return;
  DistortionCurve& curve = *currentCurve;
  double* v = curve.WritablePoints();
  const int n = curve.pointCount;
  switch (code)
  {
  case kCurveActionRestore:
    curve.SetSharedValues(GetFactoryTable(curveType));
    break;
  case kCurveActionNormalize:
    curve.Normalize();
    break;
  case kCurveActionSmooth:
    Smooth(v, n);
    break;
  case kCurveActionSmoothZeroCrossing:
    SmoothZeroCrossing(v, n);
    break;
  case kCurveActionAddNoise:
    AddNoise(v, n);
    break;
  case kCurveActionQuantize:
    Quantize(v, n);
    break;
  case kCurveActionResetLinear:
    curve.ResetLinear();
    break;
  default:
    break;
  }
}

void ApplyCurveActionToBoth(Distortion& preview, Distortion& audio, int32_t code)
{
  preview.ApplyCurveAction(code);
  if (code != kCurveActionAddNoise)
  {
    audio.ApplyCurveAction(code);
    return;
  }
  audio.CopyCurveFrom(preview);
}
} // namespace Halvaren
