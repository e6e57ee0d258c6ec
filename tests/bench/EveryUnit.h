// The settings with which every unit of the chain runs: the whole-plug-in benchmark and
// the file-processing program that tools/bench-vs-sox.sh times use the same ones.
#pragma once

#include "plugin/QuarnixTestSupport.h"

#include <utility>

namespace bench
{
// Sets every parameter listed below on the given plug-in, one call each in table order; HostChain
// calls it once, after Prepare and after connecting the channels.
inline void EveryUnitActive(Quarnix& q)
{
  using namespace Halvaren;
  // Pairs of parameter id and value to set. Every value lies between 0 and 1, and each on/off
  // switch is 1.0, so every unit of the chain runs.
  const std::pair<int, double> values[] = {
      {kParamInputSaturation, 0.4}, {kParamFilterOnOff, 1.0},     {kParamFilterDrive, 0.5},
      {kParamFilterCutoff, 0.6},    {kParamFilterResonance, 0.5}, {kParamFilter1Type, 2.0 / 11},
      {kParamFilter2Type, 6.0 / 11}, {kParamFilterBalance, 0.5},  {kParamModulationOnOff, 1.0},
      {kParamRingModAmount, 0.5},   {kParamRingModFrequency, 0.1}, {kParamPhaserDepth, 0.8},
      {kParamPhaserFeedback, 0.6},  {kParamPhaserRate, 0.05},     {kParamDistortionOnOff, 1.0},
      {kParamDistortionAmount, 0.7}, {kParamDistortionType, 20.0 / 42}, {kParamDistortionInterpolation, 1.0},
      {kParamShaperAmount, 0.6},    {kParamGateLevel, 0.2},       {kParamBitQuantization, 0.9},
      {kParamSampleRateReduction, 0.9}, {kParamEqBass, 0.7},      {kParamEqMid, 0.4},
      {kParamEqHigh, 0.6},          {kParamDumpExpand, 0.3},      {kParamOutputSaturation, 0.3},
      {kParamOutputPan, 0.4},       {kParamDryWet, 0.9},          {kParamLimiterMode, 1.0},
      {kParamLimiterLevel, 0.6},    {kParamOutputVolume, 0.8},
  };
  // Each pair is copied out by the structured binding and set in array order.
  for (auto [id, v] : values)
    qxtest::SetParam(q, id, v);
}
} // namespace bench
