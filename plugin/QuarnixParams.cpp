// Parameter application: every change of a parameter's value, from the host, the editor,
// a preset, a state or a program file, reaches the audio units here.
#include "plugin/Quarnix.h"

#include "plugin/ParamTable.h"
#include "units/ChainMath.h"

#include <cmath>

using namespace Halvaren;

namespace
{
// 10 Hz at 0 to 22040 Hz at 1 on a logarithmic scale (powers of 1.5), held to 20..21000 Hz.
// A value outside 0..1 is taken as a frequency in Hz.
double CutoffFromValue(double v)
{
  double hz = v;
  if (v >= 0.0 && v <= 1.0)
  {
    const double ln15 = std::log(1.5);
    hz = std::pow(1.5, (std::log(22040.0) - std::log(10.0)) / ln15 * v + std::log(10.0) / ln15);
  }
  return HoldIn(hz, 20.0, 21000.0);
}
} // namespace

void Quarnix::OnParameterChange(int index)
{
  MutexLock lock(GetMutex());
  ApplyParameter(index);
}

void Quarnix::ApplyParameter(int index)
{
  const ParamRecord* param = GetParam(index);
  if (!param)
    return;
  const double v = param->Value();
  if (index >= 0 && index < kParamOversampling)
    currentProgram.Set(index, v);

  auto bothStages = [&](auto&& apply) {
    apply(previewStage);
    apply(audioStage);
  };

  switch (index)
  {
  case kParamInputVolume:
    inputStage.volume = v;
    break;
  case kParamInputDCOffset:
    inputStage.offsetValue = v;
    break;
  case kParamInputSaturation:
    inputStage.saturator.amount = v;
    break;
  case kParamInputMode:
    inputStage.channelMode = SteppedIndex(v, 4);
    break;
  case kParamFilterOnOff:
    filterUnit.SetBypass(v == 0.0);
    break;
  case kParamFilterDrive:
    filterUnit.saturator.amount = v;
    break;
  case kParamFilterBalance:
    filterUnit.balance = v;
    break;
  case kParamFilterCutoff:
    filterUnit.SetCutoff(CutoffFromValue(v));
    break;
  case kParamFilterResonance:
    filterUnit.SetResonance(v);
    break;
  case kParamFilter1Type:
    filterUnit.SetTypeA(SteppedIndex(v, 11));
    break;
  case kParamFilter2Type:
    filterUnit.SetTypeB(SteppedIndex(v, 11));
    break;
  case kParamFilterTransition:
    filterUnit.SetSpeed(v);
    break;
  case kParamModulationOnOff:
    ringModulator.SetBypass(v == 0.0);
    phaser.SetBypass(v == 0.0);
    break;
  case kParamRingModAmount:
    ringModulator.amount = v;
    break;
  case kParamRingModFrequency:
    ringModulator.SetFrequency(v);
    break;
  case kParamRingModWaveform:
    ringModulator.SetWaveform(SteppedIndex(v, 4));
    break;
  case kParamPhaserDepth:
    phaser.depth = v;
    break;
  case kParamPhaserFeedback:
    phaser.SetFeedback(v);
    break;
  case kParamPhaserRate:
    phaser.SetRate(v);
    break;
  case kParamPhaserTempoSync:
    UpdateTempoSync();
    break;
  case kParamSampleRateReduction:
    bothStages([&](DistortionStage& s) { s.sampleRateReducer.ratio = v * v * v; });
    break;
  case kParamBitQuantization:
    bothStages([&](DistortionStage& s) { s.bitReducer.SetQuantization(v); });
    break;
  case kParamGateLevel:
    bothStages([&](DistortionStage& s) { s.noiseGate.SetLevel(v); });
    break;
  case kParamDistortionAmount:
    bothStages([&](DistortionStage& s) { s.distortion.amount = v; });
    break;
  case kParamDistortionType:
    bothStages([&](DistortionStage& s) { s.distortion.SetCurveType(v); });
    break;
  case kParamDistortionMode:
    bothStages([&](DistortionStage& s) { s.distortion.SetMode(SteppedIndex(v, 2)); });
    break;
  case kParamDistortionInterpolation:
    bothStages([&](DistortionStage& s) { s.distortion.SetInterpolation(v); });
    break;
  case kParamDistortionOnOff:
    bothStages([&](DistortionStage& s) { s.SetUnitOn(v != 0.0); });
    break;
  case kParamShaperAmount:
    bothStages([&](DistortionStage& s) { s.dynShaper.SetAmount(v); });
    break;
  case kParamShaperInvert:
    bothStages([&](DistortionStage& s) { s.dynShaper.SetInvert(v); });
    break;
  case kParamShaperWaveform:
    bothStages([&](DistortionStage& s) { s.dynShaper.SetWaveform(v); });
    break;
  case kParamShaperMode:
    bothStages([&](DistortionStage& s) { s.dynShaper.SetMode(v); });
    break;
  case kParamShaperPolarity:
    bothStages([&](DistortionStage& s) { s.dynShaper.SetPolarity(v); });
    break;
  case kParamEqBass:
    equalizer.SetLowControl(v);
    break;
  case kParamEqMid:
    equalizer.SetMidControl(v);
    break;
  case kParamEqHigh:
    equalizer.SetHighControl(v);
    break;
  case kParamDumpExpand:
    dumpExpand.SetSweep(v);
    break;
  case kParamOutputSaturation:
    outputSaturator.amount = v;
    break;
  case kParamLimiterLevel:
    outputLimiter.threshold = v;
    break;
  case kParamLimiterMode:
    outputLimiter.mode = v < 0.5 ? 0 : 1;
    break;
  default:
    // Bypass all, pan, dry/wet and output volume are read by the audio block; the
    // oversampling and reserved parameters drive nothing.
    break;
  }
  UpdateParamDisplay(index);
}
