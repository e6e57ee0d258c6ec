#include "units/Distortion.h"

#include "core/Lanes.h"
#include "units/ChainMath.h"
#include "units/CurveLookup.h"
#include "units/Sine.h"

#include <cmath>
#include <cstring>

namespace Halvaren
{
namespace
{
// The factory table of every curve type 0-42.
constexpr int kFactoryTableOfType[kCurveTypeCount] = {
  0,  1,  2,  3,  4,  5,  6,  7,  19, 20, 21, 14, 13, 15, 16, 18, 17, 34, 8,  9,  45, 46,
  47, 48, 49, 41, 42, 43, 44, 23, 24, 25, 38, 27, 28, 29, 30, 31, 32, 58, 63, 80, 13,
};

// The drive, clip, optional sine fold and dry/wet mix of a shaped sample (or lanes of
// samples) at one smoothed amount: gain g before the clip, wet weight c.
template <bool Fold>
struct ShapedMix
{
  double g;
  double c;

  template <class V>
  QX_SAMPLE_INLINE V operator()(V shaped, V dry) const
  {
    auto y = ClampUnit(Constant(dry, g) * shaped);
    if constexpr (Fold)
      y = Constant(dry, 2.0) * SinPi(y / Constant(dry, 2.0)); // 2 sin(y pi/2)
    return Constant(dry, c) * y + Constant(dry, 1.0 - c) * dry;
  }
};

// Names that older program files use for a curve type.
struct NameAlias
{
  const char* name;
  int32_t type;
};
constexpr NameAlias kAliases[] = {
  {"Fuzz-Drive", 19},
  {"Halvaren-Drive", 25},
  {"Transistor 1", 17},
  {"Public Enemy by Y:ARN", 40},
  {"RZV Thrashcore", 41},
};
} // namespace

Distortion::Distortion(const DistortionDataProvider* dataProvider)
  : provider(dataProvider), currentCurve(&curves[0])
{
  shaped.Reserve(1024);
}

void Distortion::Init()
{
  LoadFactoryCurves();
  currentCurve = &curves[0];
  SetSmoothing(smoothCoeff, smoothInput, kAmountSmoothing);
  for (int t = 0; t < kCurveCount; ++t)
    curveMap[t] = &curves[t];
  curveMap[kCurveTypeShared] = &curves[kCurveTypeSharedSource];
  // The shared curve is named twice and keeps the name of the last type.
  for (int t = 0; t < kCurveTypeCount; ++t)
    curveMap[t]->SetName(GetDistortionTypeName(t));
}

void Distortion::LoadFactoryCurves()
{
  curves[0].ResetLinear();
  for (int t = 1; t < kCurveCount; ++t)
    curves[t].SetSharedValues(GetFactoryTable(t));
}

void Distortion::SetCurveType(double v)
{
  if (std::isnan(v))
    return;
  curveType = SteppedIndex(v, kCurveTypeCount - 1);
  DistortionCurve* curve = GetCurveOfType(curveType);
  currentCurve = curve != nullptr ? curve : &curves[0];
}

void Distortion::SetInterpolation(double v)
{
  if (std::isnan(v))
    return;
  // Anything outside 0-2 reads as linear; holding v keeps the conversion defined.
  const double held = v < -2.0 ? -2.0 : (v > 2.0 ? 2.0 : v);
  const int32_t i = static_cast<int32_t>(std::floor(2.0 * held + 0.5));
  for (DistortionCurve* curve : curveMap)
    if (curve != nullptr)
      curve->interpolation = i;
}

DistortionCurve* Distortion::GetCurveOfType(int32_t type) const
{
  if (type < 0 || type >= kCurveTypeCount)
    return nullptr;
  return curveMap[type];
}

int Distortion::FactoryTableIndex(int32_t type)
{
  if (type < 0 || type >= kCurveTypeCount)
    return 0;
  return kFactoryTableOfType[type];
}

double Distortion::DriveFactor(int32_t type)
{
  switch (type)
  {
  case 1:
  case 2:
  case 4:
    return 0.5;
  case 3:
  case 5:
  case 6:
  case 7:
    return 0.777;
  default:
    return 1.0;
  }
}

const double* Distortion::GetFactoryTable(int32_t type) const
{
  return provider != nullptr ? provider->Table(FactoryTableIndex(type)) : nullptr;
}

void Distortion::CopyCurveFrom(const Distortion& other)
{
  if (currentCurve == nullptr || other.currentCurve == nullptr || currentCurve == other.currentCurve)
    return;
  currentCurve->CopyFrom(*other.currentCurve);
}

template <bool Fold, class Shape>
QX_SAMPLE_INLINE void Distortion::MixShaped(StereoBuffer& io, int count, Shape shape)
{
  const bool drive = mode == 1 || mode == 2;
  const double factor = DriveFactor(curveType);
  const double scale = driveScale;
  double* const left = io.left;
  double* const right = io.right;
  // The frames of both channels from i on at the smoothed amount s (SIMD or double).
  auto frames = [&](int i, int end, double s) {
    const ShapedMix<Fold> mix{drive ? (s * scale + 1.0) * factor : 2.0 * s, s / 2.0};
    ForEachLane(i, end, [=](auto lane, int j) {
      const auto l = LoadLike(lane, left + j);
      StoreLike(left + j, mix(shape(l, 0, j), l));
      const auto r = LoadLike(lane, right + j);
      StoreLike(right + j, mix(shape(r, 1, j), r));
    });
  };
  BlockGlide glide(smoothedAmount, smoothCoeff, smoothInput, amount);
  RunGlided(glide, count, [&](int i, double s) { frames(i, i + 1, s); }, frames);
}

template <bool Fold>
QX_SAMPLE_INLINE void Distortion::LookupAndMix(StereoBuffer& io, int count, const DistortionCurve& curve,
                                               const double* table)
{
  const int n = curve.pointCount;
  const double span = curve.pointSpan;
  if (curve.interpolation == kInterpolationCosine)
    MixShaped<Fold>(io, count, [=](auto dry, int, int) { return LookupLike<kInterpolationCosine>(dry, table, n, span); });
  else
    MixShaped<Fold>(io, count, [=](auto dry, int, int) { return LookupLike<kInterpolationLinear>(dry, table, n, span); });
}

void Distortion::ProcessRunning(StereoBuffer& io, int count)
{
  if (count <= 0 || count > io.size || count > shaped.size || currentCurve == nullptr)
    return;
  DistortionCurve& curve = *currentCurve;
  const double* table = curve.BlockTable();
  // Each sample's lookup depends on that sample alone, so an interpolated lookup (whose
  // lanes give what the single lookups give) goes with the mix in one pass.
  if (table != nullptr && curve.pointCount >= 2 && curve.interpolation != kInterpolationNone)
  {
    if (mode == 2)
      LookupAndMix<true>(io, count, curve, table);
    else
      LookupAndMix<false>(io, count, curve, table);
    return;
  }
  curve.LookupBlock(io.left, shaped.left, count, table);
  curve.LookupBlock(io.right, shaped.right, count, table);
  const double* const l = shaped.left;
  const double* const r = shaped.right;
  auto buffered = [=](auto dry, int ch, int j) { return LoadLike(dry, (ch == 0 ? l : r) + j); };
  if (mode == 2)
    MixShaped<true>(io, count, buffered);
  else
    MixShaped<false>(io, count, buffered);
}

int32_t Distortion::CurveTypeFromName(const char* name)
{
  if (name == nullptr)
    return 0;
  for (int32_t t = 1; t < kCurveTypeCount; ++t)
    if (std::strcmp(name, GetDistortionTypeName(t)) == 0)
      return t;
  for (const NameAlias& alias : kAliases)
    if (std::strcmp(name, alias.name) == 0)
      return alias.type;
  return 0;
}
} // namespace Halvaren
