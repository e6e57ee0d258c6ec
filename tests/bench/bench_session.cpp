// The plug-in as a DAW runs it: float buffers through the host path (HostChain.h), in the
// host block lengths of tracking (16-128 frames) and of mixing (512, 2048), at 48 and
// 96 kHz, with every unit on, the default program and the factory's median program, block
// by block and as a stream of blocks; and many instances at once, each running 64-frame
// blocks in turn on one thread, as a host's audio thread runs its tracks.
//
// Every case reports core cycles per stereo frame of the median block (or stream, or round
// of blocks) against the reference kernel of CycleReference.h, so that figures of
// different processes compare.
#include "bench/CycleReference.h"
#include "bench/HostChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using bench::ChainSetting;
using bench::HostChain;

namespace
{
constexpr double kSettleSeconds = 2.0;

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
    {
      chain.Run();
      benchmark::DoNotOptimize(chain.OutLeft());
    }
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
    cycles = bench::CyclesInTurn(programs, timedBlocks, frames, [&](int p) {
      chains[size_t(p)]->Run();
      benchmark::DoNotOptimize(chains[size_t(p)]->OutLeft());
    });
  std::vector<double> sorted = cycles;
  std::sort(sorted.begin(), sorted.end());
  state.counters["cycles_per_frame"] = sorted[sorted.size() / 2];
  state.counters["worst_cycles_per_frame"] = sorted.back();
}

// state.range(0) instances, each with its own output buffers, run one 64-frame block each
// in turn; a round of all of them is the timed piece, reported per frame of one instance.
void RunInstances(benchmark::State& state, ChainSetting setting)
{
  constexpr int frames = 64;
  constexpr double rate = 48000.0;
  const int count = int(state.range(0));
  std::vector<std::unique_ptr<HostChain>> chains;
  for (int i = 0; i < count; ++i)
    chains.push_back(std::make_unique<HostChain>(rate, frames, setting));
  for (auto& c : chains)
    c->Settle(0.5, rate);
  bench::TimeFramesInCycles(state, frames * count, [] {}, [&] {
    for (auto& c : chains)
    {
      c->Run();
      benchmark::DoNotOptimize(c->OutLeft());
    }
  });
}

void BM_SessionInstancesEveryUnit(benchmark::State& state) { RunInstances(state, ChainSetting::everyUnit); }
void BM_SessionInstancesDefaultProgram(benchmark::State& state)
{
  RunInstances(state, ChainSetting::defaultProgram);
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
