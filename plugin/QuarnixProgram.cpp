/*
 * Builds and queries a program's parameter block and key table. ProgramParams reaches each effect
 * parameter's storage through its ParamTable row, so Reset, Get and Set all work by id. The
 * constructor labels the NamedValue slots, builds the key table, resets the values and then
 * applies the "Basic Distortion" overrides. FindKey maps a file key back to an id.
 */
#include "plugin/QuarnixProgram.h"

#include <cmath>
#include <cstdio>

namespace Halvaren
{
namespace
{
// The effect parameters in the order of the key table, the file format's; lookups go by
// key or by id. The reserved parameters follow them.
constexpr ParamId kKeyTableOrder[kNumEffectParams] = {
    kParamInputVolume, kParamInputDCOffset, kParamInputSaturation, kParamInputMode,
    kParamEqBass, kParamEqMid, kParamEqHigh, kParamDumpExpand,
    kParamBitQuantization, kParamSampleRateReduction, kParamGateLevel,
    kParamDistortionAmount, kParamDistortionType, kParamDistortionMode, kParamDistortionInterpolation,
    kParamDistortionOnOff,
    kParamShaperAmount, kParamShaperInvert, kParamShaperWaveform, kParamShaperMode, kParamShaperPolarity,
    kParamFilterOnOff, kParamFilterBalance, kParamFilterCutoff, kParamFilterResonance, kParamFilter1Type,
    kParamFilter2Type, kParamFilterDrive, kParamFilterTransition,
    kParamModulationOnOff, kParamRingModAmount, kParamRingModFrequency, kParamRingModWaveform,
    kParamPhaserDepth, kParamPhaserFeedback, kParamPhaserRate, kParamPhaserTempoSync,
    kParamBypassAll, kParamOutputPan, kParamOutputSaturation, kParamDryWet,
    kParamLimiterLevel, kParamLimiterMode, kParamOutputVolume, kParamOversampling,
};

// Run by the static_assert below, so a key table with an id out of range or listed twice fails to
// compile; with kNumEffectParams entries and no repeats, every effect parameter is covered.
constexpr bool ListsEveryEffectParamOnce()
{
  bool seen[kNumEffectParams] = {};
  for (ParamId id : kKeyTableOrder)
  {
    if (id < 0 || id >= kNumEffectParams || seen[id])
      return false;
    seen[id] = true;
  }
  return true;
}
static_assert(ListsEveryEffectParamOnce());

// A labelled slot carries its parameter's id and file key, and the parameter's name
// unless it is given one of its own.
void Label(ProgramParams& params, ParamId id, const char* ownName = nullptr)
{
  // Both the row and the labelled slot are dereferenced directly, so id must be an effect
  // parameter whose slot is a NamedValue.
  const ParamRow& row = *EffectParamRow(id);
  NamedValue& slot = *row.slot.Labelled(params);
  slot.name = ownName ? ownName : row.name;
  slot.id = id;
  slot.key = row.fileKey;
}
} // namespace

int CurveTypeOf(double distortionType)
{
  // NaN selects type 0, like any value at or below 0.
  const double v = distortionType > 0.0 ? (distortionType < 1.0 ? distortionType : 1.0) : 0.0;
  // Rounds the clamped value to the nearest of 43 steps: 0.5 gives floor(21.5) = 21, and 1.0 or
  // more gives 42.
  return static_cast<int>(std::floor(v * 42.0 + 0.5));
}

void ProgramParams::Reset()
{
  for (int id = 0; id < kNumEffectParams; ++id)
    Set(id, EffectParamRow(id)->resetValue);
  // spare has no id, so the loop above never reaches it.
  spare = 0.0;
}

double* ProgramParams::Slot(int id)
{
  const ParamRow* row = EffectParamRow(id);
  // Ids without a row give null, which Get reads as 0 and Set ignores.
  return row ? &row->slot.In(*this) : nullptr;
}

double ProgramParams::Get(int id) const
{
  const double* slot = Slot(id);
  return slot ? *slot : 0.0;
}

void ProgramParams::Set(int id, double v)
{
  if (double* slot = Slot(id))
    *slot = v;
}

QuarnixProgram::QuarnixProgram()
{
  BuildKeyTable();
  // Limiter Mode and Oversampling are skipped here and keep the values from the params member's
  // own Reset.
  ResetToDefaults(0.705);
  name = "Basic Distortion";
  params.bitQuantization = 0.0;
  params.sampleRateReduction = 1.0;
  params.filterBalance = 1.0;
  params.filterCutoff = 0.0;
  params.filterResonance = 0.0;
  params.distortionAmount = 0.0;
  params.distortionType = 0.0;
  params.distortionMode = 0.0;
  params.distortionInterpolation = 0.0;
}

void QuarnixProgram::BuildKeyTable()
{
  // The phaser's slots keep the labels they were made with.
  Label(params, kParamLimiterLevel);
  Label(params, kParamLimiterMode);
  Label(params, kParamOversampling, "Oversampling Mode");
  Label(params, kParamOutputVolume);

  // Clearing first lets the table be rebuilt without duplicate rows.
  keys.clear();
  keys.reserve(kNumKeys);
  for (ParamId id : kKeyTableOrder)
    keys.push_back(ProgramKey{nullptr, EffectParamRow(id)->fileKey, id});
  // Reserved keys count from 00, so n = 3 gives "Reserved_03" with id kFirstReservedParam + 3.
  for (int n = 0; n < kNumParamsTotal - kFirstReservedParam; ++n)
  {
    char key[16];
    std::snprintf(key, sizeof key, "Reserved_%02d", n);
    keys.push_back(ProgramKey{nullptr, key, kFirstReservedParam + n});
  }
}

void QuarnixProgram::ResetToDefaults(double volume)
{
  for (int id = 0; id < kNumEffectParams; ++id)
  {
    if (id != kParamLimiterMode && id != kParamOversampling)
      params.Set(id, EffectParamRow(id)->resetValue);
  }
  params.outputVolume.value = volume;
}

int QuarnixProgram::FindKey(const std::string& key) const
{
  for (const ProgramKey& row : keys)
  {
    if (row.key == key)
      return row.id;
  }
  return -1;
}
} // namespace Halvaren
