// The whole plug-in: the audio block with every unit active (in host blocks of 512 and of
// 32 frames), the same with the filters ramping, the default program, the cost of
// constructing one instance (hosts construct plug-ins while scanning) and of refreshing
// the curve displays. Block times are also reported as multiples of real time and as time
// per stereo frame.
#include "bench/EveryUnit.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr double kRate = 48000.0;

enum class Setting
{
  everyUnit,
  ramping,
  defaultProgram,
};

// state.range(0) is the host block length in frames.
void RunBlocks(benchmark::State& state, Setting setting)
{
  const int frames = static_cast<int>(state.range(0));
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, kRate, frames);
  if (setting != Setting::defaultProgram)
    bench::EveryUnitActive(*q);
  Block b(frames);
  b.FillSine(0.7, 101.0);
  int k = 0;
  for (auto _ : state)
  {
    // A new cutoff every 512 frames keeps both filters redesigning every sample.
    if (setting == Setting::ramping && (k++ * frames) % 512 == 0)
    {
      const int r = k * frames / 512;
      SetParam(*q, kParamFilterCutoff, 0.3 + 0.4 * ((r % 64) / 64.0));
      SetParam(*q, kParamEqBass, 0.3 + 0.4 * ((r % 32) / 32.0));
    }
    b.Run(*q);
    benchmark::DoNotOptimize(b.outLeft.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  // Seconds of audio per second of processing on one core.
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_QuarnixBlockEveryUnit(benchmark::State& state) { RunBlocks(state, Setting::everyUnit); }
void BM_QuarnixBlockFiltersRamping(benchmark::State& state) { RunBlocks(state, Setting::ramping); }
void BM_QuarnixBlockDefaultProgram(benchmark::State& state) { RunBlocks(state, Setting::defaultProgram); }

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
BENCHMARK(BM_QuarnixBlockFiltersRamping)->Arg(512)->Arg(32);
BENCHMARK(BM_QuarnixBlockDefaultProgram)->Arg(512);
BENCHMARK(BM_QuarnixConstruction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarnixCurveDisplay)->Unit(benchmark::kMicrosecond);
