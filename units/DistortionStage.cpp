#include "units/DistortionStage.h"

#include "core/Lanes.h"

#include <cmath>
#include <numbers>
#include <type_traits>

namespace Halvaren
{
namespace
{
double SinePoint(int j) { return std::sin(2.0 * std::numbers::pi * j / DistortionStage::kSinePreviewPoints); }
bool Fits(const StereoBuffer& io, int count) { return count > 0 && count <= io.size; }
} // namespace

void BitReducer::SetQuantization(double v)
{
  if (std::isnan(v))
    return;
  const double a = v * v;
  amount = a;
  bits = a == 1.0 ? 64.0 : 63.0 * a + 1.0;
  levels = std::pow(2.0, bits);
}

namespace
{
// trunc(v) per lane, exact. Two lanes (SSE2 has no rounding instruction): |v| rounded to
// a whole number by adding and taking away 2^52 (from there on every double is whole),
// one less where that rounded up, and v's sign back on, which leaves infinities and NaNs
// as they are, as the rounding instruction of the four lanes does.
QX_SAMPLE_INLINE Pair Truncated(Pair v)
{
  const Pair two52 = Splat(4503599627370496.0);
  const Pair m = Magnitude(v);
  Pair r = (m + two52) - two52;
  r = r - And(Greater(r, m), Splat(1.0));
  r = Select(GreaterOrEqual(m, two52), m, r);
  return Or(r, And(v, Splat(-0.0)));
}

// Unused where the build has no four-lane loops.
[[maybe_unused]] QX_AVX2_INLINE Quad Truncated(Quad v)
{
  return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// BitReducer::Reduce at levels l, for a double or lanes.
template <class V>
QX_SAMPLE_INLINE V ReduceLike(V x, double l)
{
  if constexpr (std::is_same_v<V, double>)
    return (std::trunc(x * l) + 0.0) / l;
  else
    return (Truncated(x * Constant(x, l)) + Constant(x, 0.0)) / Constant(x, l);
}

// NoiseGate::Gate against threshold t, window w and upper edge u, for a double or lanes.
// The edge's quotient is worked out only where a lane lies on the edge.
template <class V>
QX_SAMPLE_INLINE V GateLike(V v, double t, double w, double u)
{
  if constexpr (std::is_same_v<V, double>)
  {
    const double m = std::fabs(v);
    if (m < t)
      return 0.0;
    if (m < u)
      return SignOf(v) * ((m - t) / w * u + m);
    return v;
  }
  else
  {
    const V m = Magnitude(v);
    const V below = Less(m, Constant(v, t));
    const V onEdge = AndNot(below, Less(m, Constant(v, u)));
    V y = v;
    if (LaneBits(onEdge) != 0)
      y = Select(onEdge, SignOf(v) * ((m - Constant(v, t)) / Constant(v, w) * Constant(v, u) + m), v);
    return AndNot(below, y);
  }
}
} // namespace

double BitReducer::Reduce(double x) const { return ReduceLike(x, levels); }

void BitReducer::ProcessBlock(StereoBuffer& io, int count) const
{
  if (bypass || amount == 1.0 || !Fits(io, count))
    return;
  const double l = levels;
  double* const left = io.left;
  double* const right = io.right;
  ForEachLane(0, count, [=](auto lane, int i) {
    StoreLike(left + i, ReduceLike(LoadLike(lane, left + i), l));
    StoreLike(right + i, ReduceLike(LoadLike(lane, right + i), l));
  });
}

void NoiseGate::SetLevel(double v)
{
  if (std::isnan(v))
    return;
  level = v;
  threshold = v * v * v * v;
}

double NoiseGate::Gate(double x) const { return GateLike(x, threshold, window, upperEdge); }

void NoiseGate::ProcessBlock(StereoBuffer& io, int count)
{
  if (threshold == 0.0 || !Fits(io, count))
    return;
  const double t = threshold;
  double w = window;
  double u = upperEdge;
  double* const left = io.left;
  double* const right = io.right;
  {
    auto frame = [&](int i, double s) {
      w = s < 0.01 ? s : 0.01;
      u = s + w;
      left[i] = GateLike(left[i], t, w, u);
      right[i] = GateLike(right[i], t, w, u);
    };
    // A settled threshold: several samples of a channel at a time, without branches.
    auto stretch = [&](int from, int to, double s) {
      w = s < 0.01 ? s : 0.01;
      u = s + w;
      ForEachLane(from, to, [=](auto lane, int i) {
        StoreLike(left + i, GateLike(LoadLike(lane, left + i), t, w, u));
        StoreLike(right + i, GateLike(LoadLike(lane, right + i), t, w, u));
      });
    };
    BlockGlide glide(smoothed, smoothCoeff, smoothInput, t);
    RunGlided(glide, count, frame, stretch);
  }
  window = w;
  upperEdge = u;
}

namespace
{
// floor(i / length * other) for i = from .. to-1 into index[i - from]. The quotient is never
// negative, so the conversion's truncation is its floor; two are worked out at once.
void FindSourceFrames(int32_t* index, int from, int to, int length, int other)
{
  const Pair divisor = Splat(static_cast<double>(length));
  const Pair scale = Splat(static_cast<double>(other));
  int i = from;
  for (; i + 2 <= to; i += 2)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(index + (i - from)),
                     _mm_cvttpd_epi32(_mm_set_pd(i + 1.0, i) / divisor * scale));
  for (; i < to; ++i)
    index[i - from] = static_cast<int32_t>(static_cast<double>(i) / length * other);
}

void Gather(const StereoBuffer& from, StereoBuffer& to, const int32_t* index, int start, int end)
{
  for (int i = start; i < end; ++i)
  {
    const int32_t k = index[i - start];
    to.left[i] = from.left[k];
    to.right[i] = from.right[k];
  }
}
} // namespace

void SmpRateConverter::Reserve(int n)
{
  held.Reserve(n);
  for (SourceFrames* s : {&toHeld, &fromHeld})
    if (static_cast<int>(s->frames.size()) < n)
      s->frames.resize(static_cast<size_t>(n));
}

void SmpRateConverter::Pick(const StereoBuffer& from, StereoBuffer& to, int length, int other, SourceFrames& source)
{
  int32_t* const index = source.frames.data();
  const int room = static_cast<int>(source.frames.size());
  if (length <= room)
  {
    if (source.length != length || source.other != other)
    {
      FindSourceFrames(index, 0, length, length, other);
      source.length = length;
      source.other = other;
    }
    Gather(from, to, index, 0, length);
    return;
  }
  // Longer than the indices reach: worked out a stretch at a time, none kept.
  source.length = 0;
  for (int start = 0; start < length; start += room)
  {
    const int end = length - start < room ? length : start + room;
    FindSourceFrames(index, start, end, length, other);
    Gather(from, to, index, start, end);
  }
}

int SmpRateConverter::HoldRunning(const StereoBuffer& io, int count)
{
  if (!Fits(io, count))
    return 0;
  const double points = std::floor(count * ratio);
  if (std::isnan(points) || points > held.size)
    return 0;
  const int n = points < 2.0 ? 2 : static_cast<int>(points);
  Pick(io, held, n, count, toHeld);
  for (int i = n, lanes = LanePoints(n); i < lanes; ++i)
  {
    held.left[i] = held.left[n - 1];
    held.right[i] = held.right[n - 1];
  }
  return n;
}

void SmpRateConverter::Release(StereoBuffer& io, int count, int points) { Pick(held, io, count, points, fromHeld); }

void SmpRateConverter::ProcessBlock(StereoBuffer& io, int count)
{
  const int points = Hold(io, count);
  if (points > 0)
    Release(io, count, points);
}

DistortionStage::DistortionStage(const DistortionDataProvider* provider) : distortion(provider)
{
  previewSine.Reserve(kSinePreviewPoints);
}

void DistortionStage::ProcessBlock(StereoBuffer& io, int count)
{
  auto samplewise = [&](StereoBuffer& x, int n) {
    noiseGate.ProcessBlock(x, n);
    distortion.ProcessBlock(x, n);
    dynShaper.ProcessBlock(x, n);
  };
  const int points = sampleRateReducer.Hold(io, count);
  if (points == 0)
  {
    bitReducer.ProcessBlock(io, count);
    samplewise(io, count);
    return;
  }
  // Each copy of a held point comes out of a unit that acts on every sample alone as the
  // point itself does, so such units run on the points, before they are copied. The bit
  // reducer always does; the others when nothing of theirs glides in this block.
  // They run over the repeats of the last point that fill its lanes too, where the
  // waveshaper takes that many (it refuses a block longer than its buffer).
  StereoBuffer& held = sampleRateReducer.held;
  const int lanes = sampleRateReducer.LanePoints(points);
  bitReducer.ProcessBlock(held, lanes);
  const bool onPoints = SamplewiseOnly(count);
  if (onPoints)
    samplewise(held, lanes <= distortion.shaped.size ? lanes : points);
  sampleRateReducer.Release(io, count, points);
  if (!onPoints)
    samplewise(io, count);
}

namespace
{
// Whether a smoother's glide through a block would read as settled from its first frame.
bool Still(double state, double keep, double input, double target)
{
  return !BlockGlide(state, keep, input, target).Moving();
}
} // namespace

bool DistortionStage::SamplewiseOnly(int count) const
{
  const NoiseGate& g = noiseGate;
  if (g.threshold != 0.0 && !Still(g.smoothed, g.smoothCoeff, g.smoothInput, g.threshold))
    return false;
  const Distortion& d = distortion;
  // A block longer than the waveshaper's buffer is one it leaves alone, its points not.
  if (!d.bypass && d.amount != 0.0 && d.currentCurve != nullptr &&
      (count > d.shaped.size || !Still(d.smoothedAmount, d.smoothCoeff, d.smoothInput, d.amount)))
    return false;
  const DynShaper& s = dynShaper;
  if (!s.IsFullyBypassed() && s.amount != 0.0 &&
      (s.GetBypassRamp() != 1.0 || !Still(s.smoothedAmount, s.smoothCoeff, s.smoothInput, s.amount)))
    return false;
  return true;
}

void DistortionStage::SetSampleRate(double rate)
{
  dynShaper.SetSampleRate(rate);
  sampleRateReducer.SetSampleRate(rate);
}

void DistortionStage::ResizeBuffers(int blockSize)
{
  sampleRateReducer.Reserve(blockSize);
  for (StereoBuffer* b : {&distortion.shaped, &sampleRateReducer.held})
  {
    b->Reserve(blockSize);
    for (int i = 0; i < b->size; ++i)
      b->left[i] = b->right[i] = 0.0;
  }
}

void DistortionStage::SetUnitOn(bool on)
{
  distortion.bypass = !on;
  bitReducer.bypass = !on;
  dynShaper.SetBypass(!on);
  sampleRateReducer.SetBypass(!on);
}

void DistortionStage::RenderCurvePreview(double curveOut[kCurvePreviewPoints], double sineOut[kSinePreviewPoints])
{
  DistortionCurve* curve = distortion.GetCurrentCurve();
  if (curve != nullptr)
  {
    curve->UpdateOutputTable();
    for (int i = 0; i < kCurvePreviewPoints; ++i)
      curveOut[i] = curve->Lookup(i * 2.0 / (kCurvePreviewPoints - 1) - 1.0, curve->output.data);
  }
  for (int j = 0; j < kSinePreviewPoints; ++j)
    previewSine.left[j] = previewSine.right[j] = SinePoint(j);
  distortion.ProcessBlock(previewSine, kSinePreviewPoints);
  for (int j = 0; j < kSinePreviewPoints; ++j)
    sineOut[j] = previewSine.left[j];
}

void DistortionStage::RenderShaperPreview(double shapeOut[kCurvePreviewPoints],
                                          double sineOut[kSinePreviewPoints]) const
{
  const double a = dynShaper.amount;
  for (int i = 0; i < kCurvePreviewPoints; ++i)
    shapeOut[i] = dynShaper.ShapeSample((static_cast<double>(i) / kCurvePreviewPoints - 0.5) * 2.0, a);
  for (int j = 0; j < kSinePreviewPoints; ++j)
    sineOut[j] = dynShaper.ShapeSample(SinePoint(j), a);
}
} // namespace Halvaren
