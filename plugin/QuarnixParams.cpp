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
  // Returns 10·2204^v, since the powers of 1.5 cancel out. For example, v = 0.5 gives 10·√2204 ≈
  // 469.5 Hz.
  double hz = v;
  if (v >= 0.0 && v <= 1.0)
  {
    const double ln15 = std::log(1.5);
    hz = std::pow(1.5, (std::log(22040.0) - std::log(10.0)) / ln15 * v + std::log(10.0) / ln15);
  }
  // The ends of the knob are held too: v = 0 gives 10 Hz, which comes out as 20 Hz, and v = 1
  // gives 22040 Hz, which comes out as 21000 Hz.
  return HoldIn(hz, 20.0, 21000.0);
}
} // namespace

void Quarnix::OnParameterChange(int index)
{
  // ApplyParameter expects the plug mutex to be held: here it takes it itself, and a program load
  // calls ApplyParameter with the mutex already held.
  MutexLock lock(GetMutex());
  ApplyParameter(index);
}

void Quarnix::ApplyParameter(int index)
{
  // An index without a record changes nothing: no unit, no hand-over and no display.
  const ParamRecord* param = GetParam(index);
  if (!param)
    return;
  const double v = param->Value();
  // For a preview target, ApplyParameterTo writes only distortion settings to the preview stage.
  // From here, the audio units get the value only through the command handed over next.
  ApplyParameterTo(index, v, ParamTarget::kPreview);
  HandOver({kCommandParam, index, v});
  UpdateParamDisplay(index);
}

void Quarnix::ApplyParamOnAudio(int index, double value)
{
  // The readouts are published after the value is applied, so they show what the units derived
  // from it.
  ApplyParameterTo(index, value, ParamTarget::kAudio);
  PublishReadouts(index);
  UpdateParamDisplay(index);
}

void Quarnix::SyncPreview()
{
  // Bit i marks parameter i as changed without the mutex, which covers indices 0 to 63. The loop
  // ends when no set bit is left: a mask of 0b101 applies parameters 0 and 2 and stops after i =
  // 2.
  uint64_t changed = TakeParamsChangedWithoutMutex();
  for (int i = 0; changed != 0; ++i, changed >>= 1)
    if (changed & 1)
      if (const ParamRecord* param = GetParam(i))
        ApplyParameterTo(i, param->Value(), ParamTarget::kPreview);
}

void Quarnix::PublishReadouts(int index)
{
  // Each readout is an atomic written with relaxed order: the value the unit derived, not the
  // parameter's own value.
  switch (index)
  {
  case kParamInputMode:
    readouts.channelMode.store(inputStage.channelMode, std::memory_order_relaxed);
    break;
  case kParamFilterCutoff:
  case kParamFilter1Type:
  case kParamFilter2Type:
  {
    double hz = 0.0;
    // Any one of the three parameters republishes all three readouts. The frequency is 0 when
    // filter A is missing or has no frequency parameter.
    if (const Dsp::Filter* filter = filterUnit.currentA)
      if (const int i = filter->findParamIndex(Dsp::Frequency); i >= 0)
        hz = filter->params()[size_t(i)];
    readouts.filterCutoffHz.store(hz, std::memory_order_relaxed);
    readouts.filterTypes[0].store(filterUnit.typeA, std::memory_order_relaxed);
    readouts.filterTypes[1].store(filterUnit.typeB, std::memory_order_relaxed);
    break;
  }
  case kParamFilterTransition:
    readouts.transitionSpeed.store(filterUnit.speed, std::memory_order_relaxed);
    break;
  case kParamRingModWaveform:
    readouts.ringWaveform.store(ringModulator.waveform, std::memory_order_relaxed);
    break;
  case kParamEqBass:
  case kParamEqMid:
  case kParamEqHigh:
  {
    // Band 0, 1 or 2 picks the low, band or high shelf and its control. This relies on Bass, Mid
    // and High following one another in that order.
    const int band = index - kParamEqBass;
    const Dsp::Filter* shelf = band == 0 ? equalizer.lowShelf.get()
                                         : (band == 1 ? equalizer.bandShelf.get() : equalizer.highShelf.get());
    const double control = band == 0 ? equalizer.lowControl : (band == 1 ? equalizer.midControl : equalizer.highControl);
    const int gain = shelf ? shelf->findParamIndex(Dsp::Gain) : -1;
    // Without a shelf or a gain parameter the readout is NaN rather than 0 dB.
    double db = std::nan("");
    if (gain >= 0)
    {
      const Dsp::ParamInfo info = shelf->paramInfo(gain);
      // The control is turned into decibels by the gain parameter's own conversion.
      db = info.toNative(info, control);
    }
    readouts.bandGainDb[band].store(db, std::memory_order_relaxed);
    break;
  }
  case kParamDumpExpand:
    readouts.dumpExpandHz.store(dumpExpand.GetDisplayCutoff(), std::memory_order_relaxed);
    // The sweep counts as high-pass from 0.5 up.
    readouts.dumpExpandHighPass.store(dumpExpand.sweep >= 0.5, std::memory_order_relaxed);
    break;
  case kParamLimiterMode:
    readouts.limiterOff.store(outputLimiter.mode == 0, std::memory_order_relaxed);
    break;
  default:
    break;
  }
}

