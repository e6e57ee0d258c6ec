#include "units/OutputUnits.h"

#include "core/Lanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Halvaren
{
void OutputLimiter::UpdateKnee()
{
  SmoothStep(smoothedThreshold, smoothCoeff, smoothInput, threshold);
  if (mode == 1)
  {
    ratio = 1000.0;
    kneeWidth = std::min(smoothedThreshold, 0.02);
    kneeLow = smoothedThreshold - kneeWidth / 2.0;
    kneeHigh = smoothedThreshold + kneeWidth / 2.0;
  }
}

namespace
{
// The static curve of a limiter record (ProcessSample), inlined into the block loop.
QX_SAMPLE_INLINE double LimitSample(const OutputLimiter& k, double x)
{
  const double threshold = k.threshold;
  const double kneeWidth = k.kneeWidth;
  const double ratio = k.ratio;
  const double kneeLow = k.kneeLow;
  const double kneeHigh = k.kneeHigh;
  const double m = std::fabs(x);
  const double s = x < 0.0 ? -1.0 : 1.0;
  if (m < kneeLow)
    return x;
  if (m < kneeHigh) // kneeHigh > kneeLow here, so the width is positive
  {
    const double e = m - threshold + kneeWidth / 2.0;
    return s * ((1.0 / ratio - 1.0) * e * e / (2.0 * kneeWidth) + m);
  }
  return s * ((m - threshold) / ratio + threshold);
}
} // namespace

double OutputLimiter::ProcessSample(double x) const
{
  return LimitSample(*this, x);
}

void OutputLimiter::ProcessBlock(double* left, double* right, int count)
{
  int i = 0;
  while (i < count)
  {
    const double before = smoothedThreshold;
    UpdateKnee();
    // A threshold that no longer moves leaves the knee as it is for the rest of the block,
    // this frame included.
    if (smoothedThreshold == before)
      break;
    left[i] = LimitSample(*this, left[i]);
    right[i] = LimitSample(*this, right[i]);
    ++i;
  }
  // The knee is settled: several samples of a channel at a time, without branches.
  const OutputLimiter settled = *this; // a copy the samples cannot alias
  ForEachLane(i, count, [&](auto lane, int j) {
    for (double* x : {left, right})
    {
      if constexpr (std::is_same_v<decltype(lane), double>)
      {
        x[j] = LimitSample(settled, x[j]);
      }
      else
      {
        const auto v = LoadLike(lane, x + j);
        const auto m = Magnitude(v);
        const auto below = Less(m, Constant(lane, settled.kneeLow));
        // All below the knee, as most samples are: they pass unchanged.
        if (LaneBits(below) == AllLanes(lane))
          continue;
        const auto limit = Constant(lane, settled.threshold);
        const auto s = SignOf(v);
        const auto e = m - limit + Constant(lane, settled.kneeWidth / 2.0);
        const auto knee = s * (Constant(lane, 1.0 / settled.ratio - 1.0) * e * e / Constant(lane, 2.0 * settled.kneeWidth) + m);
        const auto above = s * ((m - limit) / Constant(lane, settled.ratio) + limit);
        StoreLike(x + j, Select(below, v, Select(Less(m, Constant(lane, settled.kneeHigh)), knee, above)));
      }
    }
  });
}

namespace
{
// Below this an envelope is silence. Letting it decay on would reach denormal numbers
// after a few seconds of silence, which cost many times the normal time on x86.
constexpr double kEnvelopeFloor = 1e-20;

void Follow(double& envelope, double x, double attack, double release)
{
  const double e = std::min(1.0, std::fabs(x));
  const double c = e > envelope ? attack : release;
  envelope = (1.0 - c) * e + c * envelope;
  if (envelope < kEnvelopeFloor)
    envelope = 0.0;
}
} // namespace

EnvFollower::EnvFollower()
{
  UpdateCoefficients();
}

void EnvFollower::SetSampleRate(double fs)
{
  if (!(fs > 0.0) || !std::isfinite(fs))
    return;
  sampleRate = fs;
  UpdateCoefficients();
}

void EnvFollower::SetTimes(double attackSeconds, double releaseSeconds)
{
  // A time that is not positive would make a coefficient of 1 or more: an envelope that
  // never moves or grows without bound.
  if (!(attackSeconds > 0.0) || !(releaseSeconds > 0.0))
    return;
  attackTime = attackSeconds;
  releaseTime = releaseSeconds;
  UpdateCoefficients();
}

void EnvFollower::UpdateCoefficients()
{
  attackCoeff = std::exp(-1.0 / (sampleRate * attackTime));
  releaseCoeff = std::exp(-1.0 / (sampleRate * releaseTime));
}

void EnvFollower::ProcessBlock(const StereoBuffer& in, int count)
{
  if (count > in.size)
    return;
  for (int i = 0; i < count; ++i)
  {
    Follow(envelopeLeft, in.left[i], attackCoeff, releaseCoeff);
    Follow(envelopeRight, in.right[i], attackCoeff, releaseCoeff);
    AdvanceBypassRamp();
    AdvanceBypassRamp();
  }
  publishedLeft_.store(envelopeLeft, std::memory_order_relaxed);
  publishedRight_.store(envelopeRight, std::memory_order_relaxed);
}
} // namespace Halvaren
