// The plug-in as a DAW runs it: float buffers through the host path (HostChain.h), in the
// host block lengths of tracking (16-128 frames) and of mixing (512, 2048), at 48 and
// 96 kHz, with every unit on, the default program and the factory's median program, block
// by block and as a stream of blocks; and many instances at once, each running 64-frame
// blocks in turn on one thread, as a host's audio thread runs its tracks; and the ratios
// between those cases that matter (short blocks against long ones, many instances against
// one), measured side by side.
//
// Every case but the ratios reports core cycles per stereo frame of the median block (or
// stream, or round of blocks) against the reference kernel of CycleReference.h, so that
// figures of different processes compare.
#include "bench/CycleReference.h"
#include "bench/HostChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using bench::ChainSetting;
using bench::HostChain;
using bench::Stopwatch;

namespace
{
constexpr double kSettleSeconds = 2.0;

// One host block of the instance, its output kept from the optimiser.
void RunBlock(HostChain& chain)
{
  chain.Run();
  benchmark::DoNotOptimize(chain.OutLeft());
}

// The setting a ratio case's state.range(0) names: 0 every unit on, 1 the default program.
ChainSetting RatioSetting(const benchmark::State& state)
{
  return state.range(0) == 0 ? ChainSetting::everyUnit : ChainSetting::defaultProgram;
}

// state.range(0): the host block in frames; state.range(1): the sample rate in Hz. A piece
// is one block, or a stream of blocks.
void RunChain(benchmark::State& state, ChainSetting setting, bool stream)
{
  const int frames = int(state.range(0));
  const double rate = double(state.range(1));
  const int blocks = stream ? std::max(1, 2048 / frames) : 1;
  HostChain chain(rate, frames, setting);
  chain.Settle(kSettleSeconds, rate);
  bench::TimeFramesInCycles(state, frames * blocks, [] {}, [&] {
    for (int b = 0; b < blocks; ++b)
      RunBlock(chain);
  });
}

void BM_SessionEveryUnit(benchmark::State& state) { RunChain(state, ChainSetting::everyUnit, false); }
void BM_SessionDefaultProgram(benchmark::State& state) { RunChain(state, ChainSetting::defaultProgram, false); }

// The same over a stream of blocks, 2048 frames' worth timed as one piece, as a host's
// audio thread runs them among its other work. A block timed alone counts its start and
// its end in full, where little runs but the recursions' dependent steps, and the clock's
// own reading (about 70 cycles); in a stream they overlap the blocks around.
void BM_SessionStreamEveryUnit(benchmark::State& state) { RunChain(state, ChainSetting::everyUnit, true); }
void BM_SessionStreamDefaultProgram(benchmark::State& state)
{
  RunChain(state, ChainSetting::defaultProgram, true);
}

// Every factory program in its own instance, block for block across them (a slow spell of
// the machine spreads over all), reported as the median program's cycles per frame and
// the worst's.
void BM_SessionFactoryMedian(benchmark::State& state)
{
  const int frames = int(state.range(0));
  const double rate = double(state.range(1));
  const int programs = Quarnix().NPresets();
  // About 40 blocks of 512 frames' worth of audio per program, and never fewer than 40.
  const int timedBlocks = std::max(40, 40 * 512 / frames);
  std::vector<std::unique_ptr<HostChain>> chains;
  for (int p = 0; p < programs; ++p)
  {
    chains.push_back(std::make_unique<HostChain>(rate, frames, ChainSetting::factoryProgram, p));
    chains.back()->Settle(1.0, rate);
  }
  std::vector<double> cycles;
  for (auto _ : state)
    cycles = bench::CyclesInTurn(programs, timedBlocks, frames, [&](int p) { RunBlock(*chains[size_t(p)]); });
  std::vector<double> sorted = cycles;
  std::sort(sorted.begin(), sorted.end());
  state.counters["cycles_per_frame"] = sorted[sorted.size() / 2];
  state.counters["worst_cycles_per_frame"] = sorted.back();
}

// count instances at 64 frames and 48 kHz, each with its own output buffers, settled.
constexpr int kInstanceFrames = 64;
std::vector<std::unique_ptr<HostChain>> SettledInstances(int count, ChainSetting setting)
{
  std::vector<std::unique_ptr<HostChain>> chains;
  for (int i = 0; i < count; ++i)
  {
    chains.push_back(std::make_unique<HostChain>(48000.0, kInstanceFrames, setting));
    chains.back()->Settle(0.5, 48000.0);
  }
  return chains;
}

// One block of each instance in turn.
void RunRound(std::vector<std::unique_ptr<HostChain>>& chains)
{
  for (auto& c : chains)
    RunBlock(*c);
}

// state.range(0) instances run one 64-frame block each in turn; a round of all of them is
// the timed piece, reported per frame of one instance.
void RunInstances(benchmark::State& state, ChainSetting setting)
{
  const int count = int(state.range(0));
  std::vector<std::unique_ptr<HostChain>> chains = SettledInstances(count, setting);
  bench::TimeFramesInCycles(state, kInstanceFrames * count, [] {}, [&] { RunRound(chains); });
}

void BM_SessionInstancesEveryUnit(benchmark::State& state) { RunInstances(state, ChainSetting::everyUnit); }
void BM_SessionInstancesDefaultProgram(benchmark::State& state)
{
  RunInstances(state, ChainSetting::defaultProgram);
}

// A ratio of two of the cases above, their pieces timed in turn (a short block against a
// long one, a round of many instances against one instance's block), so that both sides
// of every round meet the same state of the machine: with the cases timed one after the
// other, a slow spell during one of them moves the ratio by tenths. Each side runs
// untimed before its timed piece as its own case runs between two timed pieces, so that
// it meets the caches as there (the other side's work has just gone through them).
// Reports scale times the median of the rounds' time ratios (measured over reference),
// and the 10th and 90th percentiles as its range.
template <class Measured, class Reference>
void ReportRatioInTurn(benchmark::State& state, int rounds, double scale, Measured measured, Reference reference)
{
  std::vector<double> ratios;
  for (auto _ : state)
    for (int r = 0; r < rounds; ++r)
    {
      Stopwatch measuredWatch(1), referenceWatch(1);
      measured(measuredWatch);
      reference(referenceWatch);
      ratios.push_back(scale * measuredWatch.MedianNanoseconds() / referenceWatch.MedianNanoseconds());
    }
  std::sort(ratios.begin(), ratios.end());
  auto at = [&](double q) { return ratios[size_t(q * double(ratios.size() - 1) + 0.5)]; };
  state.counters["ratio"] = at(0.5);
  state.counters["ratio_p10"] = at(0.1);
  state.counters["ratio_p90"] = at(0.9);
}

// Blocks of one instance, `untimed` of them and then one timed, as in a stream of them.
void RunBlocks(HostChain& chain, Stopwatch& watch, int untimed)
{
  for (int b = 0; b < untimed; ++b)
    chain.Run();
  watch.Time([&] { RunBlock(chain); });
}

// Cycles a frame of a block of state.range(1) frames over those of a 2048-frame block,
// each instance's own, at 48 kHz; state.range(0) is 0 for every unit on, 1 for the
// default program.
void BM_SessionRatioBlocks(benchmark::State& state)
{
  constexpr double rate = 48000.0;
  constexpr int longFrames = 2048;
  const ChainSetting setting = RatioSetting(state);
  const int frames = int(state.range(1));
  HostChain shortChain(rate, frames, setting), longChain(rate, longFrames, setting);
  shortChain.Settle(kSettleSeconds, rate);
  longChain.Settle(kSettleSeconds, rate);
  ReportRatioInTurn(
      state, 1000, double(longFrames) / double(frames),
      [&](Stopwatch& w) { RunBlocks(shortChain, w, std::max(1, longFrames / frames - 1)); },
      [&](Stopwatch& w) { RunBlocks(longChain, w, 1); });
}

// Cycles a frame of each of state.range(1) instances running a 64-frame block in turn,
// over those of one instance alone; state.range(0) as above.
void BM_SessionRatioInstances(benchmark::State& state)
{
  const ChainSetting setting = RatioSetting(state);
  const int count = int(state.range(1));
  std::vector<std::unique_ptr<HostChain>> alone = SettledInstances(1, setting);
  std::vector<std::unique_ptr<HostChain>> chains = SettledInstances(count, setting);
  ReportRatioInTurn(
      state, 300, 1.0 / double(count),
      [&](Stopwatch& w) {
        RunRound(chains);
        w.Time([&] { RunRound(chains); });
      },
      [&](Stopwatch& w) { RunBlocks(*alone[0], w, 8); });
}

const std::vector<int64_t> kBlocks = {16, 32, 64, 128, 512, 2048};
const std::vector<int64_t> kRates = {48000, 96000};
} // namespace

BENCHMARK(BM_SessionEveryUnit)->ArgsProduct({kBlocks, kRates});
BENCHMARK(BM_SessionDefaultProgram)->ArgsProduct({kBlocks, kRates});
BENCHMARK(BM_SessionStreamEveryUnit)->ArgsProduct({kBlocks, {48000}});
BENCHMARK(BM_SessionStreamDefaultProgram)->ArgsProduct({kBlocks, {48000}});
BENCHMARK(BM_SessionFactoryMedian)->ArgsProduct({kBlocks, kRates})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionInstancesEveryUnit)->Arg(1)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_SessionInstancesDefaultProgram)->Arg(1)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_SessionRatioBlocks)->Args({0, 16})->Args({0, 64})->Args({1, 32})->Iterations(1);
BENCHMARK(BM_SessionRatioInstances)->Args({0, 128})->Args({1, 128})->Iterations(1);
