// The editor's recurring costs on the window thread: one full repaint of the 580 x 750
// editor, one timer tick that applies ten stale parameters and repaints their controls,
// and a tick plus full repaint against an audio thread that never pauses.
#include "BenchTiming.h"
#include "Percentile.h"
#include "editor/EditorTestSupport.h"

#include "plugin/ParamTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
void BM_EditorFullRepaint(benchmark::State& state)
{
  qxtest::EditorPlug editor;
  for (auto _ : state)
    editor.gui->RenderAll();
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMillisecond);

void BM_EditorTickTenDirtyControls(benchmark::State& state)
{
  qxtest::EditorPlug editor;
  // Ten knobs and faders of the plug-in tab, spread over the panels.
  const int params[10] = {Halvaren::kParamInputVolume,  Halvaren::kParamFilterCutoff, Halvaren::kParamFilterBalance,
                          Halvaren::kParamRingModAmount, Halvaren::kParamPhaserDepth, Halvaren::kParamDistortionAmount,
                          Halvaren::kParamShaperAmount, Halvaren::kParamEqMid,        Halvaren::kParamDryWet,
                          Halvaren::kParamOutputVolume};
  int k = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    for (int p : params)
      qxtest::SetParam(*editor.plug, p, (k % 10) / 10.0);
    ++k;
    state.ResumeTiming();
    editor.Tick();
  }
}
BENCHMARK(BM_EditorTickTenDirtyControls)->Unit(benchmark::kMillisecond);
} // namespace

// One timer tick plus a full repaint, timed one by one, with the editor alone and while an
// audio thread processes 512-frame blocks back to back, as a host's offline bounce does.
// The counters give the repaint's percentiles (ms) and the audio thread's longest wait for
// the plug mutex (ms) during the repaints.
namespace
{
void EditorRepaints(benchmark::State& state, bool bounce)
{
  using Clock = std::chrono::steady_clock;
  qxtest::EditorPlug editor;
  Quarnix& plug = *editor.plug;
  qxtest::Prepare(plug, bench::kRate, bench::kBlock);
  plug.OnActivate(true);
  std::atomic<bool> stop{false};
  std::atomic<bool> repainting{false};
  std::atomic<int64_t> longestWaitNs{0};
  std::atomic<int64_t> blocks{0};
  std::thread audio;
  if (bounce)
    audio = std::thread([&] {
      std::vector<double> l(bench::kBlock, 0.1), r(bench::kBlock, -0.1), ol(bench::kBlock), orr(bench::kBlock);
      double* in[2] = {l.data(), r.data()};
      double* out[2] = {ol.data(), orr.data()};
      while (!stop.load(std::memory_order_relaxed))
      {
        const Clock::time_point start = Clock::now();
        MutexLock lock(plug.GetMutex());
        const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        plug.ProcessBlock(in, out, bench::kBlock);
        lock.Release();
        blocks.fetch_add(1, std::memory_order_relaxed);
        if (repainting.load(std::memory_order_relaxed) && waited > longestWaitNs.load(std::memory_order_relaxed))
          longestWaitNs.store(waited, std::memory_order_relaxed);
      }
    });
  // The audio thread is under way before the first repaint.
  while (bounce && blocks.load() < 10)
    std::this_thread::yield();
  std::vector<double> times;
  times.reserve(size_t(state.max_iterations));
  repainting.store(true);
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    editor.gui->RenderAll();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  repainting.store(false);
  stop.store(true);
  if (audio.joinable())
    audio.join();
  state.counters["p50_ms"] = bench::Percentile(times, 0.5);
  state.counters["p90_ms"] = bench::Percentile(times, 0.9);
  state.counters["p99_ms"] = bench::Percentile(times, 0.99);
  state.counters["max_ms"] = bench::Percentile(times, 1.0);
  if (bounce)
  {
    state.counters["audio_wait_max_ms"] = double(longestWaitNs.load()) * 1e-6;
    state.counters["audio_blocks"] = double(blocks.load());
  }
}

void BM_EditorRepaintIdle(benchmark::State& state)
{
  EditorRepaints(state, false);
}
BENCHMARK(BM_EditorRepaintIdle)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_EditorRepaintUnderBounce(benchmark::State& state)
{
  EditorRepaints(state, true);
}
BENCHMARK(BM_EditorRepaintUnderBounce)->Unit(benchmark::kMillisecond)->Iterations(300);
} // namespace
