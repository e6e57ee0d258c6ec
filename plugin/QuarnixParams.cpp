// Parameter application: every change of a parameter's value, from the host, the editor,
// a preset, a state or a program file, reaches the audio units here.
#include "plugin/Quarnix.h"

#include "graphics/IGraphics.h"
#include "plugin/ParamTable.h"

#include <cmath>

using namespace Halvaren;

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

void Quarnix::UpdateParamDisplay(int index)
{
  if (index == kParamLimiterMode || index == kParamOutputVolume)
  {
    // Changing the level stages starts a fresh peak measurement: at the end of the next
    // block while audio runs, at once otherwise.
    if (audioActive.load(std::memory_order_relaxed))
      peakResetRequest.store(true, std::memory_order_relaxed);
    else
    {
      peakLeft.store(0.0, std::memory_order_relaxed);
      peakRight.store(0.0, std::memory_order_relaxed);
    }
  }
  IGraphics* graphics = GetGraphics();
  const ParamRecord* param = GetParam(index);
  if (graphics && param)
    graphics->UpdateParamControls(index, param->Value(), false);
}
