// The plug-in's side of the curve editor and the oscilloscope, driven through the editor's
// controls: strokes that become the curve of both stages, curve actions now or at the
// next block, the curve displays refreshed on the editor's thread, the scope tab's
// controls and settings, freezing, zooming and the traces of a running signal.
#include "EditorTestSupport.h"
#include "plugin/QuarnixTestSupport.h"

#include "editor/CurveEditor.h"
#include "editor/ScopeControls.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
uint32_t Rgb(IGraphics* graphics, int32_t x, int32_t y)
{
  return gfxtest::PixelAt(graphics->GetDrawBitmap(), x, y) & 0xFFFFFFu;
}

// A headless graphics object with transparent stand-ins of the scope tab's images, so
// that its controls have their sizes.
TestGraphics* MakeGraphics(Quarnix& q)
{
  TestGraphics* graphics = MakeEditorGraphics(&q);
  const int32_t sizes[][3] = {{5001, 25, 50}, {5003, 25, 50},  {2012, 110, 30}, {1004, 84, 70},
                              {2011, 531, 210}, {1005, 64, 75}, {1007, 64, 50},  {1015, 64, 50}};
  for (const auto& [id, w, h] : sizes)
    graphics->images[id] = gfxtest::EncodePng(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0u));
  return graphics;
}

// A plug-in with its editor. The curve displays and the scope tab are the plug-in's own
// when its editor has them; otherwise the fixture builds them into a headless graphics
// object the way the distortion panel and the scope builder do.
struct Editor
{
  Quarnix q;
  IGraphics* graphics = nullptr;

  Editor()
  {
    graphics = q.GetGraphics();
    const bool own = graphics == nullptr;
    if (own)
      graphics = MakeGraphics(q);
    q.editorGraphics = graphics;
    if (!q.curveEditor)
    {
      auto* area = new IHvDistortionCurveEditor(&q, &q, q.curveValues, q.shaperValues, 128, 227, Strip(140, 140),
                                                IHvDistortionCurveEditor::Role::kDrawArea);
      auto* preview = new IHvDistortionCurveEditor(&q, &q, q.distortedSine, q.shapedSine, 120, 45, Strip(131, 47),
                                                   IHvDistortionCurveEditor::Role::kPreview);
      q.AttachToTab(q.PlugInTabList, area);
      q.AttachToTab(q.PlugInTabList, preview);
      area->SetLinked(preview);
      q.curveEditor = area;
      q.curvePreview = preview;
    }
    if (!q.waveDisplay)
      q.BuildScopeTab();
    if (own)
      q.AttachGraphics(graphics);
  }
  // What the editor's timer does each tick.
  void Tick() { q.ApplyCurveDisplay(); }
  void Paint() { graphics->Draw(IRectangle(0, 0, 580, 750)); }
  const DistortionCurve& Curve(const DistortionStage& stage) { return *stage.distortion.GetCurrentCurve(); }
  // Both stages' current curves hold the same points.
  void ExpectStagesEqual()
  {
    const DistortionCurve& a = Curve(q.AudioStage());
    const DistortionCurve& p = Curve(q.PreviewStage());
    for (int i = 0; i < kCurvePoints; ++i)
      ASSERT_EQ(a.current.data[i], p.current.data[i]) << i;
  }
};

// ---- Strokes become the curve

TEST(QuarnixCurveEditor, ResamplingTurnsTheColumnsIntoBothStagesCurves)
{
  Editor e;
  struct Case
  {
    double column;
    double point;
  };
  for (const Case& c : {Case{0.5, -0.5}, Case{2.0, -1.0}, Case{-3.0, 1.0}})
  {
    std::vector<double> columns(128, c.column);
    e.q.curveEditor->SetColumns(columns.data(), 128);
    e.q.ResampleDrawnCurve();
    for (int i = 0; i < kCurvePoints; ++i)
      ASSERT_EQ(e.Curve(e.q.PreviewStage()).current.data[i], c.point) << c.column << " " << i;
    e.ExpectStagesEqual();
  }
}

