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

namespace
{
// The all-pass coefficient for an LFO value l in [-1, 1], of a double or of each lane.
template <class T>
QX_SAMPLE_INLINE T AllPassCoefficient(T l, double minDelay, double maxDelay)
{
  const T d = Constant(l, minDelay) + Constant(l, maxDelay - minDelay) * (l + Constant(l, 1.0)) / Constant(l, 2.0);
  return (Constant(l, 1.0) - d) / (Constant(l, 1.0) + d);
}
} // namespace

void Phaser::FillCoefficients(double* out, int n)
{
  // The phases first (a short chain of additions), then their sines and coefficients,
  // which do not wait on one another.
  double phase = lfoPhase;
  for (int k = 0; k < n; ++k)
  {
    out[k] = phase * kTurnsPerRadian;
    phase += lfoIncrement;
    if (phase >= kTwoPi)
      phase -= kTwoPi;
  }
  lfoPhase = phase;
  SinesOfTurns(out, n, [this](auto sine) { return AllPassCoefficient(sine, minDelay, maxDelay); });
}

void Phaser::ProcessSample(const double in[2], double out[2])
{
  double a;
  FillCoefficients(&a, 1);
  double frame[2] = {in[0], in[1]};
  (void)RunFrames(&a, frame, frame + 1, 1);
  out[0] = frame[0];
  out[1] = frame[1];
}

void Phaser::ProcessRunning(StereoBuffer& io, int count)
{
  // The LFO's coefficients for a stretch of frames first (independent of the audio, so
  // they do not wait on one another), then the frames.
  double coefficients[kStretch];
  bool finite = true;
  for (int start = 0; start < count; start += kStretch)
  {
    const int n = count - start < kStretch ? count - start : kStretch;
    FillCoefficients(coefficients, n);
    finite = RunFrames(coefficients, io.left + start, io.right + start, n);
  }
  // A memory that is no longer finite would stay so for ever through the feedback.
  if (!finite)
    ClearMemory();
}

void Phaser::ClearMemory()
{
  for (auto& channel : stages)
    for (Stage& s : channel)
      s.z = 0.0;
  lastLeft = lastRight = 0.0;
}

bool Phaser::RunFrames(const double* coefficients, double* left, double* right, int n)
{
  bool finite = true;
  // Left and right side by side, two lanes of one SSE2 vector. Stage s computes
  // y_s = z_s - a x_s and z_s := a y_s + x_s with x_s = y_(s-1); written stage after stage
  // that is a chain of six multiply-subtracts per frame, and with the feedback the next
  // frame waits on all of it. Unrolled, y_s = C_s + (-a)^(s+1) x_0 with
  // C_s = z_s - a z_(s-1) + a^2 z_(s-2) - ... + (-a)^s z_0: the C_s need only the stage
  // memories, so the frame's input reaches every y_s in one multiply-add. The sums are the
  // same up to rounding (about 1e-16 of the signal).
  WithWideEncoding([&] {
    Pair z[kStages];
    for (int s = 0; s < kStages; ++s)
      z[s] = _mm_set_pd(stages[1][s].z, stages[0][s].z);
    Pair last = _mm_set_pd(lastRight, lastLeft);
    const Pair fb = Splat(feedback);
    double a = 0.0;
    for (int k = 0; k < n; ++k)
    {
      a = coefficients[k];
      // Powers of -a: q[i] = (-a)^i.
      const double a2 = a * a;
      const double a3 = a2 * a;
      const double a4 = a2 * a2;
      const Pair q1 = Splat(-a), q2 = Splat(a2), q3 = Splat(-a3), q4 = Splat(a4), q5 = Splat(-a4 * a),
                 q6 = Splat(a3 * a3);
      const Pair c0 = z[0];
      const Pair c1 = z[1] + q1 * z[0];
      const Pair c2 = (z[2] + q1 * z[1]) + q2 * z[0];
      const Pair c3 = (z[3] + q1 * z[2]) + (q2 * z[1] + q3 * z[0]);
      const Pair c4 = ((z[4] + q1 * z[3]) + (q2 * z[2] + q3 * z[1])) + q4 * z[0];
      const Pair c5 = ((z[5] + q1 * z[4]) + (q2 * z[3] + q3 * z[2])) + (q4 * z[1] + q5 * z[0]);
      const Pair in = _mm_set_pd(right[k], left[k]);
      const Pair x = in + fb * last;
      const Pair y0 = c0 + q1 * x;
      const Pair y1 = c1 + q2 * x;
      const Pair y2 = c2 + q3 * x;
      const Pair y3 = c3 + q4 * x;
      const Pair y4 = c4 + q5 * x;
      const Pair y5 = c5 + q6 * x;
      const Pair av = Splat(a);
      z[0] = av * y0 + x;
      z[1] = av * y1 + y0;
      z[2] = av * y2 + y1;
      z[3] = av * y3 + y2;
      z[4] = av * y4 + y3;
      z[5] = av * y5 + y4;
      last = y5;
      const double wet = SmoothStep(smoothedDepth, depthCoeff, depthInput, depth) * bypassRamp;
      const Pair out = in + Splat(wet) * last;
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
    // Read from the registers the memory was just stored from: a finite value times 0 is
    // 0, an infinite or NaN one makes the sum NaN.
    Pair zero = last * 0.0;
    for (int s = 0; s < kStages; ++s)
      zero += z[s] * 0.0;
    finite = NoNaN(zero);
  });
  return finite;
}
} // namespace Halvaren
