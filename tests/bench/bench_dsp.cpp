// Cost per stereo sample frame of the filter library's hot paths: a settled cascade, and
// ramps that redesign on every sample (the worst case of automation).
#include "dsp/Filter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBlock = 512;

struct Signal
{
  std::vector<double> left = std::vector<double>(kBlock, 0.25);
  std::vector<double> right = std::vector<double>(kBlock, -0.25);
  double* channels[2] = {left.data(), right.data()};
};

void perSample(benchmark::State& state)
{
  state.counters["time_per_sample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Settled: only the direct-form steps run.
template <class Design>
void settled(benchmark::State& state, Dsp::FilterParams p)
{
  Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormII> f;
  f.setParams(p);
  Signal s;
  for (auto _ : state)
  {
    f.process(kBlock, s.channels);
    benchmark::DoNotOptimize(s.left.data());
  }
  perSample(state);
}

// Ramping: a new cutoff before every block restarts the ramp, so every sample of every
// block is processed after a full redesign. Order and ripple stay, so the prototype is
// never rebuilt.
template <class Design>
void ramping(benchmark::State& state, Dsp::FilterParams p, int frequencyIndex)
{
  Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormII> f(4 * kBlock);
  f.setParams(p);
  Signal s;
  bool up = false;
  for (auto _ : state)
  {
    p[frequencyIndex] = up ? 4000 : 800;
    up = !up;
    f.setParams(p);
    f.process(kBlock, s.channels);
    benchmark::DoNotOptimize(s.left.data());
  }
  perSample(state);
}

void ChebyshevOrder4Settled(benchmark::State& state)
{
  settled<Dsp::ChebyshevI::Design::LowPass<4>>(state, {44100, 4, 2000, 0.5});
}
void ChebyshevOrder4Ramping(benchmark::State& state)
{
  ramping<Dsp::ChebyshevI::Design::LowPass<4>>(state, {44100, 4, 2000, 0.5}, 2);
}
void RbjLowPassSettled(benchmark::State& state)
{
  settled<Dsp::RBJ::Design::LowPass>(state, {44100, 2000, 2});
}
void RbjLowPassRamping(benchmark::State& state)
{
  ramping<Dsp::RBJ::Design::LowPass>(state, {44100, 2000, 2}, 1);
}
void BesselOrder4Ramping(benchmark::State& state)
{
  ramping<Dsp::Bessel::Design::LowPass<4>>(state, {44100, 4, 2000}, 2);
}
void ButterworthBandPassRamping(benchmark::State& state)
{
  ramping<Dsp::Butterworth::Design::BandPass<2>>(state, {44100, 2, 2000, 500}, 2);
}
} // namespace

BENCHMARK(ChebyshevOrder4Settled);
BENCHMARK(ChebyshevOrder4Ramping);
BENCHMARK(RbjLowPassSettled);
BENCHMARK(RbjLowPassRamping);
BENCHMARK(BesselOrder4Ramping);
BENCHMARK(ButterworthBandPassRamping);
