#include "plugin/ParamTable.h"

#include "plugin/IEffectBase.h"
#include "plugin/QuarnixProgram.h"

#include <cstdio>

namespace Halvaren
{
namespace
{
struct ParamRow
{
  const char* name;
  const char* group;
  double step;
  const char* label;
};

constexpr const char* kInput = "Input";
constexpr const char* kFilter = "Filter FX";
constexpr const char* kModulation = "Modulation FX";
constexpr const char* kDistortion = "Distortion/Dynamic Shaper";
constexpr const char* kEqualizer = "3-Band Equalizer";
constexpr const char* kOutput = "Output";

// Steps only decide how many decimals a value shows; every value stays continuous.
constexpr ParamRow kRows[kNumEffectParams] = {
    {"Input Volume", kInput, 0.001, ""},
    {"Input DC Offset", kInput, 0.001, ""},
    {"Input Saturation", kInput, 0.001, ""},
    {"Input Mono/Stereo Mode", kInput, 0.2, ""},
    {"Filter Unit On/Off", kFilter, 1.0, ""},
    {"Filter Input Drive", kFilter, 0.001, ""},
    {"Filter 1/2 Balance", kFilter, 0.001, ""},
    {"Filter Cutoff Frequency", kFilter, 0.001, "Hz"},
    {"Filter Resonance/Band-Width", kFilter, 0.001, ""},
    {"Filter 1 Type", kFilter, 1.0 / 12.0, ""},
    {"Filter 2 Type", kFilter, 1.0 / 12.0, ""},
    {"Filter FX Transition Speed", kFilter, 1.0 / 3.0, ""},
    {"Modulation Fx Unit On/Off", kModulation, 1.0, ""},
    {"Ring Modulation Amount", kModulation, 0.001, ""},
    {"Ring Modulation Frequency", kModulation, 0.1, "Hz"},
    {"Ring Modulation Waveform", kModulation, 0.2, ""},
    {"Phaser Depth", kModulation, 0.001, ""},
    {"Phaser Feedback", kModulation, 0.001, ""},
    {"Phaser Rate", kModulation, 0.001, ""},
    {"Phaser Tempo Sync", kModulation, 0.1, ""},
    {"Sample-Rate Reduction", kDistortion, 0.001, ""},
    {"Bit-Crash Quantization", kDistortion, 0.001, ""},
    {"Noise-Gate Level", kDistortion, 0.001, ""},
    {"Distortion Amount", kDistortion, 0.001, ""},
    {"Distortion Type", kDistortion, 0.001, ""},
    {"Distortion Mode", kDistortion, 1.0 / 3.0, ""},
    {"Distortion Curve Interpolation", kDistortion, 0.001, ""},
    {"Distortion Unit On/Off", kDistortion, 1.0, ""},
    {"Dynamic Shaper Amount", kDistortion, 0.001, ""},
    {"Dynamic Shaper Invert Shape", kDistortion, 1.0, ""},
    {"Dynamic Shaper Waveform", kDistortion, 1.0 / 3.0, ""},
    {"Dynamic Shaper Mode", kDistortion, 0.001, ""},
    {"Dynamic Shaper Polarity", kDistortion, 1.0 / 3.0, ""},
    {"EQ Bass Range", kEqualizer, 0.001, ""},
    {"EQ Mid Range", kEqualizer, 0.001, ""},
    {"EQ High Range", kEqualizer, 0.001, ""},
    {"EQ Low-Pass/High-Pass Filter", kEqualizer, 0.001, ""},
    {"Bypass All Effect Units", "", 1.0, ""},
    {"Output Stereo Panning", kOutput, 0.001, ""},
    {"Output Saturation", kOutput, 0.001, ""},
    {"Output Dry/Wet Mix", kOutput, 0.001, ""},
    {"Output Limiter Level", kOutput, 0.001, ""},
    {"Output Limiter Mode", kOutput, 0.25, ""},
    {"Output Volume", kOutput, 0.001, ""},
    {"Oversampling", kOutput, 0.001, ""},
};
} // namespace

void InitParam(IEffectBase& effect, int id, const ProgramParams& program)
{
  ParamRecord* param = effect.GetParam(id);
  if (!param || id < 0 || id >= kNumParamsTotal)
    return;
  if (id < kNumEffectParams)
  {
    const ParamRow& row = kRows[id];
    param->InitDouble(row.name, program.Get(id), 0.0, 1.0, row.step, row.label, row.group);
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "Reserved Parameter %2.2d", id - kFirstReservedParam);
  param->InitDouble(name, 0.0, 0.0, 1.0, 0.001, "", "Reserved Group");
}

void InitReservedParams(IEffectBase& effect)
{
  const ProgramParams unused;
  for (int id = kFirstReservedParam; id < kNumParamsTotal; ++id)
    InitParam(effect, id, unused);
}

void InitAllParams(IEffectBase& effect, const ProgramParams& program)
{
  for (int id = 0; id < kNumParamsTotal; ++id)
    InitParam(effect, id, program);
}
} // namespace Halvaren
