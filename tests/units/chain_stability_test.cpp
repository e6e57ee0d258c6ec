// Every unit of the input, modulation and output ends, with every type and the controls
// at both extremes, at every common sample rate: white noise in, finite output out.
#include <gtest/gtest.h>

#include "ChainTestSignals.h"
#include "SaturatorTestCurve.h"
#include "units/InputProcessor.h"
#include "units/OutputUnits.h"
#include "units/Phaser.h"
#include "units/RingModulator.h"
#include "units/StateVariableFilter.h"

namespace
{
using namespace Halvaren;

// Each unit is built afresh and run at every one of these rates.
constexpr double kRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 96000.0};
// 40 blocks of 512 give 20480 frames: about 0.93 s at 22050 Hz and 0.21 s at 96000 Hz.
constexpr int kBlock = 512;
constexpr int kBlocks = 40; // about 0.2 to 1 s

// Runs blocks of loud white noise through process and checks every output sample.
template <class Process>
void ExpectFiniteOnNoise(Process process, const char* what, double fs)
{
  // One buffer serves every block; FillNoise overwrites all kBlock frames each time, so state
  // passes from block to block only inside the unit.
  StereoBuffer b;
  for (int k = 0; k < kBlocks; ++k)
  {
    // Noise in [-4, 4], four times the [-1, 1] range the curve table covers.
    FillNoise(b, kBlock, 4.0);
    process(b);
    ASSERT_TRUE(AllFinite(b, kBlock)) << what << " at " << fs << " Hz, block " << k;
  }
}

// The filter type is a template argument, so each type is its own instantiation and is swept once
// per rate below.
template <int Mode>
void SweepStateVariable(double fs)
{
  // Cutoffs run from 0 through the audio band to 1e9, far above any Nyquist frequency, each with
  // resonance at both ends.
  for (double cutoff : {0.0, 20.0, 20000.0, 1e9})
    for (double res : {0.0, 1.0})
    {
      StateVariableFilter<Mode, 2> f;
      f.SetSampleRate(fs);
      f.SetCutoff(cutoff);
      f.SetResonance(res);
      ExpectFiniteOnNoise([&](StereoBuffer& b) { f.ProcessBlock(b, kBlock); }, "state-variable filter", fs);
      // A fresh filter for the per-sample path, so no state carries over from the block run; it
      // takes cutoff 1.0 for the upper settings and 0.0 for the rest, on the left channel only.
      StateVariableFilter<Mode, 2> g;
      g.SetSampleRate(fs);
      ExpectFiniteOnNoise([&](StereoBuffer& b) {
        for (int i = 0; i < kBlock; ++i)
          b.left[i] = g.ProcessSample(b.left[i], cutoff > 1.0 ? 1.0 : 0.0, res);
      }, "state-variable sample function", fs);
    }
}

TEST(ChainUnitsStability, WhiteNoiseGivesFiniteOutputEverywhere)
{
  for (double fs : kRates)
  {
    // Every channel mode from 0 to 4, with the offset at 0 and at 1.
    for (int mode = 0; mode <= 4; ++mode)
      for (double offset : {0.0, 1.0})
      {
        BasicInputProcessor<SaturatorTestCurve> in;
        in.channelMode = mode;
        in.offsetValue = offset;
        in.saturator.SelectTable(nullptr);
        in.saturator.amount = 1.0;
        ExpectFiniteOnNoise([&](StereoBuffer& b) { in.ProcessBlock(b, kBlock); }, "input stage", fs);
      }

    // Waveforms 0 to 4, each at a near-zero and at a full frequency setting.
    for (int w = 0; w <= 4; ++w)
      for (double freq : {0.001, 1.0})
      {
        RingModulator rm;
        rm.SetSampleRate(fs);
        rm.SetFrequency(freq);
        rm.SetWaveform(w);
        rm.amount = 1.0;
        ExpectFiniteOnNoise([&](StereoBuffer& b) { rm.ProcessBlock(b, kBlock); }, "ring modulator", fs);
      }

    // Rate and feedback each at 0 and 1, with depth at full.
    for (double rate : {0.0, 1.0})
      for (double feedback : {0.0, 1.0})
      {
        Phaser p;
        p.SetSampleRate(fs);
        p.SetRate(rate);
        p.SetFeedback(feedback);
        p.depth = 1.0;
        ExpectFiniteOnNoise([&](StereoBuffer& b) { p.ProcessBlock(b, kBlock); }, "phaser", fs);
      }

    SweepStateVariable<kSvLowPass>(fs);
    SweepStateVariable<kSvHighPass>(fs);
    SweepStateVariable<kSvBandPass>(fs);
    SweepStateVariable<kSvBandStop>(fs);

    EnvFollower env;
    env.SetSampleRate(fs);
    env.SetTimes(0.01, 0.5);
    ExpectFiniteOnNoise([&](StereoBuffer& b) { env.ProcessBlock(b, kBlock); }, "envelope follower", fs);
    // Even after loud noise, the left envelope must stay at most 1.0.
    EXPECT_LE(env.envelopeLeft, 1.0);

    for (double threshold : {0.0, 1.0})
    {
      OutputLimiter lim;
      lim.threshold = threshold;
      // The limiter runs one sample at a time, left then right, with UpdateKnee before each frame.
      ExpectFiniteOnNoise([&](StereoBuffer& b) {
        for (int i = 0; i < kBlock; ++i)
        {
          lim.UpdateKnee();
          b.left[i] = lim.ProcessSample(b.left[i]);
          b.right[i] = lim.ProcessSample(b.right[i]);
        }
      }, "limiter", fs);
    }
  }
}
} // namespace
