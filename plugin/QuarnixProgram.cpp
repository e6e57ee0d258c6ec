#include "plugin/QuarnixProgram.h"

#include <cmath>
#include <cstdio>

namespace Halvaren
{
namespace
{
// Default value of each parameter 0-44. Output Limiter Mode, Output Volume and
// Oversampling are set by the callers (their 0 here is never used as a default).
constexpr double kDefaults[kNumEffectParams] = {
    1.0, 0.5, 0.0, 0.0,                     // input: volume, DC offset, saturation, mode
    1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, // filter: on, drive, balance, cutoff, resonance, types, speed
    1.0, 0.0, 0.0, 0.0,                     // modulation on, ring amount, frequency, waveform
    0.0, 0.0, 0.0, 0.0,                     // phaser depth, feedback, rate, tempo sync
    1.0, 1.0, 0.0,                          // sample-rate reduction, bit quantisation, gate
    0.0, 0.0, 0.5, 1.0, 1.0,                // distortion amount, type, mode, interpolation, on
    0.0, 0.0, 0.0, 0.0, 0.0,                // dynamic shaper
    0.5, 0.5, 0.5, 0.5,                     // equaliser and low-pass/high-pass sweep
    0.0, 0.5, 0.0, 1.0,                     // bypass all, pan, output saturation, dry/wet
    0.705, 0.0, 0.0, 0.0,                   // limiter level, limiter mode, volume, oversampling
};

struct KeyRow
{
  const char* key;
  int id;
};

// File keys in table order; the order is the file format's, lookups go by key or id.
constexpr KeyRow kKeyRows[] = {
    {"InputVolume", 0},
    {"InputDCOffset", 1},
    {"InputSaturation", 2},
    {"InputMode", 3},
    {"BassAmount", 33},
    {"MidAmount", 34},
    {"HighAmount", 35},
    {"DumpExpand", 36},
    {"Quantization", 21},
    {"SampleRate", 20},
    {"Gate", 22},
    {"Distortion", 23},
    {"DistortionType", 24},
    {"DistortionLoudness", 25},
    {"DistortionInterpMode", 26},
    {"DistortionOnOff", 27},
    {"DynShaper", 28},
    {"DynShaperInvert", 29},
    {"DynShaperType", 30},
    {"DynShaperMode", 31},
    {"DynShaperPosNegBoth", 32},
    {"FilterOnOff", 4},
    {"FilterType", 6},
    {"FilterCutoff", 7},
    {"FilterResonance", 8},
    {"FilterMode1", 9},
    {"FilterMode2", 10},
    {"FilterInputDrive", 5},
    {"FilterTransition", 11},
    {"ModulationOnOff", 12},
    {"RingModulationAmount", 13},
    {"RingModulationFrequency", 14},
    {"RingModulationWaveForm", 15},
    {"PhaserDepth", 16},
    {"PhaserFeedback", 17},
    {"PhaserRate", 18},
    {"PhaserTempoSync", 19},
    {"BypassFX", 37},
    {"Pan", 38},
    {"Saturation", 39},
    {"DryWet", 40},
    {"LimiterLevel", 41},
    {"LimiterMode", 42},
    {"Volume", 43},
    {"Oversampling", 44},
};

void Label(NamedValue& slot, const char* name, int id, const char* key)
{
  slot.name = name;
  slot.id = id;
  slot.key = key;
}
} // namespace

int CurveTypeOf(double distortionType)
{
  // NaN selects type 0, like any value at or below 0.
  const double v = distortionType > 0.0 ? (distortionType < 1.0 ? distortionType : 1.0) : 0.0;
  return static_cast<int>(std::floor(v * 42.0 + 0.5));
}

void ProgramParams::Reset()
{
  for (int id = 0; id < kNumEffectParams; ++id)
    Set(id, kDefaults[id]);
  limiterMode.value = 1.0;
  outputVolume.value = 1.0;
  oversampling.value = 0.0;
  spare = 0.0;
}

double* ProgramParams::Slot(int id)
{
  switch (id)
  {
  case kParamInputVolume: return &inputVolume;
  case kParamInputDCOffset: return &inputDCOffset;
  case kParamInputSaturation: return &inputSaturation;
  case kParamInputMode: return &inputMode;
  case kParamFilterOnOff: return &filterOnOff;
  case kParamFilterDrive: return &filterDrive;
  case kParamFilterBalance: return &filterBalance;
  case kParamFilterCutoff: return &filterCutoff;
  case kParamFilterResonance: return &filterResonance;
  case kParamFilter1Type: return &filter1Type;
  case kParamFilter2Type: return &filter2Type;
  case kParamFilterTransition: return &filterTransition;
  case kParamModulationOnOff: return &modulationOnOff;
  case kParamRingModAmount: return &ringModAmount;
  case kParamRingModFrequency: return &ringModFrequency;
  case kParamRingModWaveform: return &ringModWaveform;
  case kParamPhaserDepth: return &phaserDepth.value;
  case kParamPhaserFeedback: return &phaserFeedback.value;
  case kParamPhaserRate: return &phaserRate.value;
  case kParamPhaserTempoSync: return &phaserTempoSync.value;
  case kParamSampleRateReduction: return &sampleRateReduction;
  case kParamBitQuantization: return &bitQuantization;
  case kParamGateLevel: return &gateLevel;
  case kParamDistortionAmount: return &distortionAmount;
  case kParamDistortionType: return &distortionType;
  case kParamDistortionMode: return &distortionMode;
  case kParamDistortionInterpolation: return &distortionInterpolation;
  case kParamDistortionOnOff: return &distortionOnOff;
  case kParamShaperAmount: return &shaperAmount;
  case kParamShaperInvert: return &shaperInvert;
  case kParamShaperWaveform: return &shaperWaveform;
  case kParamShaperMode: return &shaperMode;
  case kParamShaperPolarity: return &shaperPolarity;
  case kParamEqBass: return &eqBass;
  case kParamEqMid: return &eqMid;
  case kParamEqHigh: return &eqHigh;
  case kParamDumpExpand: return &dumpExpand;
  case kParamBypassAll: return &bypassAll;
  case kParamOutputPan: return &outputPan;
  case kParamOutputSaturation: return &outputSaturation;
  case kParamDryWet: return &dryWet;
  case kParamLimiterLevel: return &limiterLevel.value;
  case kParamLimiterMode: return &limiterMode.value;
  case kParamOutputVolume: return &outputVolume.value;
  case kParamOversampling: return &oversampling.value;
  default: return nullptr;
  }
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
  Label(params.limiterLevel, "Output Limiter Level", kParamLimiterLevel, "LimiterLevel");
  Label(params.limiterMode, "Output Limiter Mode", kParamLimiterMode, "LimiterMode");
  Label(params.oversampling, "Oversampling Mode", kParamOversampling, "Oversampling");
  Label(params.outputVolume, "Output Volume", kParamOutputVolume, "Volume");

  keys.clear();
  keys.reserve(kNumKeys);
  for (const KeyRow& row : kKeyRows)
    keys.push_back(ProgramKey{nullptr, row.key, row.id});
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
      params.Set(id, kDefaults[id]);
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
