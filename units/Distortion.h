// The curve waveshaper of the distortion stage: every sample goes through the transfer
// curve of the selected curve type, a drive gain, a clip, an optional sine fold, and is
// mixed with the dry signal by the smoothed amount. It keeps one curve per curve type,
// so an edited curve stays edited while the user switches to another type and back.
#pragma once

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/CurveCatalogue.h"
#include "units/DistortionCurve.h"
#include "units/DistortionData.h"

#include <cstdint>

namespace Halvaren
{
// One-shot edits of the current curve offered by the curve editor's menu.
enum CurveAction : int32_t
{
  kCurveActionRestore = 0,
  kCurveActionNormalize = 1,
  kCurveActionSmooth = 2,
  kCurveActionSmoothZeroCrossing = 3,
  kCurveActionAddNoise = 4,
  kCurveActionQuantize = 5,
  kCurveActionInert = 6,
  kCurveActionResetLinear = 7,
  kCurveActionNone = 8, // nothing pending
};

class Distortion
{
public:
  // Types 0-41 have a curve each; type 42 plays the curve of type 12.
  static constexpr int kCurveCount = 42;

  explicit Distortion(const DistortionDataProvider* provider);
  virtual ~Distortion() = default;
  Distortion(const Distortion&) = delete;
  Distortion& operator=(const Distortion&) = delete;

  // Loads every curve type's factory curve and names the curves; called once after the
  // provider has built its tables.
  void Init();
  // Parameter inputs (normalised values).
  void SetCurveType(double v);
  void SetInterpolation(double v);
  void SetMode(int32_t m) { mode = m; }

  // The factory values of a curve type (table 0's for an unknown type); null without a
  // provider.
  const double* GetFactoryTable(int32_t type) const;
  // Makes this unit's current curve a copy of other's current curve.
  void CopyCurveFrom(const Distortion& other);
  // Processes count frames of io in place. A block longer than io or than the shaped
  // buffer is left unchanged.
  // The test is inline, so that a unit at rest returns before the frame its work needs
  // is set up.
  void ProcessBlock(StereoBuffer& io, int count)
  {
    if (bypass || amount == 0.0)
      return;
    ProcessRunning(io, count);
  }
  // Applies a curve action code 0-7 to the current curve; other codes are ignored.
  void ApplyCurveAction(int32_t code);

  DistortionCurve* GetCurrentCurve() const { return currentCurve; }
  DistortionCurve* GetCurveOfType(int32_t type) const;

  // The curve type a program file names; 0 for an unknown (or differently cased) name.
  static int32_t CurveTypeFromName(const char* name);
  // The factory table a curve type starts from, and the drive factor of its type.
  static int FactoryTableIndex(int32_t type);
  static double DriveFactor(int32_t type);

  const DistortionDataProvider* provider;
  bool bypass = false;
  int32_t mode = 1; // 0 plain gain, 1 drive, 2 drive with sine fold
  double driveScale = 15.0;
  double amount = 0.0;
  int32_t curveType = 0;
  DistortionCurve curves[kCurveCount];
  DistortionCurve* curveMap[kCurveTypeCount] = {};
  DistortionCurve* currentCurve;
  double smoothCoeff = kInitialSmoothing.keep;
  double smoothInput = kInitialSmoothing.input;
  double smoothedAmount = 0.0;
  StereoBuffer shaped;

private:
  void ProcessRunning(StereoBuffer& io, int count);
  void LoadFactoryCurves();
  // The drive, clip, optional sine fold and dry/wet mix of the shaped block into io, the
  // shaped samples given by shape(dry, channel, frame) for the lanes of dry at that frame.
  // Inlined with LookupAndMix, so that shape is built where the loop's body is (see
  // ForEachLane).
  template <bool Fold, class Shape>
  void MixShaped(StereoBuffer& io, int count, Shape shape);
  // The same with the lookups of io's own samples as the shaped ones, in the one pass.
  template <bool Fold>
  void LookupAndMix(StereoBuffer& io, int count, const DistortionCurve& curve, const double* table);
};

// Applies a curve action to the preview stage's and the audio stage's waveshapers so that
// both end with the same curve: the noise of "Add Noise" is drawn once, on the preview's
// curve, and copied to the audio stage's current table.
void ApplyCurveActionToBoth(Distortion& preview, Distortion& audio, int32_t code);
} // namespace Halvaren
