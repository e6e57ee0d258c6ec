// The plug-in's side of the curve editor, the curve menu, the program-file buttons and
// the oscilloscope.
#include "plugin/Quarnix.h"

// The plug-in object builds its own editor, so this per-binding source may use the
// editor's controls.
#include "editor/CurveEditor.h"
#include "editor/ScopeControls.h"
#include "graphics/IGraphics.h"
#include "plugin/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Halvaren;

namespace
{
// Writes a configuration field the audio block reads. The writers hold the plug mutex, as
// the state reads that rewrite the configuration do; the store is atomic for the block's
// reads.
void StoreConfig(Mutex& mutex, double& field, double value)
{
  MutexLock lock(mutex);
  std::atomic_ref<double>(field).store(value, std::memory_order_relaxed);
}

// A configuration text up to its terminator (the whole field when it has none).
std::string TextOf(const char (&field)[PlugConfig::kTextSize])
{
  return std::string(field, strnlen(field, PlugConfig::kTextSize));
}
} // namespace

// ---- Curve displays

void Quarnix::RequestCurveDisplay(uint32_t parts, int32_t emphasis)
{
  // The emphasis first: whoever takes the parts also finds the emphasis that came with them.
  if (emphasis >= 0)
    curveDisplayEmphasis.store(emphasis, std::memory_order_relaxed);
  curveDisplayRequests.fetch_or(parts, std::memory_order_acq_rel);
}

void Quarnix::UpdateCurveDisplay()
{
  RequestCurveDisplay(kCurveDisplayColumns | kCurveDisplayCurvePreview, kEmphasisCurve);
}

void Quarnix::ApplyCurveDisplay()
{
  uint32_t parts = curveDisplayRequests.exchange(0, std::memory_order_acq_rel);
  if ((parts & kCurveDisplayColumns) && curveEditor && curveEditor->IsDrawn())
  {
    // A stroke nobody took yet stays on display; the columns follow the curve once the
    // stroke is part of it.
    parts &= ~uint32_t(kCurveDisplayColumns);
    curveDisplayRequests.fetch_or(kCurveDisplayColumns, std::memory_order_acq_rel);
  }
  if (parts == 0)
    return;
  const int32_t emphasis = curveDisplayEmphasis.exchange(-1, std::memory_order_relaxed);
  double columns[IHvDistortionCurveEditor::kMaxColumns];
  int32_t n = 0;
  {
    // The preview stage's curve and smoothing are shared with parameter changes and
    // curve actions of other threads.
    MutexLock lock(GetMutex());
    SyncPreview();
    if (parts & kCurveDisplayShaperPreview)
      previewStage.RenderShaperPreview(shaperValues, shapedSine);
    if (parts & kCurveDisplayCurvePreview)
      previewStage.RenderCurvePreview(curveValues, distortedSine);
    if ((parts & kCurveDisplayColumns) && curveEditor)
    {
      // Each column shows the curve point at its share of the curve, turned into
      // screen orientation.
      n = curveEditor->ColumnCount();
      const DistortionCurve* curve = previewStage.distortion.GetCurrentCurve();
      for (int32_t j = 0; j < n; ++j)
      {
        double point = 0.0;
        if (curve && curve->pointCount > 0)
        {
          const double x = std::clamp(double(j) / double(n), 0.0, 1.0);
          const int index = static_cast<int>(std::floor(x * double(curve->pointCount - 1)));
          if (index < curve->pointCount && index < curve->current.size)
            point = curve->current.data[index];
        }
        columns[j] = -point;
      }
    }
  }
  if (n > 0)
    curveEditor->SetColumns(columns, n);
  for (IHvDistortionCurveEditor* display : {curveEditor, curvePreview})
    if (display)
    {
      if (emphasis >= 0)
        display->SetEmphasis(emphasis);
      display->SetDirty(false);
    }
}

void Quarnix::UpdateCurvePreviews(int index)
{
  switch (index)
  {
  case kParamDistortionType:
    UpdateCurveDisplay();
    break;
  // The mode changes what the distorted sine shows as much as the amount does.
  case kParamDistortionAmount:
  case kParamDistortionMode:
  case kParamDistortionInterpolation:
    RequestCurveDisplay(kCurveDisplayCurvePreview, kEmphasisCurve);
    break;
  case kParamShaperAmount:
  case kParamShaperInvert:
  case kParamShaperWaveform:
  case kParamShaperMode:
  case kParamShaperPolarity:
    RequestCurveDisplay(kCurveDisplayShaperPreview, kEmphasisShaper);
    break;
  default:
    break;
  }
}

