/*
 * Implements the editor's own controls: each press sets value_ to 1 for the pressed frame, marks
 * the control dirty and acts through the plug-in base or the interface pointer it was given, doing
 * nothing further when that pointer is null. The text controls rebuild their text in Draw from
 * values shared with the audio side (the held peaks, the host's rate and tempo) and go through
 * ReplaceText, so an unchanged text marks nothing. FiniteOrZero keeps non-finite host or audio
 * values out of formatting and colour conversion, and RightButton selects the right-button
 * variants: the size menu, ten-step presets and ten-state steps.
 */
#include "editor/HvControls.h"

#include "graphics/IGraphics.h"
#include "graphics/pix/PIX_Draw.h"
#include "plugin/IEffectBase.h"
#include "units/OutputUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Null modifiers count as a left press.
bool RightButton(const IMouseModifiers* modifiers)
{
  return modifiers && modifiers->right;
}

// NaN and both infinities become 0.0, so later clamps and integer conversions always see a number.
double FiniteOrZero(double v)
{
  return std::isfinite(v) ? v : 0.0;
}

// Replaces a text control's text when it differs, marking the control for one paint.
void ReplaceText(ITextControl& control, const char* text)
{
  // Comparing first means a text that is rewritten every Draw only triggers a repaint when it
  // actually changes.
  if (std::strcmp(control.GetText(), text) == 0)
    return;
  control.SetDirty(false);
  control.SetText(text);
}
} // namespace

namespace Halvaren
{
// ---- IHvEditorBackground

IHvEditorBackground::IHvEditorBackground(IEffectBase* plug, const IBitmapStrip& strip)
    : IBitmapControl(plug, 0, 0, -1, strip, IDrawBlend::kBlendClobber)
{
  // Entry i stands for kDrawnPercents[i]; the check marks below and the menu's answer both rely on
  // that order.
  for (const int32_t percent : DrawScale::kDrawnPercents)
    sizeMenu_.AddEntry(new IMenuEntry(EntryText(percent).c_str()));
}

std::string IHvEditorBackground::EntryText(int32_t percent)
{
  // For example, 150 gives "Editor size: 150 %".
  return "Editor size: " + std::to_string(percent) + " %";
}

void IHvEditorBackground::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (!RightButton(modifiers) || !graphics)
    return;
  // Cleared before each popup, so a menu dismissed without a choice arrives with -1 rather than
  // the previous answer.
  sizeMenu_.chosenIndex = -1;
  const int32_t shown = graphics->GetScale().percent;
  // Every entry is rewritten, so only the entry matching the current scale carries kChecked and an
  // earlier check never lingers.
  for (int32_t i = 0; i < sizeMenu_.NEntries(); ++i)
    sizeMenu_.GetEntry(i)->flags = DrawScale::kDrawnPercents[i] == shown ? IMenuEntry::kChecked : 0;
  // The menu opens at the pointer; the control outlives any answer (a popup still open
  // when the window closes answers before the controls go).
  graphics->PopupMenu(&sizeMenu_, IRectangle(x, y, x + 1, y + 1), [this](IMenu* chosen) {
    const int32_t index = chosen ? chosen->chosenIndex : -1;
    // A null menu or an index outside the table changes nothing.
    if (index >= 0 && index < int32_t(std::size(DrawScale::kDrawnPercents)))
      plug_->ChooseEditorScale(DrawScale::kDrawnPercents[index]);
  });
}

// ---- IHvTabButton

IHvTabButton::IHvTabButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, ITabController* tabs,
                           EditorTab tab)
    : ISwitchControl(plug, x, y, strip), tabs_(tabs), tab_(tab)
{
}

void IHvTabButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  // The button shows pressed and stays so; releasing it is left to the tab controller.
  value_ = 1.0;
  if (tabs_)
  {
    switch (tab_)
    {
    case EditorTab::PlugIn:
      tabs_->ShowPlugInTab();
      break;
    case EditorTab::Scope:
      tabs_->ShowScopeTab();
      break;
    case EditorTab::About:
      tabs_->ShowAboutTab();
      break;
    // An unknown tab only redraws the button.
    default:
      break;
    }
  }
  SetDirty(true);
}
} // namespace Halvaren

// ---- IHvUrlButton

IHvUrlButton::IHvUrlButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                           const char* firstAddress, const char* fallbackAddress)
    : IContactControl(plug, x, y, strip)
{
  // Null addresses are stored as empty, which the length checks in OnMouseDown treat as absent.
  firstAddress_.Set(firstAddress ? firstAddress : "");
  fallbackAddress_.Set(fallbackAddress ? fallbackAddress : "");
}

void IHvUrlButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  value_ = 1.0;
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (graphics)
  {
    // Short-circuit: an empty first address never reaches OpenURL and counts as not opened, so the
    // fallback is tried.
    const bool opened =
        firstAddress_.GetLength() > 0 && graphics->OpenURL(firstAddress_.Get(), windowTitle_, nullptr, nullptr);
    if (!opened && fallbackAddress_.GetLength() > 0)
      graphics->OpenURL(fallbackAddress_.Get(), windowTitle_, nullptr, nullptr);
  }
  SetDirty(true);
}

// ---- IHvVuEyeDrawer

IHvVuEyeDrawer::IHvVuEyeDrawer(IEffectBase* plug, const IRectangle& rect, const Halvaren::EnvFollower* follower,
                               bool leftEye)
    : IControl(plug, rect), follower_(follower), leftEye_(leftEye)
{
}

IArgbColor IHvVuEyeDrawer::EyeColour(double level)
{
  // Held at full intensity before the conversion, so that a loud signal is brightest
  // rather than wrapped round, and no level converts out of range.
  const double scaled = std::min(255.0, std::fabs(FiniteOrZero(level)) * 255.0);
  // Truncated toward zero: level 0.5 gives 127.5, so red 127; level -2 gives 255 through fabs and
  // the clamp.
  return IArgbColor(255, static_cast<int32_t>(scaled), 0, 0);
}

bool IHvVuEyeDrawer::Draw(IGraphics* graphics)
{
  // The level the last audio block published: the envelopes themselves move under the
  // audio thread while this draws.
  const double level = follower_ ? follower_->PublishedLevel(leftEye_) : 0.0;
  // The left eye's right angle sits bottom left, the right eye's bottom right.
  const IRectangle& r = rect_;
  // Vertices (left,top),(left,bottom),(right,bottom) for the left eye and
  // (left,bottom),(right,bottom),(right,top) for the right one.
  const int32_t xs[3] = {r.left, leftEye_ ? r.left : r.right, r.right};
  const int32_t ys[3] = {leftEye_ ? r.top : r.bottom, r.bottom, leftEye_ ? r.bottom : r.top};
  ScaledFillTriangle(graphics->GetDrawBitmap(), graphics->GetScale(), xs, ys, EyeColour(level).ToPixel(), 1.0f,
                     PIX_BLEND_COPY | PIX_BLEND_USE_SOURCE_ALPHA);
  return true;
}

// ---- IHvCaptionControl

const char* GetTempoSyncFactorText(int32_t step)
{
  static const char* const kTexts[] = {"off", "1/16x", "1/8x", "1/4x", "1/2x",
                                       "1.0x", "2.0x", "4.0x", "8.0x", "16.0x"};
  // Step 9 gives "16.0x"; 10 or -1 falls to "1.0x".
  return step >= 0 && step < 10 ? kTexts[step] : "1.0x";
}

IHvCaptionControl::IHvCaptionControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex,
                                     const ITextStyle& style, int32_t displayMode, double scale, double offset,
                                     const char* unit)
    : ICaptionControl(plug, rect, paramIndex, style, true), displayMode_(displayMode), scale_(scale),
      offset_(offset)
{
  unit_.Set(unit ? unit : "");
}

bool IHvCaptionControl::FormatValue(double v, char* text, size_t size) const
{
  switch (displayMode_)
  {
  case kDecibels:
    // Zero, negative and NaN all fail this test and print "-oodB"; v 0.5 prints "-6.0dB".
    if (v > 0.0)
      std::snprintf(text, size, "%3.1fdB", 20.0 * std::log10(v));
    else
      std::snprintf(text, size, "-oodB");
    return true;
  case kPercent:
    std::snprintf(text, size, "%3.1f%%", 100.0 * v);
    return true;
  case kSemitones:
    // Maps 0 to 1 onto -12 to +12: v 0.75 prints "6.000".
    std::snprintf(text, size, "%4.3f", 24.0 * v - 12.0);
    return true;
  case kBipolar:
    std::snprintf(text, size, "%4.3f", 2.0 * v - 1.0);
    return true;
  case kCentred:
    std::snprintf(text, size, "%4.3f", v - 0.5);
    return true;
  case kScaledFine:
    // The unit string follows the number with no space between them.
    std::snprintf(text, size, "%4.3f%s", v * scale_ + offset_, unit_.Get());
    return true;
  case kScaledCoarse:
    std::snprintf(text, size, "%4.1f%s", v * scale_ + offset_, unit_.Get());
    return true;
  case kOffset:
    std::snprintf(text, size, "%4.3f", 2.0 * (v - 0.5));
    return true;
  case kTempoSync:
  {
    // Out of range (or not a number) reads as the neutral factor rather than converting.
    const double step = std::floor(9.0 * v + 0.5);
    // v 0.5 gives floor(5.0) = 5, "1.0x"; v 1 gives 9, "16.0x". NaN fails both comparisons and
    // becomes -1.
    std::snprintf(text, size, "%s", GetTempoSyncFactorText(step >= 0.0 && step <= 9.0 ? int32_t(step) : -1));
    return true;
  }
  default:
    // False sends Draw back to the framework caption.
    return false;
  }
}

