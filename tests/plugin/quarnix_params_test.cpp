/*
 * Sets each parameter through SetParam on a fresh Quarnix and checks the unit fields it drives,
 * then checks that the current program keeps the normalized value exactly as given. A second test
 * shows that the oversampling parameter leaves no value of its own in the program.
 */
#include "QuarnixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace Halvaren;
using namespace qxtest;

namespace
{
TEST(QuarnixParams, EachParameterReachesItsUnits)
{
  // One case: a parameter id, the normalized value to set, and a check on the units that value
  // must reach.
  struct Case
  {
    int id;
    double v;
    std::function<void(const Quarnix&)> check;
  };
  const double pi = std::numbers::pi;
  // Several ids appear more than once so that their mapping shows at its ends and at a middle
  // point. Cutoff runs from 20 Hz at 0 to 21000 Hz at 1, with 0.5 giving about 469.47 Hz. A filter
  // type index is the value times 11, so 6/11 gives 6. Transition is 2048 samples at 0.2 and 512
  // samples at both 0.5 and 1.0. Limiter mode switches from 0 to 1 between 0.49 and 0.5. The
  // expected increments for ring modulation and the phaser use 44100 Hz.
  const Case cases[] = {
      {kParamInputVolume, 0.3, [](const Quarnix& q) { EXPECT_EQ(q.inputStage.volume, 0.3); }},
      {kParamInputDCOffset, 0.8, [](const Quarnix& q) { EXPECT_EQ(q.inputStage.offsetValue, 0.8); }},
      {kParamInputSaturation, 0.4, [](const Quarnix& q) { EXPECT_EQ(q.inputStage.saturator.amount, 0.4); }},
      {kParamInputMode, 0.6, [](const Quarnix& q) { EXPECT_EQ(q.inputStage.channelMode, 2); }},
      {kParamFilterOnOff, 0.0, [](const Quarnix& q) { EXPECT_TRUE(q.filterUnit.bypass); }},
      {kParamFilterDrive, 0.45, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.saturator.amount, 0.45); }},
      {kParamFilterBalance, 0.3, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.balance, 0.3); }},
      {kParamFilterCutoff, 0.0, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.cutoff, 20.0); }},
      {kParamFilterCutoff, 0.5, [](const Quarnix& q) { EXPECT_NEAR(q.filterUnit.cutoff, 469.47, 0.01); }},
      {kParamFilterCutoff, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.cutoff, 21000.0); }},
      {kParamFilterResonance, 0.6, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.resonance, 0.6); }},
      {kParamFilter1Type, 6.0 / 11, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.typeA, 6); }},
      {kParamFilter2Type, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.typeB, 11); }},
      {kParamFilterTransition, 0.2, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.transitionSamples, 2048); }},
      {kParamFilterTransition, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.transitionSamples, 512); }},
      {kParamFilterTransition, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.filterUnit.transitionSamples, 512); }},
      {kParamEqBass, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.equalizer.lowControl, 1.0); }},
      {kParamEqMid, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.equalizer.midControl, 0.5); }},
      {kParamEqHigh, 0.0, [](const Quarnix& q) { EXPECT_EQ(q.equalizer.highControl, 0.0); }},
      {kParamDumpExpand, 0.25, [](const Quarnix& q) { EXPECT_EQ(q.dumpExpand.sweep, 0.25); }},
      {kParamModulationOnOff, 0.0, [](const Quarnix& q) { EXPECT_TRUE(q.ringModulator.bypass && q.phaser.bypass); }},
      {kParamRingModAmount, 0.7, [](const Quarnix& q) { EXPECT_EQ(q.ringModulator.amount, 0.7); }},
      {kParamRingModFrequency, 0.25,
       [](const Quarnix& q) { EXPECT_DOUBLE_EQ(q.ringModulator.osc2.increment, 2.0 * 1000.0 / 44100.0); }},
      {kParamRingModWaveform, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.ringModulator.osc1.waveform, PolyBLEP::kSawtooth); }},
      {kParamPhaserDepth, 0.9, [](const Quarnix& q) { EXPECT_EQ(q.phaser.depth, 0.9); }},
      {kParamPhaserFeedback, 0.5, [](const Quarnix& q) { EXPECT_DOUBLE_EQ(q.phaser.feedback, 0.4995); }},
      {kParamPhaserRate, 1.0,
       [pi](const Quarnix& q) { EXPECT_DOUBLE_EQ(q.phaser.lfoIncrement, 1.0 / 44100.0 * 2.0 * pi * 20.0); }},
      {kParamSampleRateReduction, 0.5,
       [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().sampleRateReducer.ratio, 0.125);
                              // The sample rate reduction ratio must land in both the audio stage
                              // and the preview stage.
                              EXPECT_EQ(q.PreviewStage().sampleRateReducer.ratio, 0.125); }},
      {kParamBitQuantization, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().bitReducer.bits, 16.75); }},
      {kParamBitQuantization, 0.0, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().bitReducer.bits, 1.0); }},
      {kParamBitQuantization, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.PreviewStage().bitReducer.bits, 64.0); }},
      {kParamGateLevel, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().noiseGate.threshold, 0.0625); }},
      {kParamDistortionAmount, 0.6, [](const Quarnix& q) { EXPECT_EQ(q.PreviewStage().distortion.amount, 0.6); }},
      {kParamDistortionType, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().distortion.curveType, 42); }},
      {kParamDistortionMode, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().distortion.mode, 2); }},
      {kParamDistortionInterpolation, 0.0,
       [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().distortion.GetCurrentCurve()->interpolation, kInterpolationNone); }},
      {kParamDistortionOnOff, 0.0,
       [](const Quarnix& q) { EXPECT_TRUE(q.AudioStage().bitReducer.bypass && q.AudioStage().distortion.bypass &&
                                          q.AudioStage().dynShaper.bypass && q.PreviewStage().sampleRateReducer.bypass); }},
      {kParamShaperAmount, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().dynShaper.amount, 0.25); }},
      {kParamShaperInvert, 0.2, [](const Quarnix& q) { EXPECT_TRUE(q.AudioStage().dynShaper.invert); }},
      {kParamShaperWaveform, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().dynShaper.waveform, 2); }},
      {kParamShaperMode, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.AudioStage().dynShaper.mode, 2); }},
      {kParamShaperPolarity, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.PreviewStage().dynShaper.polarity, 1); }},
      {kParamOutputSaturation, 0.35, [](const Quarnix& q) { EXPECT_EQ(q.outputSaturator.amount, 0.35); }},
      {kParamLimiterLevel, 0.45, [](const Quarnix& q) { EXPECT_EQ(q.outputLimiter.threshold, 0.45); }},
      {kParamLimiterMode, 0.49, [](const Quarnix& q) { EXPECT_EQ(q.outputLimiter.mode, 0); }},
      {kParamLimiterMode, 0.5, [](const Quarnix& q) { EXPECT_EQ(q.outputLimiter.mode, 1); }},
      {kParamOutputPan, 0.2, [](const Quarnix& q) { EXPECT_EQ(q.currentProgram.outputPan, 0.2); }},
      {kParamBypassAll, 1.0, [](const Quarnix& q) { EXPECT_EQ(q.currentProgram.bypassAll, 1.0); }},
  };
  // Each case builds its own instance, so that no value set by an earlier case can satisfy a later
  // check.
  for (const Case& c : cases)
  {
    // Nothing here calls Prepare, so every rate-dependent expectation rests on the instance's
    // default sample rate.
    Quarnix q;
    SetParam(q, c.id, c.v);
    // The trace names the id and value, so that a failure inside a check lambda points back to its
    // case.
    SCOPED_TRACE(testing::Message() << "parameter " << c.id << " = " << c.v);
    c.check(q);
    // The program must keep the normalized value untouched, compared with exact equality, whatever
    // mapping the units apply.
    EXPECT_EQ(q.currentProgram.Get(c.id), c.v);
  }
}

// Oversampling is the one parameter that AudioValues in the hand-over test stops short of.
TEST(QuarnixParams, OversamplingIsNotStoredInTheProgram)
{
  Quarnix q;
  SetParam(q, kParamOversampling, 1.0);
  // After setting oversampling to 1.0, the program's slot still reads 0.0.
  EXPECT_EQ(q.currentProgram.Get(kParamOversampling), 0.0);
}
} // namespace
