// The distortion stage on one host-sized block, and the factory tables that every plug-in
// construction (and so every host scan) builds.
#include "units/DistortionStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
using namespace Halvaren;

constexpr int kFrames = 512;

void BM_DistortionStageBlock(benchmark::State& state)
{
  DistortionDataProvider provider;
  DistortionStage stage(&provider);
  stage.distortion.Init();
  stage.SetSampleRate(48000.0);
  stage.ResizeBuffers(kFrames);
  stage.sampleRateReducer.ratio = 0.6 * 0.6 * 0.6;
  stage.bitReducer.SetQuantization(0.7);
  stage.noiseGate.SetLevel(0.2);
  stage.distortion.amount = 0.8;
  stage.distortion.SetCurveType(20 / 42.0);
  stage.distortion.SetMode(2);
  stage.distortion.SetInterpolation(1.0); // cosine
  stage.dynShaper.SetAmount(0.7);
  stage.dynShaper.SetMode(1.0); // boost and pre-gain
  stage.dynShaper.SetWaveform(0.0);

  StereoBuffer source, io;
  source.Reserve(kFrames);
  io.Reserve(kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    const double t = i / 48000.0;
    source.left[i] = 0.7 * std::sin(2 * std::numbers::pi * 220.0 * t) + 0.2 * std::sin(2 * std::numbers::pi * 3100.0 * t);
    source.right[i] = 0.6 * std::sin(2 * std::numbers::pi * 330.0 * t);
  }
  for (auto _ : state)
  {
    std::memcpy(io.left, source.left, sizeof(double) * kFrames);
    std::memcpy(io.right, source.right, sizeof(double) * kFrames);
    stage.ProcessBlock(io, kFrames);
    benchmark::DoNotOptimize(io.left);
    benchmark::ClobberMemory();
  }
  // Seconds per frame (shown with an SI prefix, n for nanoseconds).
  state.counters["per_frame"] =
    benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DistortionStageBlock);

// One channel's block through a curve's lookup, linear (1) or cosine (2): the saturators
// and the distortion run it twice a frame each.
void BM_CurveLookup(benchmark::State& state)
{
  DistortionDataProvider provider;
  DistortionCurve curve;
  curve.SetValues(provider.tables[20].values);
  curve.interpolation = static_cast<int32_t>(state.range(0));
  std::vector<double> in(kFrames), out(kFrames);
  for (int i = 0; i < kFrames; ++i)
    in[i] = 0.9 * std::sin(2 * std::numbers::pi * 220.0 * i / 48000.0);
  for (auto _ : state)
  {
    curve.LookupBlock(in.data(), out.data(), kFrames, curve.current.data);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_sample"] =
    benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurveLookup)->Arg(1)->Arg(2)->ArgName("interpolation");

void BM_BuildFactoryTables(benchmark::State& state)
{
  for (auto _ : state)
  {
    DistortionDataProvider provider;
    benchmark::DoNotOptimize(provider.tables[84].values);
  }
}
BENCHMARK(BM_BuildFactoryTables)->Unit(benchmark::kMicrosecond);
} // namespace
