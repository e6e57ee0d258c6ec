// The whole plug-in: the audio block with every unit active (in host blocks of 512 and of
// 32 frames), the same with the cutoff swept, with the filters and the bass ramping, the
// default program, every factory program, the cost of constructing one instance (hosts
// construct plug-ins while scanning) and of refreshing the curve displays.
//
// The audio cases report core cycles per stereo frame (cycles_per_frame) of the median
// block, measured against the reference kernel of CycleReference.h in the same process,
// so that figures of different processes compare; the time columns compare only within
// one process. Each
// runs in the floating-point mode every binding sets for an audio call.
#include "bench/CycleReference.h"
#include "bench/EveryUnit.h"
#include "core/DenormalScope.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSettleBlocks = 100;

enum class Setting
{
  everyUnit,
  ramping,
  defaultProgram,
};

std::unique_ptr<Quarnix> MakeInstance(int frames, bool everyUnit)
{
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, kRate, frames);
  if (everyUnit)
    bench::EveryUnitActive(*q);
  return q;
}

// Runs blocks until the smoothers and glides have settled.
void Settle(Quarnix& q, Block& b, int frames)
{
  for (int k = 0; k < kSettleBlocks * 512 / frames; ++k)
    b.Run(q);
}

void ReportCycles(benchmark::State& state, const bench::CycleRate& rate, const bench::Stopwatch& watch,
                  int frames, const char* name = "cycles_per_frame")
{
  state.counters[name] = rate.Cycles(watch, frames);
}

// state.range(0) is the host block length in frames.
void RunBlocks(benchmark::State& state, Setting setting)
{
  DenormalScope denormals;
  const int frames = static_cast<int>(state.range(0));
  auto q = MakeInstance(frames, setting != Setting::defaultProgram);
  Block b(frames);
  b.FillSine(0.7, 101.0);
  Settle(*q, b, frames);
  bench::CycleRate rate;
  bench::Stopwatch watch;
  int k = 0;
  for (auto _ : state)
  {
    // A new cutoff and bass every 512 frames keep both filter slots and the equaliser's
    // low shelf redesigning on every sample.
    if (setting == Setting::ramping && (k++ * frames) % 512 == 0)
    {
      const int r = k * frames / 512;
      SetParam(*q, kParamFilterCutoff, 0.3 + 0.4 * ((r % 64) / 64.0));
      SetParam(*q, kParamEqBass, 0.3 + 0.4 * ((r % 32) / 32.0));
    }
    rate.Sample();
    watch.Time([&] { b.Run(*q); });
    benchmark::DoNotOptimize(b.outLeft.data());
  }
  ReportCycles(state, rate, watch, frames);
  // Seconds of audio per second of processing on one core.
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_QuarnixBlockEveryUnit(benchmark::State& state) { RunBlocks(state, Setting::everyUnit); }
void BM_QuarnixBlockFiltersRamping(benchmark::State& state) { RunBlocks(state, Setting::ramping); }
void BM_QuarnixBlockDefaultProgram(benchmark::State& state) { RunBlocks(state, Setting::defaultProgram); }

// Every unit on, the filter cutoff automated with a new value every block, so that both
// filter slots glide on every sample; beside it, block for block, the same chain settled.
// sweep_vs_settled is the ratio of their times.
void BM_QuarnixFilterSweep(benchmark::State& state)
{
  DenormalScope denormals;
  constexpr int frames = 512;
  auto sweeping = MakeInstance(frames, true);
  auto settled = MakeInstance(frames, true);
  Block b(frames);
  b.FillSine(0.7, 101.0);
  Settle(*sweeping, b, frames);
  Settle(*settled, b, frames);
  bench::CycleRate rate;
  bench::Stopwatch sweepWatch, settledWatch;
  int k = 0;
  for (auto _ : state)
  {
    ++k;
    SetParam(*sweeping, kParamFilterCutoff, 0.3 + 0.4 * ((k % 64) / 64.0));
    rate.Sample();
    sweepWatch.Time([&] { b.Run(*sweeping); });
    benchmark::DoNotOptimize(b.outLeft.data());
    settledWatch.Time([&] { b.Run(*settled); });
    benchmark::DoNotOptimize(b.outLeft.data());
  }
  ReportCycles(state, rate, sweepWatch, frames);
  ReportCycles(state, rate, settledWatch, frames, "settled_cycles_per_frame");
  state.counters["sweep_vs_settled"] = sweepWatch.MedianNanoseconds() / settledWatch.MedianNanoseconds();
}

// Every factory program in turn, settled on the sine, then timed: the median and the
// worst program's cycles per frame, and which program that is.
void BM_QuarnixFactoryPrograms(benchmark::State& state)
{
  DenormalScope denormals;
  constexpr int frames = 512;
  constexpr int kTimedBlocks = 40;
  const int programs = Quarnix().NPresets();
  std::vector<std::unique_ptr<Quarnix>> instances;
  Block b(frames);
  b.FillSine(0.7, 101.0);
  for (int p = 0; p < programs; ++p)
  {
    instances.push_back(MakeInstance(frames, false));
    instances.back()->RestorePreset(p);
    Settle(*instances.back(), b, frames);
  }
  std::vector<double> cycles;
  for (auto _ : state)
    cycles = bench::CyclesInTurn(programs, kTimedBlocks, frames, [&](int p) {
      b.Run(*instances[size_t(p)]);
      benchmark::DoNotOptimize(b.outLeft.data());
    });
  std::vector<double> sorted = cycles;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_cycles_per_frame"] = sorted[sorted.size() / 2];
  state.counters["worst_cycles_per_frame"] = sorted.back();
  state.counters["worst_program"] = double(std::max_element(cycles.begin(), cycles.end()) - cycles.begin());
}

void BM_QuarnixConstruction(benchmark::State& state)
{
  for (auto _ : state)
  {
    auto q = std::make_unique<Quarnix>();
    benchmark::DoNotOptimize(q.get());
  }
}

// What the editor's timer does under the plug mutex when both curve previews and the
// draw area's columns are refreshed (the audio thread waits that long at most), for every
// distortion type in turn with the slowest mode and interpolation.
void BM_QuarnixCurveDisplay(benchmark::State& state)
{
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, kRate, 512);
  SetParam(*q, kParamDistortionMode, 1.0);
  SetParam(*q, kParamDistortionInterpolation, 1.0);
  SetParam(*q, kParamShaperAmount, 0.6);
  int type = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    SetParam(*q, kParamDistortionType, (type++ % 43) / 42.0);
    q->RequestCurveDisplay(Quarnix::kCurveDisplayColumns | Quarnix::kCurveDisplayCurvePreview |
                               Quarnix::kCurveDisplayShaperPreview,
                           Quarnix::kEmphasisCurve);
    state.ResumeTiming();
    q->ApplyCurveDisplay();
  }
}
} // namespace

BENCHMARK(BM_QuarnixBlockEveryUnit)->Arg(512)->Arg(32);
BENCHMARK(BM_QuarnixFilterSweep);
BENCHMARK(BM_QuarnixBlockFiltersRamping)->Arg(512)->Arg(32);
BENCHMARK(BM_QuarnixBlockDefaultProgram)->Arg(512);
BENCHMARK(BM_QuarnixFactoryPrograms)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarnixConstruction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarnixCurveDisplay)->Unit(benchmark::kMicrosecond);
