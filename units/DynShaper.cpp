#include "units/DynShaper.h"

#include "units/DistortionCurve.h"
#include "core/Lanes.h"

#include "units/Sine.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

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

// The settled shaping at amount c of a double or of lanes, the pre-gain included: the
// lanes need a shaper that LanesApply, with Waveform and Boost its waveform and boost.
template <int32_t Waveform, bool Boost>
struct Settled
{
  Settled(const DynShaper& d, double c)
    : shape(d), lanes(shape, c), amount(c), gain(5.0 * c), preGain(d.mode == 2 || d.mode == 3)
  {
  }

  template <class V>
  QX_SAMPLE_INLINE V operator()(V x) const
  {
    if constexpr (std::is_same_v<V, double>)
      return shape(preGain ? ClampUnit(gain * x) : x, amount);
    else
      return ShapeLanes<Waveform, Boost>(preGain ? ClampUnit(Constant(x, gain) * x) : x, lanes);
  }

  Shape shape;
  LaneShape lanes;
  double amount;
  double gain;
  bool preGain;
};

// Whether a settled stretch at amount c can run in lanes (a bump to add, and a waveform
// the lanes know).
bool LanesApply(const DynShaper& d, double c)
{
  return d.width != 0.0 && c != 0.0 && d.waveform >= 0 && d.waveform <= 2;
}

// run.template operator()<Waveform, Boost>() for d's waveform (0-2) and boost.
template <class Run>
void WithLaneShape(const DynShaper& d, Run run)
{
  const bool boost = d.mode == 1 || d.mode == 3;
  if (d.waveform == 0)
    boost ? run.template operator()<0, true>() : run.template operator()<0, false>();
  else if (d.waveform == 1)
    boost ? run.template operator()<1, true>() : run.template operator()<1, false>();
  else
    boost ? run.template operator()<2, true>() : run.template operator()<2, false>();
}
} // namespace

double DynShaper::ShapeSample(double x, double a) const
{
  return Shape(*this)(x, a);
}

void DynShaper::ProcessRunning(StereoBuffer& io, int count)
{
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
  // A settled stretch: several frames at a time, without branches on the samples.
  auto stretch = [&](int from, int to, double c) {
    if (!LanesApply(*this, c))
    {
      for (int i = from; i < to; ++i)
        frame(i, c);
      return;
    }
    double* const left = io.left;
    double* const right = io.right;
    WithLaneShape(*this, [&]<int32_t Waveform, bool Boost>() {
      const Settled<Waveform, Boost> settled(*this, c);
      ForEachLane(from, to, [=](auto lane, int i) {
        StoreLike(left + i, settled(LoadLike(lane, left + i)));
        StoreLike(right + i, settled(LoadLike(lane, right + i)));
      });
    });
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 1, frame, stretch);
}
} // namespace Halvaren