TEST(QuarnixCurveEditor, AStrokeReachesTheCurveAsItIsMadeAndTheAudioAtTheNextBlock)
{
  Editor e;
  Prepare(e.q, 44100, 256);
  const double before = e.Curve(e.q.PreviewStage()).current.data[40];
  // A press at the top of the plot in column 10 (points 40..43 lie under it).
  e.graphics->OnMouseDown(233 + 10, 272, &kLeft);
  e.graphics->OnMouseUp(233 + 10, 272, &kLeft);
  // Stopped audio: both stages take the stroke at once.
  EXPECT_FALSE(e.q.curveEditor->IsDrawn());
  EXPECT_EQ(e.Curve(e.q.PreviewStage()).current.data[40], 1.0);
  EXPECT_NE(before, 1.0);
  e.ExpectStagesEqual();

  // Running audio: the preview takes it at once, the audio stage at the next block.
  e.q.OnActivate(true);
  Block b(256);
  auto audioBlock = [&] {
    IEffectBase::AudioBlock block(e.q); // as the bindings run every block
    b.Run(e.q);
  };
  audioBlock();
  // In the full editor the shaper-mode text lies over the bottom of the draw area.
  if (e.q.shaperModeText)
    e.q.shaperModeText->Hide(true);
  e.graphics->OnMouseDown(233 + 20, 400, &kLeft);
  EXPECT_FALSE(e.q.curveEditor->IsDrawn());
  EXPECT_EQ(e.Curve(e.q.PreviewStage()).current.data[80], -1.0);
  EXPECT_NE(e.Curve(e.q.AudioStage()).current.data[80], -1.0);
  audioBlock();
  EXPECT_EQ(e.Curve(e.q.AudioStage()).current.data[80], -1.0);
  e.ExpectStagesEqual();
}

TEST(QuarnixCurveEditor, APressOnThePreviewNeverRewritesTheCurve)
{
  Editor e;
  SetParam(e.q, kParamDistortionType, 5.0 / 42.0);
  std::vector<double> before(e.Curve(e.q.PreviewStage()).current.data,
                             e.Curve(e.q.PreviewStage()).current.data + kCurvePoints);
  e.q.curvePreview->SetEmphasis(1);
  e.graphics->OnMouseDown(60, 280, &kLeft);
  e.q.curvePreview->OnMouseDrag(80, 290, 20, 10, &kLeft);
  e.graphics->OnMouseUp(80, 290, &kLeft);
  e.Paint();
  e.Tick();
  EXPECT_EQ(e.q.curvePreview->Emphasis(), 0);
  for (int i = 0; i < kCurvePoints; ++i)
    ASSERT_EQ(e.Curve(e.q.PreviewStage()).current.data[i], before[size_t(i)]) << i;
}

// ---- Curve actions

TEST(QuarnixCurveEditor, ActionsApplyAtOnceWhenStoppedAndAtTheNextBlockWhenRunning)
{
  Editor e;
  Prepare(e.q, 44100, 256);
  std::vector<double> columns(128, 0.25);
  e.q.curveEditor->SetColumns(columns.data(), 128);
  e.q.ResampleDrawnCurve();

  e.q.ApplyCurveAction(kCurveActionResetLinear);
  EXPECT_DOUBLE_EQ(e.Curve(e.q.PreviewStage()).current.data[511], 1.0);
  e.ExpectStagesEqual();

  e.q.curveEditor->SetColumns(columns.data(), 128);
  e.q.ResampleDrawnCurve();
  e.q.OnActivate(true);
  Block b(256);
  auto audioBlock = [&] {
    IEffectBase::AudioBlock block(e.q); // as the bindings run every block
    b.Run(e.q);
  };
  audioBlock(); // audio runs: from here on the next block takes what is handed over
  e.q.ApplyCurveAction(kCurveActionQuantize);
  e.q.ApplyCurveAction(kCurveActionResetLinear);
  // The editor's copy follows at once; the audio stage at the next block, both actions
  // in the order they were made.
  EXPECT_DOUBLE_EQ(e.Curve(e.q.PreviewStage()).current.data[511], 1.0);
  EXPECT_DOUBLE_EQ(e.Curve(e.q.AudioStage()).current.data[511], -0.25);
  audioBlock();
  EXPECT_DOUBLE_EQ(e.Curve(e.q.AudioStage()).current.data[511], 1.0);
  e.ExpectStagesEqual();

  // Codes outside the actions change nothing.
  for (int32_t code : {-1, 8, 9, 1000})
    e.q.ApplyCurveAction(code);
  audioBlock();
  EXPECT_DOUBLE_EQ(e.Curve(e.q.AudioStage()).current.data[511], 1.0);
  e.ExpectStagesEqual();
}

