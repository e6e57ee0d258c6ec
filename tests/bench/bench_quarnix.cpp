// The whole plug-in: the audio block with every unit active, the same with the filters
// ramping, and the cost of constructing one instance (hosts construct plug-ins while
// scanning). Block times are also reported as multiples of real time.
#include "plugin/QuarnixTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

void EveryUnitActive(Quarnix& q)
{
  const std::pair<int, double> values[] = {
      {kParamInputSaturation, 0.4}, {kParamFilterOnOff, 1.0},     {kParamFilterDrive, 0.5},
      {kParamFilterCutoff, 0.6},    {kParamFilterResonance, 0.5}, {kParamFilter1Type, 2.0 / 11},
      {kParamFilter2Type, 6.0 / 11}, {kParamFilterBalance, 0.5},  {kParamModulationOnOff, 1.0},
      {kParamRingModAmount, 0.5},   {kParamRingModFrequency, 0.1}, {kParamPhaserDepth, 0.8},
      {kParamPhaserFeedback, 0.6},  {kParamPhaserRate, 0.05},     {kParamDistortionOnOff, 1.0},
      {kParamDistortionAmount, 0.7}, {kParamDistortionType, 20.0 / 42}, {kParamDistortionInterpolation, 1.0},
      {kParamShaperAmount, 0.6},    {kParamGateLevel, 0.2},       {kParamBitQuantization, 0.9},
      {kParamSampleRateReduction, 0.9}, {kParamEqBass, 0.7},      {kParamEqMid, 0.4},
      {kParamEqHigh, 0.6},          {kParamDumpExpand, 0.3},      {kParamOutputSaturation, 0.3},
      {kParamOutputPan, 0.4},       {kParamDryWet, 0.9},          {kParamLimiterMode, 1.0},
      {kParamLimiterLevel, 0.6},    {kParamOutputVolume, 0.8},
  };
  for (auto [id, v] : values)
    SetParam(q, id, v);
}

void RunBlocks(benchmark::State& state, bool ramping)
{
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, kRate, kFrames);
  EveryUnitActive(*q);
  Block b(kFrames);
  b.FillSine(0.7, 101.0);
  int k = 0;
  for (auto _ : state)
  {
    if (ramping)
    {
      // A new cutoff every block keeps both filters redesigning every sample.
      SetParam(*q, kParamFilterCutoff, 0.3 + 0.4 * ((k++ % 64) / 64.0));
      SetParam(*q, kParamEqBass, 0.3 + 0.4 * ((k % 32) / 32.0));
    }
    b.Run(*q);
    benchmark::DoNotOptimize(b.outLeft.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // Seconds of audio per second of processing on one core.
  state.counters["x_realtime"] = benchmark::Counter(double(kFrames) / kRate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_QuarnixBlockEveryUnit(benchmark::State& state) { RunBlocks(state, false); }
void BM_QuarnixBlockFiltersRamping(benchmark::State& state) { RunBlocks(state, true); }

void BM_QuarnixConstruction(benchmark::State& state)
{
  for (auto _ : state)
  {
    auto q = std::make_unique<Quarnix>();
    benchmark::DoNotOptimize(q.get());
  }
}
} // namespace

BENCHMARK(BM_QuarnixBlockEveryUnit);
BENCHMARK(BM_QuarnixBlockFiltersRamping);
BENCHMARK(BM_QuarnixConstruction)->Unit(benchmark::kMillisecond);