bool IHvCaptionControl::Draw(IGraphics* graphics)
{
  // Without a parameter record, or in a mode without its own format, the control draws as a plain
  // caption.
  const ParamRecord* param = plug_ ? plug_->GetParam(paramIndex_) : nullptr;
  char text[128];
  // The control's own value: the parameter's record belongs to whichever thread sets it.
  if (!param || !FormatValue(param->FromNormalized(value_), text, sizeof text))
    return ICaptionControl::Draw(graphics);
  // The formatted text replaces the caption's own before the text control paints it.
  SetText(text);
  return ITextControl::Draw(graphics);
}

// ---- IHvFileSelector

IHvFileSelector::IHvFileSelector(IEffectBase* plug, const IRectangle& rect, const IBitmapStrip& strip, int32_t action,
                                 Halvaren::IVrennFileController* files)
    : IFileSelectorControl(plug, rect, strip, action), files_(files)
{
}

bool IHvFileSelector::IsFxpPath(const char* path)
{
  // Any occurrence counts, so "take.fxp.bak" is treated as FXP while "TAKE.FXP" is not.
  return path && std::strstr(path, ".fxp") != nullptr;
}

void IHvFileSelector::OnFileChosen()
{
  const char* path = file_.Get();
  // An empty path or a missing controller does nothing.
  if (!files_ || file_.GetLength() == 0)
    return;
  const bool fxp = IsFxpPath(path);
  // An action other than kSave or kOpen does nothing.
  if (action_ == kSave)
    fxp ? files_->SaveFxp(path) : files_->SaveProgram(path);
  else if (action_ == kOpen)
    fxp ? files_->LoadFxp(path) : files_->LoadProgram(path);
}

bool IHvFileSelector::Draw(IGraphics* graphics)
{
  // A strip with a single frame always draws frame 1, even while the dialog is open.
  const int32_t frame = state_ == kDialogOpen && strip_.frameCount > 1 ? 2 : 1;
  graphics->DrawBitmap(strip_, rect_, 0, strip_.FrameOffset(frame), nullptr);
  return true;
}

// ---- IHvPresetSwitch

IHvPresetSwitch::IHvPresetSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                                 int32_t direction)
    : IContactControl(plug, x, y, strip), direction_(direction)
{
}

void IHvPresetSwitch::OnMouseDown(int32_t, int32_t, const IMouseModifiers* modifiers)
{
  // A right press moves ten presets, a left one moves a single preset.
  const int32_t step = RightButton(modifiers) ? 10 : 1;
  value_ = 1.0;
  if (plug_)
  {
    // The host hears about it even when no preset lies that way: it then simply keeps
    // the program it has.
    plug_->RestorePreset(plug_->GetCurrentPresetIdx() + (direction_ == 1 ? step : -step));
    // The host is told after the restore, and the parameters are sent only then, so it reads the
    // restored values.
    plug_->NotifyHostProgramChanged();
    plug_->SendAllParamsToHost();
  }
  SetDirty(true);
}

// ---- IHvResetButton

IHvResetButton::IHvResetButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                               Halvaren::IVrennCurveEditor* curves, const PeakHold& peaks)
    : IContactControl(plug, x, y, strip), curves_(curves), peaks_(peaks)
{
}

void IHvResetButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  value_ = 1.0;
  SetDirty(true);
  // While audio runs the block owns the peaks and clears them itself.
  if (curves_ && curves_->IsActive())
  {
    // The audio block sees the request and clears the peaks itself.
    peaks_.resetRequest.store(true);
  }
  else
  {
    // Nothing else writes the peaks while audio is idle, so they are zeroed directly.
    peaks_.left.store(0.0);
    peaks_.right.store(0.0);
  }
}

