// The curve saturator used at the end of the input stage, as the filter unit's drive and
// in the output stage: the block is mapped through a fixed factory curve, scaled by a
// smoothed amount times a smoothed drive, clipped to [-1, 1], and crossfaded from the dry
// signal while the amount is small.
#pragma once

#include <cstdint>
#include <type_traits>

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/DistortionCurve.h"
#include "units/DistortionData.h"

namespace Halvaren
{
// Everything of the saturator that does not depend on the curve class.
class SaturatorCore : public AudioProcessingUnit
{
public:
  static constexpr int kInitialBlock = 1024;

  explicit SaturatorCore(int32_t curveMode);

  // The factory table a curve mode reads: 82 for mode 0, 84 for mode 1, -1 for any other
  // mode (its curve is left as it is).
  static int FactoryTableIndex(int32_t curveMode);

  double amount = 0.0;
  double threshold = 0.5;
  double factor = 2.0;
  double drive = 5.0;
  double amountCoeff = kInitialSmoothing.keep;
  double amountInput = kInitialSmoothing.input;
  double smoothedAmount = 0.0;
  double driveCoeff = kInitialSmoothing.keep;
  double driveInput = kInitialSmoothing.input;
  double smoothedDrive = 0.0;
  int32_t curveMode;
  StereoBuffer buffer;

protected:
  // The threshold, factor and smoothing every selected curve runs with.
  void ApplySelectionDefaults();
  // Amount exactly 0 passes the block untouched (the smoothers keep their state); a
  // block longer than io or the working buffer is refused, so nothing is written past them.
  // Inline: the drive and the output stage ask it every block, most often only to learn
  // that the amount is 0.
  bool Accepts(const StereoBuffer& io, int count) const
  {
    return amount != 0.0 && count > 0 && count <= buffer.size && count <= io.size;
  }
  // buffer holds the curve's values; smooths amount and drive per frame, clips a*d*curve
  // and writes it into io, crossfaded from io while the smoothed amount is below threshold.
  void Mix(StereoBuffer& io, int count);
  // Lookup and Mix in one pass over io, when amount and drive have settled and the curve
  // interpolates a table of at least two points: the same samples, without going through
  // the working buffer. False, with nothing done, otherwise.
  bool LookupAndMixSettled(StereoBuffer& io, int count, const DistortionCurve& curve, const double* table);
};

// The table a saturator's lookups read after the block's refresh of the output table:
// the distortion curve's BlockTable; the output table is brought up to date when the
// curve is selected, the only place a saturator's curve changes.
template <class Curve>
const double* RefreshedTable(Curve& curve)
{
  curve.UpdateOutputTable();
  return curve.output.data;
}
inline const double* RefreshedTable(DistortionCurve& curve)
{
  return curve.BlockTable();
}

// A factory table into a saturator's curve: the distortion curve reads the provider's
// own table, which instances share, any other curve record a copy.
template <class Curve>
void TakeFactoryTable(Curve& curve, const double* values)
{
  curve.SetValues(values);
}
inline void TakeFactoryTable(DistortionCurve& curve, const double* values)
{
  curve.SetSharedValues(values);
}

// Curve is the distortion curve record: SetValues(const double*) for a 512-point table,
// an `interpolation` field (1 = linear), UpdateOutputTable() and Lookup(x, table) over its
// `output` table.
template <class Curve>
class BasicSaturator : public SaturatorCore
{
public:
  explicit BasicSaturator(int32_t mode) : SaturatorCore(mode) {}

  // Loads the factory table of the curve mode (null leaves the curve as it is), then
  // linear lookup and the defaults of a selected curve.
  void SelectTable(const double* values)
  {
    if (values != nullptr)
      TakeFactoryTable(curve, values);
    curve.interpolation = 1;
    curve.UpdateOutputTable();
    ApplySelectionDefaults();
  }

  // Selects the factory table of this saturator's curve mode.
  void SelectCurve(const DistortionDataProvider& provider)
  {
    const int index = FactoryTableIndex(curveMode);
    SelectTable(index < 0 ? nullptr : provider.Table(index));
  }

  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (!Accepts(io, count))
      return;
    const double* table = RefreshedTable(curve);
    if constexpr (std::is_same_v<Curve, DistortionCurve>)
      if (LookupAndMixSettled(io, count, curve, table))
        return;
    LookupInto(curve, io.left, buffer.left, count, table);
    LookupInto(curve, io.right, buffer.right, count, table);
    Mix(io, count);
  }

  Curve curve;
};

using Saturator = BasicSaturator<DistortionCurve>;
} // namespace Halvaren
