// The two units at the output end: a static soft-knee limiter with a smoothed threshold,
// and an envelope follower that measures the output level for the level displays.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include <type_traits>

#include "core/Lanes.h"
#include "units/AudioUnit.h"
#include "units/ChainMath.h"

namespace Halvaren
{
struct OutputLimiter
{
  double threshold = 0.705; // T, linear amplitude
  double smoothCoeff = kThresholdSmoothing.keep;
  double smoothInput = kThresholdSmoothing.input;
  double smoothedThreshold = 0.705; // S
  double kneeWidth = 0.5;           // W
  double ratio = 10.0;              // R
  double kneeLow = 0.0;             // S - W/2
  double kneeHigh = 0.0;            // S + W/2
  int32_t mode = 1;                 // 0 off, 1 limiter

  // One threshold smoothing step and the knee for it; once per frame, before the samples.
  void UpdateKnee();
  // The static curve: identity below the knee, a quadratic knee, slope 1/R above it. The
  // knee edges follow the smoothed threshold, the curve itself the threshold.
  double ProcessSample(double x) const;
  // Per frame one knee update, then both channels' samples; in place.
  void ProcessBlock(double* left, double* right, int count);
  // Whether the threshold smoother stands still, so the next knee update changes nothing
  // and the whole next block runs on one curve. A NaN threshold never settles.
  bool KneeSettled() const;
};

// The limiter's static curve for one knee, with what depends on the knee alone worked out
// once: for a run of samples through a knee that stays put. Each lane of a pair or quad
// computes what the double computes, and the double what ProcessSample computes (the
// division by the ratio stays a division: a product with its reciprocal rounds otherwise).
struct LimiterCurve
{
  explicit LimiterCurve(const OutputLimiter& k)
    : threshold(k.threshold), kneeLow(k.kneeLow), kneeHigh(k.kneeHigh), ratio(k.ratio),
      halfWidth(k.kneeWidth / 2.0), kneeSlope(1.0 / k.ratio - 1.0), twiceWidth(2.0 * k.kneeWidth)
  {
  }

  template <class V>
  QX_SAMPLE_INLINE V operator()(V x) const
  {
    if constexpr (std::is_same_v<V, double>)
    {
      const double m = std::fabs(x);
      const double s = x < 0.0 ? -1.0 : 1.0;
      if (m < kneeLow)
        return x;
      if (m < kneeHigh) // kneeHigh > kneeLow here, so the width is positive
      {
        const double e = m - threshold + halfWidth;
        return s * (kneeSlope * e * e / twiceWidth + m);
      }
      return s * ((m - threshold) / ratio + threshold);
    }
    else
    {
      const V m = Magnitude(x);
      const V below = Less(m, Constant(x, kneeLow));
      // All below the knee, as most samples are: they pass unchanged.
      if (LaneBits(below) == AllLanes(x))
        return x;
      // The knee's quotient in the lanes within the knee and the slope's in those above
      // it: one division for both, each lane's of the same operands as the double's.
      const V limit = Constant(x, threshold);
      const V inKnee = Less(m, Constant(x, kneeHigh));
      const V e = m - limit + Constant(x, halfWidth);
      const V quotient = Select(inKnee, Constant(x, kneeSlope) * e * e, m - limit) /
                         Select(inKnee, Constant(x, twiceWidth), Constant(x, ratio));
      return Select(below, x, SignOf(x) * (quotient + Select(inKnee, m, limit)));
    }
  }

  double threshold;
  double kneeLow;
  double kneeHigh;
  double ratio;
  double halfWidth;  // W / 2
  double kneeSlope;  // 1/R - 1
  double twiceWidth; // 2 W
};

class EnvFollower : public AudioProcessingUnit
{
public:
  EnvFollower();

  // A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  // Attack and release in seconds, with their coefficients for the current rate; times
  // that are not positive are ignored.
  void SetTimes(double attackSeconds, double releaseSeconds);
  // Reads the block and moves both envelopes; the block is not changed. A block longer
  // than the buffer is ignored. At the end the envelopes are published for other threads.
  void ProcessBlock(const StereoBuffer& in, int count);
  // An envelope as the last block left it, for the level displays on the editor's
  // thread: the envelopes themselves change under the audio thread sample by sample.
  double PublishedLevel(bool left) const
  {
    return (left ? publishedLeft_ : publishedRight_).load(std::memory_order_relaxed);
  }

  double attackTime = 0.3;
  double releaseTime = 0.3;
  double attackCoeff = 0.0;
  double releaseCoeff = 0.0;
  double envelopeLeft = 0.0;
  double envelopeRight = 0.0;

private:
  void UpdateCoefficients();

  static_assert(std::atomic<double>::is_always_lock_free, "the audio thread publishes without a lock");
  std::atomic<double> publishedLeft_{0.0};
  std::atomic<double> publishedRight_{0.0};
};
} // namespace Halvaren