void Quarnix::ApplyParameterTo(int index, double v, ParamTarget target)
{
  // The preview stage is the editor's copy of the distortion stage: it takes only the
  // distortion stage's settings. Everything else belongs to the audio side.
  const bool audio = target == ParamTarget::kAudio;
  // Only the audio target records into the current program. The oversampling parameter and every
  // index above it are never recorded.
  if (audio && index >= 0 && index < kParamOversampling)
    currentProgram.Set(index, v);

  // The audio target writes the audio stage, and the preview target writes the preview stage.
  auto distortionStage = [&](auto&& apply) { apply(audio ? audioStage : previewStage); };

  // The preview target stops here unless the index lies in the distortion stage's range. That
  // range covers the cases from sample-rate reduction to shaper polarity, so those indices must
  // stay contiguous.
  if (!audio && !(index >= kParamSampleRateReduction && index <= kParamShaperPolarity))
    return;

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
    // Only exactly 0.0 bypasses the filter; any other value turns it on.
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
    // One switch bypasses or enables both the ring modulator and the phaser.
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
    // The value itself is not used here. UpdateTempoSync reads the current program, which the
    // audio target has already updated above.
    UpdateTempoSync();
    break;
  case kParamSampleRateReduction:
    // The ratio is the cube of the value, so 0.5 gives 0.125 and most of the knob's travel lies at
    // small ratios.
    distortionStage([&](DistortionStage& s) { s.sampleRateReducer.ratio = v * v * v; });
    break;
  case kParamBitQuantization:
    distortionStage([&](DistortionStage& s) { s.bitReducer.SetQuantization(v); });
    break;
  case kParamGateLevel:
    distortionStage([&](DistortionStage& s) { s.noiseGate.SetLevel(v); });
    break;
  case kParamDistortionAmount:
    distortionStage([&](DistortionStage& s) { s.distortion.amount = v; });
    break;
  case kParamDistortionType:
    distortionStage([&](DistortionStage& s) { s.distortion.SetCurveType(v); });
    break;
  case kParamDistortionMode:
    distortionStage([&](DistortionStage& s) { s.distortion.SetMode(SteppedIndex(v, 2)); });
    break;
  case kParamDistortionInterpolation:
    distortionStage([&](DistortionStage& s) { s.distortion.SetInterpolation(v); });
    break;
  case kParamDistortionOnOff:
    distortionStage([&](DistortionStage& s) { s.SetUnitOn(v != 0.0); });
    break;
  case kParamShaperAmount:
    distortionStage([&](DistortionStage& s) { s.dynShaper.SetAmount(v); });
    break;
  case kParamShaperInvert:
    distortionStage([&](DistortionStage& s) { s.dynShaper.SetInvert(v); });
    break;
  case kParamShaperWaveform:
    distortionStage([&](DistortionStage& s) { s.dynShaper.SetWaveform(v); });
    break;
  case kParamShaperMode:
    distortionStage([&](DistortionStage& s) { s.dynShaper.SetMode(v); });
    break;
  case kParamShaperPolarity:
    distortionStage([&](DistortionStage& s) { s.dynShaper.SetPolarity(v); });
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
    // Values below 0.5 select mode 0, and 0.5 or above select mode 1.
    outputLimiter.mode = v < 0.5 ? 0 : 1;
    break;
  default:
    // Bypass all, pan, dry/wet and output volume are read by the audio block; the
    // oversampling and reserved parameters drive nothing.
    break;
  }
}
