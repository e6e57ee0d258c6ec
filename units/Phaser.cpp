#include "units/Phaser.h"

#include <cmath>
#include <numbers>

#include "units/ChainMath.h"
#include "units/Sine.h"

namespace Halvaren
{
namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kTurnsPerRadian = 1.0 / kTwoPi;
constexpr double kMinDelayHz = 440.0;
constexpr double kMaxDelayHz = 1600.0;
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

double Phaser::NextCoefficient()
{
  const double l = SinTurns(lfoPhase * kTurnsPerRadian);
  lfoPhase += lfoIncrement;
  if (lfoPhase >= kTwoPi)
    lfoPhase -= kTwoPi;
  const double d = minDelay + (maxDelay - minDelay) * (l + 1.0) / 2.0;
  return (1.0 - d) / (1.0 + d);
}

void Phaser::ProcessSample(const double in[2], double out[2])
{
  const double a = NextCoefficient();
  double frame[2] = {in[0], in[1]};
  RunFrames(&a, frame, frame + 1, 1);
  out[0] = frame[0];
  out[1] = frame[1];
}

void Phaser::ProcessBlock(StereoBuffer& io, int count)
{
  if (!IsRunning() || count > io.size)
    return;
  // The LFO's coefficients for a stretch of frames first (independent of the audio, so
  // they do not wait on one another), then the frames.
  constexpr int kStretch = 64;
  double coefficients[kStretch];
  for (int start = 0; start < count; start += kStretch)
  {
    const int n = count - start < kStretch ? count - start : kStretch;
    for (int k = 0; k < n; ++k)
      coefficients[k] = NextCoefficient();
    RunFrames(coefficients, io.left + start, io.right + start, n);
  }
}

void Phaser::RunFrames(const double* coefficients, double* left, double* right, int n)
{
  // Left and right side by side: two lanes of one vector, each lane computing exactly
  // what the channel's own arithmetic would.
  using Pair = double __attribute__((vector_size(16)));
  Pair z[kStages];
  for (int s = 0; s < kStages; ++s)
    z[s] = Pair{stages[0][s].z, stages[1][s].z};
  Pair last = {lastLeft, lastRight};
  const Pair fb = {feedback, feedback};
  double a = 0.0;
  for (int k = 0; k < n; ++k)
  {
    a = coefficients[k];
    const Pair av = {a, a};
    const Pair in = {left[k], right[k]};
    Pair x = in + fb * last;
    for (int s = 0; s < kStages; ++s)
    {
      const Pair y = z[s] - av * x;
      z[s] = av * y + x;
      x = y;
    }
    last = x;
    const double wet = SmoothStep(smoothedDepth, depthCoeff, depthInput, depth) * bypassRamp;
    const Pair out = in + Pair{wet, wet} * last;
    left[k] = out[0];
    right[k] = out[1];
    AdvanceBypassRamp();
  }
  for (int s = 0; s < kStages; ++s)
  {
    stages[0][s] = {a, z[s][0]};
    stages[1][s] = {a, z[s][1]};
  }
  lastLeft = last[0];
  lastRight = last[1];
}
} // namespace Halvaren
