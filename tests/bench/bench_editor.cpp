// The editor's two recurring costs on the window thread: one full repaint of the 580 x 750
// editor, and one timer tick that applies ten stale parameters and repaints their controls.
#include "editor/EditorTestSupport.h"

#include "plugin/ParamTable.h"

#include <benchmark/benchmark.h>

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
