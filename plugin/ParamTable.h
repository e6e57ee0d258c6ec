// The plug-in's 63 parameters: their ids, what each effect parameter is (one row each:
// its record's name and display, its program-file key, its reset value and where a
// program keeps it), and the set-up of their records. Ids 0-44 drive the effect; 45-62
// are reserved and drive nothing but must stay, since hosts and stored states address
// parameters by id.
#pragma once

#include "plugin/IEffectBase.h"

namespace Halvaren
{
struct NamedValue;
struct ProgramParams;

enum ParamId : int
{
  kParamInputVolume = 0,
  kParamInputDCOffset = 1,
  kParamInputSaturation = 2,
  kParamInputMode = 3,
  kParamFilterOnOff = 4,
  kParamFilterDrive = 5,
  kParamFilterBalance = 6,
  kParamFilterCutoff = 7,
  kParamFilterResonance = 8,
  kParamFilter1Type = 9,
  kParamFilter2Type = 10,
  kParamFilterTransition = 11,
  kParamModulationOnOff = 12,
  kParamRingModAmount = 13,
  kParamRingModFrequency = 14,
  kParamRingModWaveform = 15,
  kParamPhaserDepth = 16,
  kParamPhaserFeedback = 17,
  kParamPhaserRate = 18,
  kParamPhaserTempoSync = 19,
  kParamSampleRateReduction = 20,
  kParamBitQuantization = 21,
  kParamGateLevel = 22,
  kParamDistortionAmount = 23,
  kParamDistortionType = 24,
  kParamDistortionMode = 25,
  kParamDistortionInterpolation = 26,
  kParamDistortionOnOff = 27,
  kParamShaperAmount = 28,
  kParamShaperInvert = 29,
  kParamShaperWaveform = 30,
  kParamShaperMode = 31,
  kParamShaperPolarity = 32,
  kParamEqBass = 33,
  kParamEqMid = 34,
  kParamEqHigh = 35,
  kParamDumpExpand = 36,
  kParamBypassAll = 37,
  kParamOutputPan = 38,
  kParamOutputSaturation = 39,
  kParamDryWet = 40,
  kParamLimiterLevel = 41,
  kParamLimiterMode = 42,
  kParamOutputVolume = 43,
  kParamOversampling = 44,
  // The effect's parameters are the ids before the reserved ones, which run to the last of
  // the plug-in's parameters.
  kFirstReservedParam = kParamOversampling + 1,
  kNumEffectParams = kFirstReservedParam,
  kNumParamsTotal = IEffectBase::kNumParams,
};

// Where a program's parameter block keeps the value of one parameter: a plain field, or
// the value of a labelled one.
class ProgramSlot
{
public:
  constexpr ProgramSlot(double ProgramParams::*plain) : plain_(plain) {}
  constexpr ProgramSlot(NamedValue ProgramParams::*named) : named_(named) {}

  double& In(ProgramParams& params) const;
  // The labelled field, or null for a plain one.
  NamedValue* Labelled(ProgramParams& params) const;

private:
  double ProgramParams::*plain_ = nullptr;
  NamedValue ProgramParams::*named_ = nullptr;
};

// One effect parameter.
struct ParamRow
{
  ParamId id;
  const char* name;
  const char* group;
  // Only decides how many decimals a value shows; every value stays continuous.
  double step;
  const char* label;
  // The key of its line in program files.
  const char* fileKey;
  // Its value in a fresh parameter block. A program reset keeps Output Limiter Mode and
  // Oversampling and takes Output Volume from its caller.
  double resetValue;
  ProgramSlot slot;
};

// The row of effect parameter id, or null for a reserved id or one outside 0-62.
const ParamRow* EffectParamRow(int id);

// Sets up the record of one parameter of effect, 0-62. The effect's parameters take
// program's values as their defaults and first values (reserved ones take 0). Does
// nothing for an id outside 0-62. The panel builders call it for their own parameters.
void InitParam(IEffectBase& effect, int id, const ProgramParams& program);
// Parameters 45-62, set up while the units are initialised.
void InitReservedParams(IEffectBase& effect);
// All 63 records, for a plug-in object that has no editor to set up 0-44.
void InitAllParams(IEffectBase& effect, const ProgramParams& program);
} // namespace Halvaren
