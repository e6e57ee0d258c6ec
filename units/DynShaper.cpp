#include "units/DynShaper.h"

#include "units/DistortionCurve.h"

#include "core/Lanes.h"
#include "units/Sine.h"

#include <cmath>

namespace Halvaren
{
void DynShaper::SetAmount(double v)
{
  if (!std::isnan(v))
    amount = v * v;
}

void DynShaper::SetWaveform(double v) { waveform = SteppedIndex(v, 2); }
void DynShaper::SetMode(double v) { mode = SteppedIndex(v, 3); }
void DynShaper::SetPolarity(double v) { polarity = SteppedIndex(v, 2); }

namespace
{
// The shaper's settings as local values, so a block loop holds them in registers.
struct Shape
{
  double width;
  int32_t waveform;
  bool invert;
  int32_t mode;
  int32_t polarity;

  explicit Shape(const DynShaper& s)
    : width(s.width), waveform(s.waveform), invert(s.invert), mode(s.mode), polarity(s.polarity)
  {
  }
  QX_SAMPLE_INLINE double operator()(double x, double a) const;
};

QX_SAMPLE_INLINE double Shape::operator()(double x, double a) const
{
  const double w = width;
  if (w == 0.0 || a == 0.0 || (polarity == 1 && x < 0.0) || (polarity == 2 && x >= 0.0))
    return x;
  const double h = w / 2.0;
  const double m = std::fabs(x);
  const double s = x < 0.0 ? -1.0 : 1.0;
  const double e = h + (1.0 - a) * (1.0 - w);
  // Outside the window every waveform's bump is 0, and so is what it adds.
  if (!(m > e - h && m < e + h) && a == a)
    return s * m;
  const double f = (m > e - h && m < e + h) ? (m - (e - h)) / w : 0.0;
  double b;
  switch (waveform)
  {
  case 0:
    b = SinPiUnit(f);
    break;
  case 1:
    b = f < 0.5 ? 2.0 * f : 1.0 - 2.0 * (f - 0.5);
    break;
  case 2:
    b = (f > 0.0 && f < 0.5) ? 1.0 : 0.0;
    break;
  default:
    b = 0.0;
    break;
  }
  b = b * 0.777 * a;
  if (invert)
    b = -b;
  if (mode == 1 || mode == 3)
  {
    const double boost = 4.0 * a * b;
    return s * (m + (boost < 1.0 ? boost : 1.0));
  }
  return s * (m + b);
}

// Shape at a fixed amount a (neither a nor the width 0) for two or four samples at once,
// without branches on them: the constants are worked out once for a stretch of frames,
// and the waveform and the boost are template arguments, so the loop holds no switch.
// Each lane gives what Shape gives for its sample.
struct LaneShape
{
  LaneShape(const Shape& shape, double a)
    : low(Window(shape, a) - shape.width / 2.0), high(Window(shape, a) + shape.width / 2.0), width(shape.width),
      bumpScale(shape.invert ? -a : a), boostGain(4.0 * a), polarity(shape.polarity)
  {
  }

  // The centre of the window, as Shape computes it.
  static double Window(const Shape& shape, double a)
  {
    const double w = shape.width;
    return w / 2.0 + (1.0 - a) * (1.0 - w);
  }

