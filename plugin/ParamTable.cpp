/*
 * Describes every effect parameter once, in a table indexed by parameter id, and uses it to set up
 * the plug-in's parameter records. Each row carries the name, group, step and label passed to
 * ParamRecord::InitDouble. It also holds a file key, a reset value and a ProgramSlot that locates
 * the parameter's value inside ProgramParams. InitParam sets up one record, taking an effect
 * parameter's default from the given program and giving reserved ids a generated numbered name.
 * InitAllParams and InitReservedParams run it over id ranges, and lookups by id index kRows
 * directly, which the compile-time check keeps valid.
 */
#include "plugin/ParamTable.h"

#include "plugin/IEffectBase.h"
#include "plugin/QuarnixProgram.h"

#include <cstdio>

namespace Halvaren
{
namespace
{
// Group texts shared by the rows below. The bypass row uses an empty group instead of any of
// these.
constexpr const char* kInput = "Input";
constexpr const char* kFilter = "Filter FX";
constexpr const char* kModulation = "Modulation FX";
constexpr const char* kDistortion = "Distortion/Dynamic Shaper";
constexpr const char* kEqualizer = "3-Band Equalizer";
constexpr const char* kOutput = "Output";

// Each row: id, name, group, step, label, then the file key, the reset value and the slot.
constexpr ParamRow kRows[kNumEffectParams] = {
    {kParamInputVolume, "Input Volume", kInput, 0.001, "",
     "InputVolume", 1.0, &ProgramParams::inputVolume},
    {kParamInputDCOffset, "Input DC Offset", kInput, 0.001, "",
     "InputDCOffset", 0.5, &ProgramParams::inputDCOffset},
    {kParamInputSaturation, "Input Saturation", kInput, 0.001, "",
     "InputSaturation", 0.0, &ProgramParams::inputSaturation},
    {kParamInputMode, "Input Mono/Stereo Mode", kInput, 0.2, "",
     "InputMode", 0.0, &ProgramParams::inputMode},
    {kParamFilterOnOff, "Filter Unit On/Off", kFilter, 1.0, "",
     "FilterOnOff", 1.0, &ProgramParams::filterOnOff},
    {kParamFilterDrive, "Filter Input Drive", kFilter, 0.001, "",
     "FilterInputDrive", 0.0, &ProgramParams::filterDrive},
    {kParamFilterBalance, "Filter 1/2 Balance", kFilter, 0.001, "",
     "FilterType", 0.0, &ProgramParams::filterBalance},
    {kParamFilterCutoff, "Filter Cutoff Frequency", kFilter, 0.001, "Hz",
     "FilterCutoff", 1.0, &ProgramParams::filterCutoff},
    {kParamFilterResonance, "Filter Resonance/Band-Width", kFilter, 0.001, "",
     "FilterResonance", 0.0, &ProgramParams::filterResonance},
    {kParamFilter1Type, "Filter 1 Type", kFilter, 1.0 / 12.0, "",
     "FilterMode1", 0.0, &ProgramParams::filter1Type},
    {kParamFilter2Type, "Filter 2 Type", kFilter, 1.0 / 12.0, "",
     "FilterMode2", 0.0, &ProgramParams::filter2Type},
    {kParamFilterTransition, "Filter FX Transition Speed", kFilter, 1.0 / 3.0, "",
     "FilterTransition", 1.0, &ProgramParams::filterTransition},
    {kParamModulationOnOff, "Modulation Fx Unit On/Off", kModulation, 1.0, "",
     "ModulationOnOff", 1.0, &ProgramParams::modulationOnOff},
    {kParamRingModAmount, "Ring Modulation Amount", kModulation, 0.001, "",
     "RingModulationAmount", 0.0, &ProgramParams::ringModAmount},
    {kParamRingModFrequency, "Ring Modulation Frequency", kModulation, 0.1, "Hz",
     "RingModulationFrequency", 0.0, &ProgramParams::ringModFrequency},
    {kParamRingModWaveform, "Ring Modulation Waveform", kModulation, 0.2, "",
     "RingModulationWaveForm", 0.0, &ProgramParams::ringModWaveform},
    {kParamPhaserDepth, "Phaser Depth", kModulation, 0.001, "",
     "PhaserDepth", 0.0, &ProgramParams::phaserDepth},
    {kParamPhaserFeedback, "Phaser Feedback", kModulation, 0.001, "",
     "PhaserFeedback", 0.0, &ProgramParams::phaserFeedback},
    {kParamPhaserRate, "Phaser Rate", kModulation, 0.001, "",
     "PhaserRate", 0.0, &ProgramParams::phaserRate},
    {kParamPhaserTempoSync, "Phaser Tempo Sync", kModulation, 0.1, "",
     "PhaserTempoSync", 0.0, &ProgramParams::phaserTempoSync},
    {kParamSampleRateReduction, "Sample-Rate Reduction", kDistortion, 0.001, "",
     "SampleRate", 1.0, &ProgramParams::sampleRateReduction},
    {kParamBitQuantization, "Bit-Crash Quantization", kDistortion, 0.001, "",
     "Quantization", 1.0, &ProgramParams::bitQuantization},
    {kParamGateLevel, "Noise-Gate Level", kDistortion, 0.001, "",
     "Gate", 0.0, &ProgramParams::gateLevel},
    {kParamDistortionAmount, "Distortion Amount", kDistortion, 0.001, "",
     "Distortion", 0.0, &ProgramParams::distortionAmount},
    {kParamDistortionType, "Distortion Type", kDistortion, 0.001, "",
     "DistortionType", 0.0, &ProgramParams::distortionType},
    {kParamDistortionMode, "Distortion Mode", kDistortion, 1.0 / 3.0, "",
     "DistortionLoudness", 0.5, &ProgramParams::distortionMode},
    {kParamDistortionInterpolation, "Distortion Curve Interpolation", kDistortion, 0.001, "",
     "DistortionInterpMode", 1.0, &ProgramParams::distortionInterpolation},
    {kParamDistortionOnOff, "Distortion Unit On/Off", kDistortion, 1.0, "",
     "DistortionOnOff", 1.0, &ProgramParams::distortionOnOff},
    {kParamShaperAmount, "Dynamic Shaper Amount", kDistortion, 0.001, "",
     "DynShaper", 0.0, &ProgramParams::shaperAmount},
    {kParamShaperInvert, "Dynamic Shaper Invert Shape", kDistortion, 1.0, "",
     "DynShaperInvert", 0.0, &ProgramParams::shaperInvert},
    {kParamShaperWaveform, "Dynamic Shaper Waveform", kDistortion, 1.0 / 3.0, "",
     "DynShaperType", 0.0, &ProgramParams::shaperWaveform},
    {kParamShaperMode, "Dynamic Shaper Mode", kDistortion, 0.001, "",
     "DynShaperMode", 0.0, &ProgramParams::shaperMode},
    {kParamShaperPolarity, "Dynamic Shaper Polarity", kDistortion, 1.0 / 3.0, "",
     "DynShaperPosNegBoth", 0.0, &ProgramParams::shaperPolarity},
    {kParamEqBass, "EQ Bass Range", kEqualizer, 0.001, "",
     "BassAmount", 0.5, &ProgramParams::eqBass},
    {kParamEqMid, "EQ Mid Range", kEqualizer, 0.001, "",
     "MidAmount", 0.5, &ProgramParams::eqMid},
    {kParamEqHigh, "EQ High Range", kEqualizer, 0.001, "",
     "HighAmount", 0.5, &ProgramParams::eqHigh},
    {kParamDumpExpand, "EQ Low-Pass/High-Pass Filter", kEqualizer, 0.001, "",
     "DumpExpand", 0.5, &ProgramParams::dumpExpand},
    {kParamBypassAll, "Bypass All Effect Units", "", 1.0, "",
     "BypassFX", 0.0, &ProgramParams::bypassAll},
    {kParamOutputPan, "Output Stereo Panning", kOutput, 0.001, "",
     "Pan", 0.5, &ProgramParams::outputPan},
    {kParamOutputSaturation, "Output Saturation", kOutput, 0.001, "",
     "Saturation", 0.0, &ProgramParams::outputSaturation},
    {kParamDryWet, "Output Dry/Wet Mix", kOutput, 0.001, "",
     "DryWet", 1.0, &ProgramParams::dryWet},
    {kParamLimiterLevel, "Output Limiter Level", kOutput, 0.001, "",
     "LimiterLevel", 0.705, &ProgramParams::limiterLevel},
    {kParamLimiterMode, "Output Limiter Mode", kOutput, 0.25, "",
     "LimiterMode", 1.0, &ProgramParams::limiterMode},
    {kParamOutputVolume, "Output Volume", kOutput, 0.001, "",
     "Volume", 1.0, &ProgramParams::outputVolume},
    {kParamOversampling, "Oversampling", kOutput, 0.001, "",
     "Oversampling", 0.0, &ProgramParams::oversampling},
};

// Checks at compile time that row i carries id i, so EffectParamRow and InitParam, which index
// kRows by id, get the matching row. Inserting or reordering a row without matching its id stops
// the build at the static_assert.
constexpr bool RowsFollowTheIds()
{
  for (int id = 0; id < kNumEffectParams; ++id)
    if (kRows[id].id != id)
      return false;
  return true;
}
static_assert(RowsFollowTheIds(), "the row of a parameter sits at its id");
} // namespace

// Resolves the slot to the double it names in params. A slot points either at a plain double
// member or at a NamedValue member, whose value field is used when plain_ is null, so one of the
// two must be set.
double& ProgramSlot::In(ProgramParams& params) const
{
  return plain_ ? params.*plain_ : (params.*named_).value;
}

// Plain slots have no NamedValue and yield null, so callers must check before using the result.
NamedValue* ProgramSlot::Labelled(ProgramParams& params) const
{
  return named_ ? &(params.*named_) : nullptr;
}

const ParamRow* EffectParamRow(int id)
{
  // Ids below 0 or at or above kNumEffectParams give null instead of indexing past kRows.
  return id >= 0 && id < kNumEffectParams ? &kRows[id] : nullptr;
}

void InitParam(IEffectBase& effect, int id, const ProgramParams& program)
{
  ParamRecord* param = effect.GetParam(id);
  // An id outside [0, kNumParamsTotal), or one without a record, leaves everything unchanged.
  if (!param || id < 0 || id >= kNumParamsTotal)
    return;
  // Effect parameters all get the plain range 0..1 with shape 1, so their plain and normalised
  // values coincide. Their default and stored value come from the program's value for that id, not
  // from the row's reset value.
  if (id < kNumEffectParams)
  {
    const ParamRow& row = kRows[id];
    param->InitDouble(row.name, program.Get(id), 0.0, 1.0, row.step, row.label, row.group);
    return;
  }
  // Any other id is reserved and is named by its offset from kFirstReservedParam, zero-padded to
  // two digits, so offset 3 gives "Reserved Parameter 03". It gets a default of 0, the range 0..1
  // and a 0.001 step.
  char name[32];
  std::snprintf(name, sizeof name, "Reserved Parameter %2.2d", id - kFirstReservedParam);
  param->InitDouble(name, 0.0, 0.0, 1.0, 0.001, "", "Reserved Group");
}

void InitReservedParams(IEffectBase& effect)
{
  // InitParam reads the program only for ids below kNumEffectParams, so for reserved ids at or
  // above that, this default-constructed one is never consulted.
  const ProgramParams unused;
  for (int id = kFirstReservedParam; id < kNumParamsTotal; ++id)
    InitParam(effect, id, unused);
}

void InitAllParams(IEffectBase& effect, const ProgramParams& program)
{
  // Covers effect and reserved ids in one pass. Calling it again resets every record's range and
  // step and stores the program's value into each effect parameter through InitDouble.
  for (int id = 0; id < kNumParamsTotal; ++id)
    InitParam(effect, id, program);
}
} // namespace Halvaren
