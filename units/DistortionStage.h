// The distortion stage: sample-rate reduction, bit reduction, noise gate, the curve
// waveshaper and the dynamic shaper, run in this order over one block. The plug-in keeps
// two: one for the audio and one that only renders the curve editor's previews, so that
// previews never disturb the audio path's smoothing.
#pragma once

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/Distortion.h"
#include "units/DynShaper.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Halvaren
{
// Amplitude quantiser; switched off at once, without a ramp.
struct BitReducer
{
  bool bypass = false;
  double amount = 1.0; // 1 means off
  double bits = 64.0;
  double levels = 18446744073709551616.0; // 2^64

  // Parameter value v: amount a = v^2, bits 63a + 1 (64 at a = 1), levels 2^bits.
  void SetQuantization(double v);
  void ProcessBlock(StereoBuffer& io, int count) const;
  // trunc(x * levels) / levels, computed in doubles so that it stays defined for
  // any x: identical to an integer truncation wherever that one fits (+ 0.0 turns the
  // -0 of a truncated small negative product into the integer's 0).
  double Reduce(double x) const;
};

// Cuts samples below a smoothed threshold. Its transition band is deliberately not
// continuous with the pass region: it adds bite just above the threshold.
struct NoiseGate
{
  double threshold = 0.0; // 0 keeps the gate open
  double level = 0.0;
  double smoothCoeff = kThresholdSmoothing.keep;
  double smoothInput = kThresholdSmoothing.input;
  double smoothed = 0.0;
  double window = 0.0;
  double upperEdge = 0.0;

  // Level v of the parameter; the threshold is v^4.
  void SetLevel(double v);
  void ProcessBlock(StereoBuffer& io, int count);
  // One sample against the current smoothed threshold.
  double Gate(double x) const;
};

// Sample-and-hold decimation whose grid restarts at every block. Its bypass switches it
// off at once; the base's ramp is not used.
class SmpRateConverter : public AudioProcessingUnit
{
public:
  SmpRateConverter() { Reserve(1024); }
  // Grows (never shrinks) the held buffer and the frame indices to blocks of n frames.
  void Reserve(int n);
  // Blocks longer than io, or that would hold more points than the held buffer, are
  // left unchanged.
  void ProcessBlock(StereoBuffer& io, int count);
  // The block's two halves: Hold copies the points of io's block into held and returns
  // how many (0, with nothing done, for a block ProcessBlock leaves unchanged); Release
  // copies them back over io's count frames.
  //
  // Hold also repeats the last point up to LanePoints(points): a unit that acts on each
  // sample alone then runs over whole four-sample lanes without a leftover loop, and what
  // it makes of the repeats is never released.
  //
  // The test is inline, so that a reducer at rest returns before the frame its work
  // needs is set up.
  int Hold(const StereoBuffer& io, int count)
  {
    if (bypass || ratio == 1.0)
      return 0;
    return HoldRunning(io, count);
  }
  void Release(StereoBuffer& io, int count, int points);
  // points rounded up to a multiple of four, where held has room for that; else points.
  int LanePoints(int points) const
  {
    const int whole = (points + 3) & ~3;
    return whole <= held.size ? whole : points;
  }

  double ratio = 1.0; // the cube of the parameter; 1 means off
  StereoBuffer held;

private:
  int HoldRunning(const StereoBuffer& io, int count);
  // The source frame of every frame of one of the block's two copies, kept while the
  // block's and the held sizes stay the same, as they do from block to block: working
  // them out takes a division each.
  struct SourceFrames
  {
    std::vector<int32_t> frames;
    int length = 0; // 0: none kept
    int other = 0;
  };
  // to[i] := from[floor(i / length * other)] for i < length, in both channels.
  static void Pick(const StereoBuffer& from, StereoBuffer& to, int length, int other, SourceFrames& source);

  SourceFrames toHeld;
  SourceFrames fromHeld;
};

struct DistortionStage
{
  static constexpr int kCurvePreviewPoints = 128;
  static constexpr int kSinePreviewPoints = 120;

  BitReducer bitReducer;
  NoiseGate noiseGate;
  Distortion distortion;
  DynShaper dynShaper;
  SmpRateConverter sampleRateReducer;

  explicit DistortionStage(const DistortionDataProvider* provider);

  void ProcessBlock(StereoBuffer& io, int count);
  void SetSampleRate(double rate);
  // Grows (never shrinks) and clears the waveshaper's and the reducer's buffers.
  void ResizeBuffers(int blockSize);
  // Whether the gate, the waveshaper and the shaper each act on every sample of a block of
  // count frames alone, with the same settings for all its frames: nothing glides or
  // fades. Then they can run on the reducer's held points instead of all their copies.
  bool SamplewiseOnly(int count) const;
  // "Distortion Unit On/Off": the reducers and the waveshaper stop at once, the shaper
  // fades out over its ramp, the noise gate has no off switch.
  void SetUnitOn(bool on);

  // The transfer curve at 128 inputs from -1 to +1 and one sine period through the
  // waveshaper (with this stage's own smoothing). Allocates nothing.
  void RenderCurvePreview(double curveOut[kCurvePreviewPoints], double sineOut[kSinePreviewPoints]);
  // The shaper's curve and one sine period through it, at the amount target.
  void RenderShaperPreview(double shapeOut[kCurvePreviewPoints], double sineOut[kSinePreviewPoints]) const;

private:
  StereoBuffer previewSine;
};
} // namespace Halvaren