TEST(QuarnixCurveEditor, AnActionWhileStoppedWaitsForThePlugMutex)
{
  Editor e;
  std::vector<double> columns(128, 0.25);
  e.q.curveEditor->SetColumns(columns.data(), 128);
  e.q.ResampleDrawnCurve();
  std::atomic<bool> held{false}, release{false}, done{false};
  std::thread host([&] {
    MutexLock lock(e.q.GetMutex());
    held = true;
    while (!release)
      std::this_thread::yield();
  });
  while (!held)
    std::this_thread::yield();
  std::thread editor([&] {
    e.q.ApplyCurveAction(kCurveActionResetLinear);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_DOUBLE_EQ(e.Curve(e.q.PreviewStage()).current.data[511], -0.25);
  release = true;
  host.join();
  editor.join();
  EXPECT_DOUBLE_EQ(e.Curve(e.q.PreviewStage()).current.data[511], 1.0);
}

// ---- The curve displays

TEST(QuarnixCurveEditor, TheDisplaysFollowTheCurveOnTheEditorsTick)
{
  Editor e;
  e.q.curveEditor->SetEmphasis(1);
  SetParam(e.q, kParamDistortionType, 7.0 / 42.0);
  // Nothing changes before the tick: other threads only ask.
  EXPECT_EQ(e.q.curveEditor->Emphasis(), 1);
  e.Tick();
  const DistortionCurve& curve = e.Curve(e.q.PreviewStage());
  for (int j = 0; j < 128; ++j)
    ASSERT_EQ(e.q.curveEditor->Column(j), -curve.current.data[int(std::floor(j / 128.0 * 511.0))]) << j;
  EXPECT_EQ(e.q.curveEditor->Emphasis(), 0);
  EXPECT_EQ(e.q.curvePreview->Emphasis(), 0);
  EXPECT_EQ(e.q.curveValues[0], curve.output.data[0]);
  EXPECT_EQ(e.q.curveValues[127], curve.output.data[511]);

  // The shaper's settings bring the shaper to the front, the distortion's the curve.
  struct Case
  {
    int param;
    double value;
    int32_t emphasis;
  };
  const Case cases[] = {
      {kParamShaperAmount, 0.7, 1}, {kParamDistortionAmount, 0.4, 0}, {kParamShaperMode, 1.0, 1},
      {kParamDistortionMode, 1.0, 0}, {kParamShaperPolarity, 0.5, 1}, {kParamDistortionInterpolation, 0.5, 0},
  };
  for (const Case& c : cases)
  {
    SetParam(e.q, c.param, c.value);
    e.Tick();
    EXPECT_EQ(e.q.curveEditor->Emphasis(), c.emphasis) << c.param;
    EXPECT_EQ(e.q.curvePreview->Emphasis(), c.emphasis) << c.param;
  }
  // The shaper preview was rendered at its amount: the shaped sine is not all zero.
  double energy = 0.0;
  for (double v : e.q.shapedSine)
    energy += v * v;
  EXPECT_GT(energy, 0.0);
}

TEST(QuarnixCurveEditor, TheColumnsFollowTheCurveOnceAStrokeIsTaken)
{
  Editor e;
  Prepare(e.q, 44100, 256);
  e.q.OnActivate(true);
  e.q.curveEditor->OnMouseDown(233 + 30, 272, &kLeft);
  e.q.UpdateCurveDisplay();
  e.Tick();
  // The stroke is in the curve (column 30 gives points 120..123), and the columns show
  // the curve again: column 30 its point floor(30 / 128 x 511) = 119.
  const DistortionCurve& curve = e.Curve(e.q.PreviewStage());
  EXPECT_EQ(curve.current.data[120], 1.0);
  EXPECT_EQ(e.q.curveEditor->Column(30), -curve.current.data[119]);
  EXPECT_EQ(e.q.curveDisplayRequests.load(), 0u);
}

// ---- The scope tab

TEST(QuarnixScope, TheTabHoldsNineHiddenControlsInItsOrder)
{
  Editor e;
  ASSERT_EQ(e.q.ScopeTabList.size(), 9u);
  const IRectangle expected[] = {
      {411, 297, 521, 327}, {25, 85, 556, 295},   {35, 295, 119, 330},  {391, 300, 416, 325}, {516, 300, 541, 325},
      {417, 306, 517, 322}, {183, 300, 247, 325}, {247, 300, 311, 325}, {119, 300, 183, 325},
  };
  for (size_t i = 0; i < 9; ++i)
  {
    IControl* c = e.graphics->GetControl(e.q.ScopeTabList[i]);
    EXPECT_TRUE(c->IsHidden()) << i;
    EXPECT_EQ(c->ParamIdx(), -1) << i;
    EXPECT_EQ(c->GetRect(), expected[i]) << i;
  }
  EXPECT_EQ(e.graphics->GetControl(e.q.ScopeTabList[1]), static_cast<IControl*>(e.q.waveDisplay));
  EXPECT_EQ(e.graphics->GetControl(e.q.ScopeTabList[5]), static_cast<IControl*>(e.q.zoomText));
  EXPECT_STREQ(e.q.zoomText->GetText(), "100 %");
}

TEST(QuarnixScope, TheBuilderShowsTheStoredSettings)
{
  Quarnix q;
  q.config.ScopeDrawMode = 2.0;
  q.config.ScopeDrawInput = 0.0;
  q.config.ScopeDrawOutput = 1.0;
  IGraphics* graphics = q.GetGraphics();
  if (!graphics)
  {
    graphics = MakeGraphics(q);
    q.editorGraphics = graphics;
    q.AttachGraphics(graphics);
  }
  if (!q.waveDisplay)
    q.BuildScopeTab();
  else
    q.RestoreUiState();
  EXPECT_EQ(q.drawModeButton->GetValue(), 1.0);
  EXPECT_EQ(q.inputWaveSwitch->GetValue(), 0.0);
  EXPECT_EQ(q.outputWaveSwitch->GetValue(), 1.0);
}

TEST(QuarnixScope, ZoomIsHeldAndShownFromEverySource)
{
  Editor e;
  struct Case
  {
    double start;
    bool up;
    double amount;
    double zoom;
    const char* text;
  };
  const Case cases[] = {
      {495, true, 1, 500, "500 %"}, {10, false, 1, 10, " 10 %"},   {100, true, 2.5, 125, "125 %"},
      {100, true, 4, 140, "140 %"}, {100, false, 3, 70, " 70 %"},  {0, true, 1, 20, " 20 %"},
      {std::numeric_limits<double>::quiet_NaN(), true, 1, 110, "110 %"}, {100, true, std::nan(""), 100, "100 %"},
  };
  for (const Case& c : cases)
  {
    e.q.SetScopeZoom(c.start);
    e.q.Zoom(c.up, c.amount);
    EXPECT_EQ(e.q.ScopeZoom(), c.zoom) << c.start << " " << c.amount;
    e.q.UpdateZoomText();
    EXPECT_STREQ(e.q.zoomText->GetText(), c.text) << c.start << " " << c.amount;
  }
}

TEST(QuarnixScope, AZoomOfZeroFromALoadedStateStartsAtTheLowestZoom)
{
  Editor e;
  e.q.config.ScopeZoom = 0.0;
  StateChunk chunk;
  ASSERT_TRUE(e.q.SerializeState(chunk));
  Editor loaded;
  ASSERT_GT(loaded.q.UnserializeState(chunk, 0), 0);
  loaded.q.UpdateZoomText();
  EXPECT_EQ(loaded.q.ScopeZoom(), 10.0);
  EXPECT_STREQ(loaded.q.zoomText->GetText(), " 10 %");
  // The plus switch steps from what shows.
  IControl* plus = loaded.graphics->GetControl(loaded.q.ScopeTabList[4]);
  plus->OnMouseDown(520, 310, &kLeft);
  EXPECT_EQ(loaded.q.ScopeZoom(), 20.0);
  EXPECT_STREQ(loaded.q.zoomText->GetText(), " 20 %");
}

TEST(QuarnixScope, DrawModeAndTraceSettingsLiveInTheConfiguration)
{
  Editor e;
  IControl* mode = e.graphics->GetControl(e.q.ScopeTabList[8]);
  e.q.SetDrawMode(0);
  for (int32_t expected : {1, 2, 0})
  {
    mode->OnMouseDown(120, 310, &kLeft);
    EXPECT_EQ(e.q.GetDrawMode(), expected);
    EXPECT_EQ(e.q.config.ScopeDrawMode, double(expected));
  }
  // A stored mode that is not a number shows as lines, from the editor's next tick.
  e.q.SetDrawMode(2);
  e.q.config.ScopeDrawMode = std::numeric_limits<double>::quiet_NaN();
  e.q.TakeEditorView();
  EXPECT_EQ(e.q.GetDrawMode(), 0);

  IControl* input = e.graphics->GetControl(e.q.ScopeTabList[6]);
  const bool shown = e.q.IsInputShown();
  input->OnMouseDown(190, 310, &kLeft);
  EXPECT_EQ(e.q.IsInputShown(), !shown);
  e.q.SetOutputShown(0.5);
  EXPECT_FALSE(e.q.IsOutputShown());
  e.q.SetOutputShown(1.0);
  EXPECT_TRUE(e.q.IsOutputShown());
}

TEST(QuarnixScope, FreezingStopsTheTraceAndUnfreezingLeavesABreak)
{
  Editor e;
  Prepare(e.q, 44100, 512);
  MakeNeutral(e.q);
  e.q.SetVisibleTab(EditorTab::Scope);
  e.q.SetScopeZoom(100); // an entry every 84 samples
  Block b(512);
  b.FillSine(0.5, 50.0);
  for (int k = 0; k < 100; ++k)
    b.Run(e.q);
  IControl* freeze = e.graphics->GetControl(e.q.ScopeTabList[2]);
  freeze->OnMouseDown(40, 300, &kLeft);
  EXPECT_TRUE(e.q.scopeFrozen.load());
  EXPECT_EQ(freeze->GetValue(), 1.0);
  const uint16_t frozenAt = e.q.scopeRing.WriteIndex();
  for (int k = 0; k < 10; ++k)
    b.Run(e.q);
  EXPECT_EQ(e.q.scopeRing.WriteIndex(), frozenAt);

  freeze->OnMouseDown(40, 300, &kLeft);
  EXPECT_FALSE(e.q.scopeFrozen.load());
  EXPECT_EQ(e.q.scopeRing.WriteIndex(), (frozenAt + Quarnix::kScopeUnfreezeGaps) % Quarnix::kScopeEntries);
  for (int i = 0; i < Quarnix::kScopeUnfreezeGaps; ++i)
    EXPECT_TRUE(e.q.scopeRing.Get((frozenAt + i) % Quarnix::kScopeEntries).gap) << i;
  EXPECT_FALSE(e.q.scopeRing.Get((frozenAt + 520 - 1) % Quarnix::kScopeEntries).gap);
  // Unfreezing a scope that is not frozen leaves no break.
  e.q.SetFreeze(false);
  EXPECT_EQ(e.q.scopeRing.WriteIndex(), (frozenAt + Quarnix::kScopeUnfreezeGaps) % Quarnix::kScopeEntries);
}

TEST(QuarnixScope, TheDisplayDrawsTheRunningSignal)
{
  Editor e;
  Prepare(e.q, 44100, 512);
  MakeNeutral(e.q);
  e.q.SetVisibleTab(EditorTab::Scope);
  e.q.SetScopeZoom(100);
  e.q.SetDrawMode(0);
  e.q.SetInputShown(1.0);
  e.q.SetOutputShown(0.0);
  for (int32_t index : e.q.ScopeTabList)
    e.graphics->GetControl(index)->Hide(false);
  Block b(512);
  for (int k = 0; k < 60; ++k)
  {
    // A square wave of +-0.5 switching every 21 entries.
    for (size_t i = 0; i < b.left.size(); ++i)
      b.left[i] = b.right[i] = ((k * 512 + int(i)) / (84 * 21)) % 2 ? 0.5 : -0.5;
    b.Run(e.q);
  }
  e.Paint();
  // The newest entries lie at the display's right; the left trace sits 25 pixels from its
  // centre line (140) at +-0.5.
  int above = 0, below = 0;
  for (int32_t x = 300; x < 549; ++x)
  {
    above += Rgb(e.graphics, x, 115) != 0 ? 1 : 0;
    below += Rgb(e.graphics, x, 165) != 0 ? 1 : 0;
  }
  EXPECT_GT(above, 50);
  EXPECT_GT(below, 50);
}
} // namespace
