#include "units/Phaser.h"

#include <cmath>
#include <numbers>

#include "units/ChainMath.h"

namespace Halvaren
{
namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMinDelayHz = 440.0;
constexpr double kMaxDelayHz = 1600.0;
// Added to each channel's all-pass input. After silence the stage states and the
// feedback memory then settle at about 1e-17 instead of decaying into denormal numbers,
// which cost many times the normal time on x86; far below anything audible.
constexpr double kDenormalGuard = 1e-20;
} // namespace

Phaser::Phaser()
{
  SetSampleRate(sampleRate);
}

void Phaser::SetSampleRate(double fs)
{
  if (!(fs > 0.0) || !std::isfinite(fs))
    return;
  sampleRate = fs;
  minDelay = kMinDelayHz / (fs / 2.0);
  maxDelay = kMaxDelayHz / (fs / 2.0);
  SetRate(rate);
}

void Phaser::SetRate(double v)
{
  rate = v;
  lfoIncrement = v / sampleRate * kTwoPi * kMaxRateHz;
}

void Phaser::SetFeedback(double v)
{
  feedback = v * feedbackScale;
}

double Phaser::RunChannel(Stage* chain, double x, double a)
{
  for (int s = 0; s < kStages; ++s)
  {
    Stage& st = chain[s];
    st.a = a;
    const double y = st.z - a * x;
    st.z = a * y + x;
    x = y;
  }
  return x;
}

void Phaser::ProcessSample(const double in[2], double out[2])
{
  const double l = std::sin(lfoPhase);
  lfoPhase += lfoIncrement;
  if (lfoPhase >= kTwoPi)
    lfoPhase -= kTwoPi;

  const double d = minDelay + (maxDelay - minDelay) * (l + 1.0) / 2.0;
  const double a = (1.0 - d) / (1.0 + d);

  const double inLeft = in[0];
  const double inRight = in[1];
  lastLeft = RunChannel(stages[0], inLeft + feedback * lastLeft + kDenormalGuard, a);
  lastRight = RunChannel(stages[1], inRight + feedback * lastRight + kDenormalGuard, a);

  const double wet = SmoothStep(smoothedDepth, depthCoeff, depthInput, depth) * bypassRamp;
  out[0] = inLeft + wet * lastLeft;
  out[1] = inRight + wet * lastRight;
  AdvanceBypassRamp();
}

void Phaser::ProcessBlock(StereoBuffer& io, int count)
{
  if (!IsRunning() || count > io.size)
    return;
  for (int i = 0; i < count; ++i)
  {
    double frame[2] = {io.left[i], io.right[i]};
    ProcessSample(frame, frame);
    io.left[i] = frame[0];
    io.right[i] = frame[1];
  }
}
} // namespace Halvaren