// ---- IVrennCurveEditor

void Quarnix::ApplyCurveAction(int32_t code)
{
  if (code < kCurveActionRestore || code > kCurveActionResetLinear)
    return;
  {
    // Worked out on the preview stage; the audio side takes the finished curve.
    MutexLock lock(GetMutex());
    SyncPreview();
    previewStage.distortion.ApplyCurveAction(code);
    HandOverCurve();
  }
  UpdateCurveDisplay();
}

std::string Quarnix::GetLastCurveFile()
{
  MutexLock lock(GetMutex());
  return TextOf(config.LastSelectedVrennCurveFile);
}

void Quarnix::ResampleDrawnCurve()
{
  if (!curveEditor)
    return;
  double columns[IHvDistortionCurveEditor::kMaxColumns];
  const int32_t n = curveEditor->CopyColumns(columns);
  double points[kCurvePoints];
  ResampleColumns(columns, n, points, kCurvePoints);
  {
    MutexLock lock(GetMutex());
    SyncPreview();
    if (DistortionCurve* curve = previewStage.distortion.GetCurrentCurve())
    {
      const int count = std::min<int>(curve->pointCount, kCurvePoints);
      std::copy(points, points + count, curve->WritablePoints());
    }
    HandOverCurve();
  }
  // The columns already show the stroke; only the previews follow.
  RequestCurveDisplay(kCurveDisplayCurvePreview, -1);
}

bool Quarnix::IsActive()
{
  return audioActive.load(std::memory_order_relaxed);
}

// ---- IVrennDataProvider

int32_t Quarnix::GetCurveType()
{
  return editorView.curveType;
}

// ---- IVrennFileController

std::string Quarnix::GetLastProgramFile()
{
  MutexLock lock(GetMutex());
  return TextOf(config.LastSelectedProgramFile);
}

// FXP program files belong to the VST 2 build; the binding's traits say what they do.
bool Quarnix::SaveFxp(const char* path)
{
  return QuarnixBindingTraits::SaveFxp(*this, path);
}

bool Quarnix::LoadFxp(const char* path)
{
  return QuarnixBindingTraits::LoadFxp(*this, path);
}

// ---- IScopeController

void Quarnix::SetFreeze(bool frozen)
{
  if (frozen)
  {
    scopeFrozen.store(true, std::memory_order_relaxed);
    return;
  }
  // The break goes in while the audio block still writes nothing, so the two never
  // write the ring at once.
  if (scopeFrozen.load(std::memory_order_relaxed))
    scopeRing.WriteGaps(kScopeUnfreezeGaps);
  scopeFrozen.store(false, std::memory_order_release);
}

void Quarnix::Zoom(bool up, double amount)
{
  if (!std::isfinite(amount))
    return;
  {
    MutexLock lock(GetMutex()); // one step, not overtaken by a state read
    // From the zoom in use, so that a loaded zoom outside 10..500 steps from what shows.
    const double zoom = ScopeZoom() + (up ? 10.0 : -10.0) * amount;
    SetScopeZoom(std::clamp(zoom, 10.0, 500.0));
  }
  UpdateZoomText();
}

void Quarnix::UpdateZoomText()
{
  if (!zoomText)
    return;
  char text[32];
  {
    MutexLock lock(GetMutex()); // state reads rewrite the configuration under it
    std::snprintf(text, sizeof(text), "%3.0f %%", ScopeZoom());
  }
  if (std::strcmp(text, zoomText->GetText()) != 0)
  {
    zoomText->SetText(text);
    zoomText->SetDirty(false);
  }
}

// The scope's settings as the editor shows them: its own changes at once, those of state
// reads from the next timer tick on.
int32_t Quarnix::GetDrawMode()
{
  return editorView.scopeDrawMode;
}

void Quarnix::SetDrawMode(int32_t mode)
{
  StoreConfig(GetMutex(), config.ScopeDrawMode, double(mode));
  editorView.scopeDrawMode = mode;
}

bool Quarnix::IsInputShown()
{
  return editorView.scopeInputShown;
}

bool Quarnix::IsOutputShown()
{
  return editorView.scopeOutputShown;
}

void Quarnix::SetInputShown(double value)
{
  StoreConfig(GetMutex(), config.ScopeDrawInput, value);
  editorView.scopeInputShown = value == 1.0;
}

void Quarnix::SetOutputShown(double value)
{
  StoreConfig(GetMutex(), config.ScopeDrawOutput, value);
  editorView.scopeOutputShown = value == 1.0;
}
