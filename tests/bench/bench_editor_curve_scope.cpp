// One frame of the oscilloscope display and one of the curve editor, as the editor's
// timer paints them: the background image copied into the back buffer, then the traces
// (519 entries x 2 channels x 2 traces: about 2076 lines, twice that with stems) or the
// two curve arrays. A scope frame has 40 ms at 25 frames a second; it should need a
// small fraction of that.
#include "graphics/GraphicsTestSupport.h"

#include "editor/CurveEditor.h"
#include "editor/ScopeControls.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace Halvaren;

namespace
{
class BenchScope : public IScopeController
{
public:
  void SetFreeze(bool) override {}
  void Zoom(bool, double) override {}
  int32_t GetDrawMode() override { return mode; }
  void SetDrawMode(int32_t m) override { mode = m; }
  bool IsInputShown() override { return true; }
  bool IsOutputShown() override { return true; }
  void SetInputShown(double) override {}
  void SetOutputShown(double) override {}
  int32_t mode = 0;
};

class BenchCurveEditor : public IVrennCurveEditor
{
public:
  void ApplyCurveAction(int32_t) override {}
  std::string GetLastCurveFile() override { return {}; }
  bool ImportCurveCsv(const GrowString&) override { return false; }
  bool ImportCurveWav(const GrowString&) override { return false; }
  bool ExportCurveCsv(const GrowString&) override { return false; }
  bool ExportCurveWav(const GrowString&) override { return false; }
  bool ExportCurveSource(const GrowString&) override { return false; }
  void ResampleDrawnCurve() override {}
  bool IsActive() override { return true; }
};

// An opaque image strip of the given size (the module cache is not involved).
struct Image
{
  PIX_MemBitmap bitmap;
  IBitmapStrip strip;
  Image(int32_t w, int32_t h) : bitmap(w, h)
  {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        bitmap.GetBits()[y * bitmap.GetRowSpan() + x] = 0xFF000000u | PIX_Pixel((x * 3 + y) & 0xFF);
    strip.bitmap = &bitmap;
    strip.width = w;
    strip.height = h;
  }
};

// A plug-in with a 580 x 750 back buffer; the graphics object owns the controls attached.
struct Editor
{
  gfxtest::TestPlug plug;
  gfxtest::TestGraphics* graphics = new gfxtest::TestGraphics(&plug, 580, 750);
  Editor()
  {
    graphics->CreateDrawBitmaps();
    plug.AttachGraphics(graphics);
  }
  // Paints the controls over rect once per iteration, as a timer tick with them dirty.
  void Run(benchmark::State& state, std::initializer_list<IControl*> controls, const IRectangle& rect)
  {
    for (auto _ : state)
    {
      for (IControl* c : controls)
        c->SetDirty(false);
      graphics->Draw(rect);
      benchmark::DoNotOptimize(graphics->GetDrawBitmap()->GetBits());
    }
  }
};

// Argument: the draw mode (0 lines, 1 stems and lines, 2 bars).
void BM_ScopeFrame(benchmark::State& state)
{
  Editor editor;
  Image background(531, 210);
  BenchScope scope;
  scope.mode = int32_t(state.range(0));
  ScopeRing ring;
  ring.Rebuild(520);
  for (int k = 0; k < 520; ++k)
  {
    ScopeEntry e;
    e.inputLeft = 0.8 * std::sin(k * 0.05);
    e.inputRight = 0.6 * std::sin(k * 0.07);
    e.outputLeft = std::tanh(3.0 * e.inputLeft);
    e.outputRight = std::tanh(3.0 * e.inputRight);
    e.gap = k % 97 == 0;
    ring.Write(e);
  }
  auto* display = new IHvWaveDrawer(&editor.plug, 25, 85, background.strip, &scope, &ring);
  editor.graphics->AttachControl(display);
  editor.Run(state, {display}, display->GetRect());
}
BENCHMARK(BM_ScopeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The draw area (128 points of each array) and the preview (120 points).
void BM_CurveEditorFrame(benchmark::State& state)
{
  Editor frame;
  Image drawImage(140, 140);
  Image previewImage(131, 47);
  BenchCurveEditor curveEditor;
  std::vector<double> curve(128), shaper(128), sine(120), shaped(120);
  for (int i = 0; i < 128; ++i)
  {
    curve[size_t(i)] = std::tanh(4.0 * (i / 63.5 - 1.0));
    shaper[size_t(i)] = std::sin(3.0 * (i / 63.5 - 1.0));
  }
  for (int j = 0; j < 120; ++j)
  {
    sine[size_t(j)] = std::tanh(4.0 * std::sin(2.0 * 3.141592653589793 * j / 120.0));
    shaped[size_t(j)] = std::sin(2.0 * 3.141592653589793 * j / 120.0);
  }
  auto* drawArea = new IHvDistortionCurveEditor(&frame.plug, &curveEditor, curve.data(), shaper.data(), 128, 227,
                                                drawImage.strip, IHvDistortionCurveEditor::Role::kDrawArea);
  auto* preview = new IHvDistortionCurveEditor(&frame.plug, &curveEditor, sine.data(), shaped.data(), 120, 45,
                                               previewImage.strip, IHvDistortionCurveEditor::Role::kPreview);
  frame.graphics->AttachControl(drawArea);
  frame.graphics->AttachControl(preview);
  IRectangle rect = drawArea->GetRect();
  rect.Unite(preview->GetRect());
  frame.Run(state, {drawArea, preview}, rect);
}
BENCHMARK(BM_CurveEditorFrame)->Unit(benchmark::kMicrosecond);
} // namespace
