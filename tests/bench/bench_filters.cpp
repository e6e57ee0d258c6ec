// Cost of the filter effect and the equaliser stage (equaliser, then dump/expand) in core
// cycles per stereo frame (CycleReference.h), at 48 kHz in 512-frame blocks, in three situations:
//   settled  - parameters standing still, only the direct-form steps run;
//   ramping  - every parameter moved before every block, so every filter glides and is
//              redesigned on every sample (the worst case of host automation);
//   silence  - blocks of silence after loud noise and ten seconds of silence, where
//              free-decaying filter states would have reached denormal numbers.
#include <benchmark/benchmark.h>

#include "bench/BenchTiming.h"
#include "bench/CycleReference.h"
#include "core/DenormalScope.h"
#include "units/ChainTestSignals.h"
#include "units/Equalizer.h"
#include "units/FilterUnit.h"

namespace
{
using namespace Halvaren;

using namespace bench;

enum Situation : int
{
  kSettled = 0,
  kRamping = 1,
  kSilence = 2,
};

// Times process on noise blocks (or silent ones), with automate(block number) called
// before each block in the ramping situation.
template <class Process, class Automate>
void TimeBlocks(benchmark::State& state, Process process, Automate automate)
{
  DenormalScope denormals; // the bindings' floating-point mode, in which the units run
  const auto situation = static_cast<Situation>(state.range(0));
  StereoBuffer noise, work;
  FillNoise(noise, kBlock, 0.9);
  work.Reserve(kBlock);
  long k = 0;
  auto load = [&](bool quiet) {
    for (int i = 0; i < kBlock; ++i)
    {
      work.left[i] = quiet ? 0.0 : noise.left[i];
      work.right[i] = quiet ? 0.0 : noise.right[i];
    }
    if (situation == kRamping)
      automate(k);
    ++k;
  };
  for (int n = 0; n < kSettleBlocks; ++n)
  {
    load(false);
    process(work);
  }
  for (int n = 0; situation == kSilence && n < kSilenceBlocks; ++n)
  {
    load(true);
    process(work);
  }
  TimeFramesInCycles(
    state, kBlock, [&] { load(situation == kSilence); },
    [&] {
      process(work);
      benchmark::DoNotOptimize(work.left[kBlock - 1]);
    });
}

// Filter unit with the type in both slots, drive on, balance in the middle.
void BM_FilterUnit(benchmark::State& state)
{
  FilterUnit unit;
  unit.SetSampleRate(kRate);
  unit.ResizeBuffers(kBlock);
  unit.saturator.SelectTable(nullptr);
  unit.saturator.amount = 0.5;
  unit.balanceCoeff = 0.9777;
  unit.balanceInput = 0.0223;
  unit.balance = 0.5;
  const auto type = static_cast<int32_t>(state.range(1));
  unit.SetTypeA(type);
  unit.SetTypeB(type);
  unit.SetCutoff(1200.0);
  unit.SetResonance(0.4);
  unit.ResetFilters();
  TimeBlocks(state, [&](StereoBuffer& b) { unit.ProcessBlock(b, kBlock); },
             [&](long k) {
               unit.SetCutoff(k % 2 ? 800.0 : 2500.0);
               unit.SetResonance(k % 2 ? 0.3 : 0.6);
             });
}
BENCHMARK(BM_FilterUnit)
  ->ArgsProduct({{kSettled, kRamping, kSilence}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}})
  ->ArgNames({"situation", "type"});

// The equaliser stage as the audio block runs it: equaliser, then dump/expand.
void BM_EqualizerStage(benchmark::State& state)
{
  Equalizer eq;
  DumpExpand de;
  eq.SetSampleRate(kRate);
  de.SetSampleRate(kRate);
  eq.SetLowControl(0.7);
  eq.SetMidControl(0.4);
  eq.SetHighControl(0.6);
  de.SetSweep(state.range(1) / 100.0);
  eq.ResetFilters();
  de.ResetFilters();
  TimeBlocks(state,
             [&](StereoBuffer& b) {
               eq.ProcessBlock(b, kBlock);
               de.ProcessBlock(b, kBlock);
             },
             [&](long k) {
               const double v = k % 2 ? 0.3 : 0.7;
               eq.SetLowControl(v);
               eq.SetMidControl(1.0 - v);
               eq.SetHighControl(v);
               de.SetSweep(k % 2 ? 0.3 : 0.7); // both of its filters move across the centre
             });
}
BENCHMARK(BM_EqualizerStage)
  ->ArgsProduct({{kSettled, kRamping, kSilence}, {50, 25}})
  ->ArgNames({"situation", "sweep_percent"});
} // namespace
