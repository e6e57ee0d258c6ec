#include "units/OutputUnits.h"

#include "core/Lanes.h"

#include <algorithm>
#include <cmath>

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

double OutputLimiter::ProcessSample(double x) const
{
  return LimiterCurve(*this)(x);
}

bool OutputLimiter::KneeSettled() const
{
  double stepped = smoothedThreshold;
  SmoothStep(stepped, smoothCoeff, smoothInput, threshold);
  return stepped == smoothedThreshold;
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
    const LimiterCurve curve(*this);
    left[i] = curve(left[i]);
    right[i] = curve(right[i]);
    ++i;
  }
  // The knee is settled: several samples of a channel at a time, without branches.
  const LimiterCurve curve(*this);
  ForEachLane(i, count, [&](auto lane, int j) {
    for (double* x : {left, right})
      StoreLike(x + j, curve(LoadLike(lane, x + j)));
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
