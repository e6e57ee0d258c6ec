// Cost of the chain units in time per stereo frame, at 48 kHz in 512-frame blocks: each
// unit settled, and each unit with a recursive state in a block of silence that follows
// a loud block and ten seconds of silence (where free-decaying states would have
// reached denormal numbers).
#include <benchmark/benchmark.h>

#include "bench/BenchTiming.h"
#include "core/DenormalScope.h"
#include "units/ChainTestSignals.h"
#include "units/InputProcessor.h"
#include "units/OutputUnits.h"
#include "units/Phaser.h"
#include "units/RingModulator.h"
#include "units/SaturatorTestCurve.h"
#include "units/StateVariableFilter.h"

namespace
{
using namespace Halvaren;

using namespace bench;

// Reports the time per stereo frame.
void CountFrames(benchmark::State& state)
{
  state.counters["per_frame"] =
    benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Settles the unit on noise, then times noise blocks, or, with silent set, silent blocks
// after ten seconds of silence.
template <class Process>
void RunBlocks(benchmark::State& state, Process process, bool silent)
{
  DenormalScope denormals; // the bindings' floating-point mode, in which the units run
  StereoBuffer noise, work;
  FillNoise(noise, kBlock, 0.9);
  work.Reserve(kBlock);
  auto load = [&](bool quiet) {
    for (int i = 0; i < kBlock; ++i)
    {
      work.left[i] = quiet ? 0.0 : noise.left[i];
      work.right[i] = quiet ? 0.0 : noise.right[i];
    }
  };
  for (int k = 0; k < kSettleBlocks; ++k)
  {
    load(false);
    process(work);
  }
  if (silent)
    for (int k = 0; k < kSilenceBlocks; ++k)
    {
      load(true);
      process(work);
    }
  for (auto _ : state)
  {
    load(silent);
    process(work);
    benchmark::DoNotOptimize(work.left[kBlock - 1]);
  }
  CountFrames(state);
}

void BM_Saturator(benchmark::State& state)
{
  BasicSaturator<SaturatorTestCurve> s(0);
  s.SelectTable(nullptr);
  s.amount = 0.7;
  RunBlocks(state, [&](StereoBuffer& b) { s.ProcessBlock(b, kBlock); }, false);
}
BENCHMARK(BM_Saturator);

void BM_InputStage(benchmark::State& state)
{
  BasicInputProcessor<SaturatorTestCurve> in;
  in.channelMode = kChannelsSwapped;
  in.volume = 0.8;
  in.offsetValue = 0.6;
  in.saturator.SelectTable(nullptr);
  in.saturator.amount = 0.7;
  RunBlocks(state, [&](StereoBuffer& b) { in.ProcessBlock(b, kBlock); }, false);
}
BENCHMARK(BM_InputStage);

void BM_RingModulator(benchmark::State& state)
{
  RingModulator rm;
  rm.SetSampleRate(kRate);
  rm.SetFrequency(0.1);
  rm.SetWaveform(static_cast<int32_t>(state.range(0)));
  rm.amount = 0.8;
  RunBlocks(state, [&](StereoBuffer& b) { rm.ProcessBlock(b, kBlock); }, false);
}
BENCHMARK(BM_RingModulator)->DenseRange(0, 4)->ArgName("waveform");

void BM_Phaser(benchmark::State& state)
{
  Phaser p;
  p.SetSampleRate(kRate);
  p.SetFeedback(0.95);
  p.depth = 0.9;
  RunBlocks(state, [&](StereoBuffer& b) { p.ProcessBlock(b, kBlock); }, state.range(0) != 0);
}
BENCHMARK(BM_Phaser)->Arg(0)->Arg(1)->ArgName("silence_after_loud");

template <int Mode>
void BM_StateVariable(benchmark::State& state)
{
  StateVariableFilter<Mode, 2> f;
  f.SetSampleRate(kRate);
  f.SetCutoff(800.0);
  f.SetResonance(0.4);
  RunBlocks(state, [&](StereoBuffer& b) { f.ProcessBlock(b, kBlock); }, state.range(0) != 0);
}
BENCHMARK(BM_StateVariable<kSvLowPass>)->Arg(0)->Arg(1)->ArgName("silence_after_loud");
BENCHMARK(BM_StateVariable<kSvHighPass>)->Arg(0)->Arg(1)->ArgName("silence_after_loud");

void BM_EnvFollower(benchmark::State& state)
{
  EnvFollower env;
  env.SetSampleRate(kRate);
  // A short release, so that ten seconds of free decay would end among the denormals.
  env.SetTimes(0.01, 0.01);
  RunBlocks(state, [&](StereoBuffer& b) { env.ProcessBlock(b, kBlock); }, state.range(0) != 0);
}
BENCHMARK(BM_EnvFollower)->Arg(0)->Arg(1)->ArgName("silence_after_loud");

void BM_OutputLimiter(benchmark::State& state)
{
  OutputLimiter lim;
  lim.threshold = 0.5;
  RunBlocks(state, [&](StereoBuffer& b) {
    for (int i = 0; i < kBlock; ++i)
    {
      lim.UpdateKnee();
      b.left[i] = lim.ProcessSample(b.left[i]);
      b.right[i] = lim.ProcessSample(b.right[i]);
    }
  }, false);
}
BENCHMARK(BM_OutputLimiter);
} // namespace