// ---- IHvMaxLevelText

IHvMaxLevelText::IHvMaxLevelText(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style,
                                 const PeakHold& peaks)
    : ITextControl(plug, rect, style, "MAX LEVEL: -oo dB"), peaks_(peaks)
{
}

void IHvMaxLevelText::SetPeak(double peak)
{
  char text[64];
  // A peak of 2.0 prints 6.021 dB and turns red; exactly 1.0 prints 0.000 dB in the normal colour.
  if (peak > 0.0)
    std::snprintf(text, sizeof text, "MAX LEVEL: %3.3f dB", 20.0 * std::log10(peak));
  else
    std::snprintf(text, sizeof text, "MAX LEVEL: -oo dB");
  // Red only above 0 dB.
  textStyle_.color = peak > 1.0 ? IArgbColor(255, 255, 0, 0) : IArgbColor(255, 127, 255, 255);
  ReplaceText(*this, text);
}

bool IHvMaxLevelText::Draw(IGraphics* graphics)
{
  // The louder of the two channels is the one shown.
  SetPeak(std::max(peaks_.left.load(), peaks_.right.load()));
  return ITextControl::Draw(graphics);
}

// ---- IHvHostInfoText

IHvHostInfoText::IHvHostInfoText(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style)
    : ITextControl(plug, rect, style, "")
{
}

void IHvHostInfoText::SetHostInfo(double sampleRate, double tempo)
{
  // A host may report anything: the buffer bounds the text, and values that are not
  // numbers read as 0.
  char text[96];
  std::snprintf(text, sizeof text, "SAMPLE RATE: %7.2f Hz    TEMPO: %7.3f BPM", FiniteOrZero(sampleRate),
                FiniteOrZero(tempo));
  ReplaceText(*this, text);
}

bool IHvHostInfoText::Draw(IGraphics* graphics)
{
  // Without a plug-in the previous text stays.
  if (plug_)
    SetHostInfo(plug_->GetSampleRate(), plug_->GetTempo());
  return ITextControl::Draw(graphics);
}

// ---- IHvModeSwitch

IHvModeSwitch::IHvModeSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                             int32_t steppedParam, int32_t stateCount, bool wrap, int32_t direction)
    : IContactControl(plug, x, y, strip), steppedParam_(steppedParam), stateCount_(stateCount), wrap_(wrap),
      direction_(direction)
{
}

// Example with 5 states (last 4): v 0.5 is state 2, so up gives 0.75 and down 0.25. From v 1, up
// gives 0 with wrap and 1 unchanged without it. Ten steps from state 2 reach 12/4 = 3, which is
// clamped to 1, whatever wrap says.
double IHvModeSwitch::Step(double v, int32_t stateCount, bool wrap, bool up, bool tenSteps)
{
  v = FiniteOrZero(v);
  // One state (or none) leaves nothing to step to; the value stays where it is.
  if (stateCount < 2)
    return std::clamp(v, 0.0, 1.0);
  const double last = double(stateCount - 1);
  // Rounding snaps a value lying between states to the nearest state before stepping.
  const double state = std::floor(v * last + 0.5);
  if (tenSteps)
    return std::clamp((state + (up ? 10.0 : -10.0)) / last, 0.0, 1.0);
  if (up)
    return state >= last ? (wrap ? 0.0 : v) : (state + 1.0) / last;
  return state <= 0.0 ? (wrap ? 1.0 : v) : (state - 1.0) / last;
}

void IHvModeSwitch::OnMouseDown(int32_t, int32_t, const IMouseModifiers* modifiers)
{
  // The press shows and redraws even when the parameter is missing.
  value_ = 1.0;
  SetDirty(true);
  const ParamRecord* param = plug_ ? plug_->GetParam(steppedParam_) : nullptr;
  if (!param)
    return;
  // No lock is held while the host hears of the edit.
  const double v = Step(param->GetNormalized(), stateCount_, wrap_, direction_ == 1, RightButton(modifiers));
  plug_->SetParamFromEditor(steppedParam_, v);
}

// ---- IHvRestoreCurveButton

IHvRestoreCurveButton::IHvRestoreCurveButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                                             Halvaren::IVrennCurveEditor* curves)
    : IContactControl(plug, x, y, strip), curves_(curves)
{
}

void IHvRestoreCurveButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  value_ = 1.0;
  SetDirty(true);
  // Without a curve editor the press only redraws the button.
  if (curves_)
    curves_->ApplyCurveAction(0);
}