  double low;
  double high;
  double width;
  // Negating the amount negates the bump exactly, as inverting it afterwards would.
  double bumpScale;
  double boostGain;
  int32_t polarity;
};

// The half-wave the polarity leaves alone passes unchanged.
template <class V>
QX_SAMPLE_INLINE V Polarised(V x, V y, int32_t polarity)
{
  if (polarity == 1)
    return Select(Less(x, Constant(x, 0.0)), x, y);
  if (polarity == 2)
    return Select(GreaterOrEqual(x, Constant(x, 0.0)), x, y);
  return y;
}

template <int32_t Waveform, bool Boost, class V>
QX_SAMPLE_INLINE V ShapeLanes(V x, const LaneShape& k)
{
  const V m = Magnitude(x);
  const V s = SignOf(x);
  const V low = Constant(x, k.low);
  // Outside the window f is 0, where every waveform's bump is 0.
  const V inWindow = And(Greater(m, low), Less(m, Constant(x, k.high)));
  // All outside: none has a bump, and y = s m is the sample itself (a signal spends most
  // of its time outside the window, and neighbouring samples mostly agree).
  if (LaneBits(inWindow) == 0)
    return Polarised(x, s * m, k.polarity);
  const V f = And(inWindow, (m - low) / Constant(x, k.width));
  const V half = Constant(x, 0.5);
  const V one = Constant(x, 1.0);
  V b;
  if constexpr (Waveform == 0)
    b = SinPi(Select(LessOrEqual(f, half), f, one - f));
  else if constexpr (Waveform == 1)
    b = Select(Less(f, half), Constant(x, 2.0) * f, one - Constant(x, 2.0) * (f - half));
  else
    b = And(And(Greater(f, Constant(x, 0.0)), Less(f, half)), one);
  b = b * Constant(x, 0.777) * Constant(x, k.bumpScale);
  V y;
  if constexpr (Boost)
    y = s * (m + Min(Constant(x, k.boostGain) * b, one));
  else
    y = s * (m + b);
  return Polarised(x, y, k.polarity);
}

// One channel's samples from i on, four at a time, with the pre-gain g when asked for;
// returns the first sample not done.
template <int32_t Waveform, bool Boost>
QX_AVX2 int ShapeQuads(double* x, int i, int to, const LaneShape& k, bool preGain, double g)
{
  for (; i + 4 <= to; i += 4)
  {
    Quad v = LoadLike(Quad{}, x + i);
    if (preGain)
      v = ClampUnit(Constant(v, g) * v);
    StoreLike(x + i, ShapeLanes<Waveform, Boost>(v, k));
  }
  return i;
}
} // namespace

double DynShaper::ShapeSample(double x, double a) const
{
  return Shape(*this)(x, a);
}

void DynShaper::ProcessBlock(StereoBuffer& io, int count)
{
  if (IsFullyBypassed() || amount == 0.0)
    return;
  if (count <= 0 || count > io.size)
    return;
  const bool preGain = mode == 2 || mode == 3;
  const Shape shape(*this);
  // One frame at the shaping amount c.
  auto frame = [&](int i, double c) {
    double l = io.left[i];
    double r = io.right[i];
    if (preGain)
    {
      l = ClampUnit(5.0 * c * l);
      r = ClampUnit(5.0 * c * r);
    }
    io.left[i] = shape(l, c);
    io.right[i] = shape(r, c);
  };
  // A settled stretch: two frames of a channel at a time.
  auto pairs = [&]<int32_t Waveform, bool Boost>(int from, int to, double c) {
    const LaneShape laneShape(shape, c);
    const double g = 5.0 * c;
    for (double* x : {io.left, io.right})
    {
      int i = from;
      if constexpr (kFourLaneLoops)
        if (WideLanes())
          i = ShapeQuads<Waveform, Boost>(x, i, to, laneShape, preGain, g);
      for (; i + 2 <= to; i += 2)
      {
        Pair v = Load(x + i);
        if (preGain)
          v = ClampUnit(Splat(g) * v);
        Store(x + i, ShapeLanes<Waveform, Boost>(v, laneShape));
      }
      for (; i < to; ++i)
        x[i] = shape(preGain ? ClampUnit(g * x[i]) : x[i], c);
    }
  };
  auto stretch = [&](int from, int to, double c) {
    const bool boost = mode == 1 || mode == 3;
    if (shape.width == 0.0 || c == 0.0 || shape.waveform < 0 || shape.waveform > 2)
    {
      for (int i = from; i < to; ++i)
        frame(i, c);
    }
    else if (shape.waveform == 0)
      boost ? pairs.operator()<0, true>(from, to, c) : pairs.operator()<0, false>(from, to, c);
    else if (shape.waveform == 1)
      boost ? pairs.operator()<1, true>(from, to, c) : pairs.operator()<1, false>(from, to, c);
    else
      boost ? pairs.operator()<2, true>(from, to, c) : pairs.operator()<2, false>(from, to, c);
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 1, frame, stretch);
}
} // namespace Halvaren
