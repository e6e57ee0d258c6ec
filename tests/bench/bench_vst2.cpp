// What the VST 2 binding adds to every audio block, over a pass-through effect: the
// three process callbacks (32-bit replacing converts in and out of the scratch buffers,
// accumulating also adds into the host's outputs, 64-bit works on the host's buffers),
// and a host block four times the prepared size, which the binding runs in pieces.
#include "tests/TestProduct.h"
#include "BenchTiming.h"

#include "vst2/IEffectVST.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
template <class Sample>
struct HostBuffers
{
  HostBuffers(int frames) : data(2, std::vector<Sample>(size_t(frames), Sample(0.25)))
  {
    for (auto& c : data)
      pointers.push_back(c.data());
  }
  std::vector<std::vector<Sample>> data;
  std::vector<Sample*> pointers;
};

enum Path
{
  kReplacing,
  kAccumulating,
  kDouble,
};

void Callback(benchmark::State& state)
{
  const Path path = static_cast<Path>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  IEffectVST effect(kTestProduct, nullptr);
  AEffect* e = effect.GetAEffect();
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(bench::kRate));
  e->dispatcher(e, effSetBlockSize, 0, bench::kBlock, nullptr, 0.0f);
  HostBuffers<float> in(frames), out(frames);
  HostBuffers<double> din(frames), dout(frames);
  for (auto _ : state)
  {
    switch (path)
    {
    case kReplacing:
      e->processReplacing(e, in.pointers.data(), out.pointers.data(), frames);
      break;
    case kAccumulating:
      e->process(e, in.pointers.data(), out.pointers.data(), frames);
      break;
    case kDouble:
      e->processDoubleReplacing(e, din.pointers.data(), dout.pointers.data(), frames);
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
} // namespace

BENCHMARK(Callback)
    ->ArgNames({"path", "frames"})
    ->ArgsProduct({{kReplacing, kAccumulating, kDouble}, {bench::kBlock, 4 * bench::kBlock}});
