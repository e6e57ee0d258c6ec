// The plug-in's side of the editor: the frame built with the plug-in (background, tab
// buttons, text styles, the panels, grey-out, badge, tooltips), tab switching, the
// filter-type names and the current preset's text the controls ask for, and the
// read-outs. Only the editor's window thread touches controls: every other thread marks
// displays stale, and the editor's timer tick applies the marks.
#include "plugin/Quarnix.h"

// The plug-in object builds its own editor, so this per-binding source uses the editor's
// controls.
#include "editor/CurveEditor.h"
#include "editor/DropDownMenus.h"
#include "editor/EditorImages.h"
#include "editor/HvControls.h"
#include "editor/ScopeControls.h"
#include "graphics/IControls.h"
#include "graphics/IGraphics.h"
#include "graphics/platform/PlatformGraphics.h"
#include "plugin/ParamTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace Halvaren;

namespace
{
// Every editor text uses the same font with antialiasing off. The styles built in BuildEditor
// differ only in size, colour and alignment, and each control copies the style it is given.
ITextStyle EditorStyle(int32_t size, const IArgbColor& colour, int32_t align)
{
  return ITextStyle("Arial", size, colour, align, ITextStyle::kQualityNonAntialiased);
}

const IArgbColor kWhite(255, 255, 255, 255);

// Sets a display's text and marks it, only when the text changed.
void ShowText(ITextControl* display, const char* text)
{
  // A null display is skipped. The comparison keeps an unchanged text from being marked dirty
  // again each time a stale parameter is refreshed.
  if (!display || std::strcmp(display->GetText(), text) == 0)
    return;
  display->SetText(text);
  display->SetDirty(false);
}

// An index outside 0..count-1 gives the empty string instead of reading past the table. For
// example, a read-out of 5 against the five ring waveform names shows nothing.
const char* NameOf(const char* const* names, int count, int index)
{
  return index >= 0 && index < count ? names[index] : "";
}
} // namespace

// When no graphics object can be made, this returns at once. Every control pointer then stays null
// and every tab list stays empty, so later editor methods test their pointers before use.
// AttachGraphics waits until all panels exist, so that the tooltip loop sees every control.
void Quarnix::BuildEditor()
{
  editorGraphics = MakePlatformGraphics(this, kEditorWidth, kEditorHeight, kEditorFps);
  if (!editorGraphics)
    return;
  IGraphics& gui = *editorGraphics;

  // The background is attached as the background, not as a control. It belongs to no tab list, so
  // ShowTab never hides it.
  const IBitmapStrip background = LoadEditorImage(gui, Images::kEditorBackground);
  gui.AttachBackground(new IHvEditorBackground(this, background));
  const IBitmapStrip controls = LoadEditorImage(gui, Images::kControlsBackground);
  // The panel image is centred across the editor. A frame 540 wide, for example, lands at x = (580
  // - 540) / 2 = 20. It is in the plug-in tab's list, so the other tabs hide it.
  AttachToTab(PlugInTabList,
              new IBitmapControl(this, (kEditorWidth - controls.FrameWidth()) / 2, 43, -1, controls,
                                 IDrawBlend::kBlendNone));

  LabelStyle = EditorStyle(13, kWhite, ITextStyle::kAlignCenter);
  ZoomStyle = EditorStyle(14, kWhite, ITextStyle::kAlignCenter);
  RightLabelStyle = EditorStyle(13, kWhite, ITextStyle::kAlignRight);
  LeftLabelStyle = EditorStyle(13, kWhite, ITextStyle::kAlignLeft);
  MaxLevelStyle = EditorStyle(13, IArgbColor(255, 127, 255, 255), ITextStyle::kAlignLeft);
  HostInfoStyle = EditorStyle(13, kWhite, ITextStyle::kAlignLeft);
  BassFreqStyle = EditorStyle(13, IArgbColor(255, 255, 0, 0), ITextStyle::kAlignCenter);
  MidFreqStyle = EditorStyle(13, IArgbColor(255, 255, 127, 0), ITextStyle::kAlignCenter);
  HighFreqStyle = EditorStyle(13, IArgbColor(255, 255, 255, 0), ITextStyle::kAlignCenter);

  // The tab buttons go into no tab list, so they stay visible on every tab.
  BuildTabButtons();

  // The panels are built in the order the header prescribes. Each panel adds its controls to the
  // lists of the tab they belong to.
  BuildInputPanel();
  BuildInfoPanel();
  BuildOutputPanel();
  BuildPresetPanel();
  BuildFilterFxPanel();
  BuildModulationFxPanel();
  BuildDistortionPanel();
  BuildEqualizerPanel();
  BuildAboutTab();
  BuildScopeTab();

  // The oversampling switch drives nothing: it stays greyed. The loop reads the base
  // field, so a step switch's own stepped parameter never counts.
  for (int32_t index : PlugInTabList)
    if (IControl* control = gui.GetControl(index))
      control->GrayOut(control->ParamIdx() == kParamOversampling);

  // Only builds whose traits set kX64Badge attach the badge. It is in no tab list, so it shows on
  // every tab.
  if constexpr (QuarnixBindingTraits::kX64Badge)
  {
    const IBitmapStrip badge = LoadEditorImage(gui, Images::kX64Badge);
    gui.AttachControl(new IBitmapControl(this, 20, 705, -1, badge, IDrawBlend::kBlendNone));
  }

  // From here the plug-in base owns the graphics object and GetGraphics() returns it. Before this
  // point, ShowTab falls back to editorGraphics.
  AttachGraphics(editorGraphics);
  gui.HandleMouseOver(true);
  gui.EnableTooltips(true);
  // Each control bound to a parameter gets that parameter's name as its tooltip. Controls attached
  // with index -1, such as the bitmaps, get none. The channel mode switch's tooltip is later
  // replaced by ShowParamReadout.
  for (int32_t i = 0; i < gui.NControls(); ++i)
  {
    IControl* control = gui.GetControl(i);
    if (const ParamRecord* param = control->ParamIdx() >= 0 ? GetParam(control->ParamIdx()) : nullptr)
      control->SetTooltip(param->GetName());
  }
  // The first take compares against the default view (preset -1, filter types 0). Any menu whose
  // state differs is marked dirty, so the editor opens showing the current state.
  TakeEditorView();
}

// This needs editorGraphics, so it is only valid while the editor is being built. The returned
// index is what ShowTab later looks up to hide or show the control.
int32_t Quarnix::AttachToTab(std::vector<int32_t>& tabList, IControl* control)
{
  const int32_t index = editorGraphics->AttachControl(control);
  tabList.push_back(index);
  return index;
}

// ---- The hand-over to the window thread

void Quarnix::UpdateParamDisplay(int index)
{
  // Only the limiter mode and the output volume restart the peak measurement. Other parameters
  // leave the held peaks alone.
  if (index == kParamLimiterMode || index == kParamOutputVolume)
  {
    // Changing the level stages starts a fresh peak measurement: at the end of the next
    // block while audio runs, at once otherwise.
    if (audioActive.load(std::memory_order_relaxed))
      peakResetRequest.store(true, std::memory_order_relaxed);
    else
    {
      // With no audio running, no block would clear the peaks, so they are cleared here and the
      // max-level text is marked stale directly.
      peakLeft.store(0.0, std::memory_order_relaxed);
      peakRight.store(0.0, std::memory_order_relaxed);
      MarkEditorStale(kStaleMaxLevel);
    }
  }
  // The curve previews are asked for before the parameter is marked stale. Both only set bits, so
  // this path is usable from any thread.
  UpdateCurvePreviews(index);
  MarkParamDisplayStale(index);
}

void Quarnix::OnEditorTick()
{
  // With no editor attached, stale bits keep accumulating until a tick finds a graphics object.
  IGraphics* gui = GetGraphics();
  if (!gui)
    return;
  // Taking and clearing the bits in one exchange means a bit the audio block sets meanwhile is
  // never lost. It simply waits for the next tick.
  const uint32_t parts = staleEditorParts.exchange(0, std::memory_order_acquire);
  // The view is taken first, so the UI-state restore, the preset display and the read-outs below
  // all work from this tick's copy.
  TakeEditorView();
  if (parts & kStaleUiState)
    RestoreUiState();
  if (parts & kStalePreset)
    ShowPresetChange();
  IEffectBase::OnEditorTick();
  ApplyCurveDisplay();
  MarkPartsDirty(parts);
}

void Quarnix::RefreshParamDisplay(int index)
{
  // The plug-in's own text, tooltip or greying is written before the bound controls are refreshed
  // by the base.
  ShowParamReadout(index);
  IEffectBase::RefreshParamDisplay(index);
}

void Quarnix::ShowParamReadout(int index)
{
  const ParamRecord* param = GetParam(index);
  // Without a parameter record, v is 0. Some cases format v; others use the values the audio side
  // published in readouts, or the preview stage's settings.
  const double v = param ? param->Value() : 0.0;
  char text[64];
  switch (index)
  {
  case kParamInputMode:
    // Only the tooltip changes here, not a text. A mode outside 0..4 leaves "Input Channel Mode: "
    // with no name.
    if (IControl* control = channelModeSwitch)
    {
      static const char* const kModes[] = {"Stereo", "Inverse Stereo", "Mono Mix (L+R)", "Mono L/L", "Mono R/R"};
      std::snprintf(text, sizeof(text), "Input Channel Mode: %s",
                    NameOf(kModes, 5, readouts.channelMode.load(std::memory_order_relaxed)));
      control->SetTooltip(text);
    }
    break;
  case kParamFilterBalance:
    // The two shares always add to 100. For example, v = 0.25 shows "75.0% / 25.0%".
    std::snprintf(text, sizeof(text), "%3.1f%% / %3.1f%%", (1.0 - v) * 100.0, v * 100.0);
    ShowText(balanceText, text);
    break;
  case kParamFilterCutoff:
  {
    const double hz = readouts.filterCutoffHz.load(std::memory_order_relaxed);
    std::snprintf(text, sizeof(text), "%.1lfHz", hz);
    ShowText(cutoffText, text);
    break;
  }
  case kParamFilter1Type:
  case kParamFilter2Type:
    // Only the menu is redrawn. It takes its names from editorView through FilterTypeText.
    MarkFilterMenuDirty(index == kParamFilter1Type ? 0 : 1);
    break;
  case kParamFilterTransition:
  {
    static const char* const kSpeeds[] = {"Slow", "Medium", "Fast"};
    ShowText(transitionText, NameOf(kSpeeds, 3, readouts.transitionSpeed.load(std::memory_order_relaxed)));
    break;
  }
  case kParamRingModWaveform:
  {
    static const char* const kForms[] = {"Sine", "Pulse", "Saw", "Sine2", "Sine3"};
    ShowText(ringWaveformText, NameOf(kForms, 5, readouts.ringWaveform.load(std::memory_order_relaxed)));
    break;
  }
  case kParamPhaserTempoSync:
    // The rate knob is greyed whenever the tempo-sync value is above 0.
    if (IControl* knob = phaserRateKnob)
      knob->GrayOut(v > 0.0);
    break;
  case kParamSampleRateReduction:
  {
    // Worked example with n = 64, ratio 0.5 and a rate of 44100: k = 32 and hz = trunc(32/64 *
    // 44100) = 22050. With ratio 0.01, trunc(0.64) = 0 is raised to 2, giving trunc(2/64 * 44100)
    // = 1378.
    const SmpRateConverter& reducer = previewStage.sampleRateReducer;
    const int32_t n = reducer.held.capacity;
    const double k = std::max(std::trunc(double(n) * reducer.ratio), 2.0);
    const double hz = n > 0 ? std::trunc(k / n * reducer.GetSampleRate()) : reducer.GetSampleRate();
    // A non-finite value, or one outside int range, prints 0 instead of going through an
    // out-of-range conversion.
    std::snprintf(text, sizeof(text), "%dHz", std::isfinite(hz) && std::fabs(hz) < 2e9 ? int(hz) : 0);
    ShowText(sampleRateText, text);
    break;
  }
  case kParamBitQuantization:
    std::snprintf(text, sizeof(text), "%2.1fbit", previewStage.bitReducer.bits);
    ShowText(bitText, text);
    break;
  case kParamGateLevel:
    // A threshold of 0.1 shows "-20.0dB". A gate level of 0 or below shows "-oodB" without taking
    // the log.
    if (v > 0.0)
      std::snprintf(text, sizeof(text), "%3.1fdB", 20.0 * std::log10(previewStage.noiseGate.threshold));
    else
      std::snprintf(text, sizeof(text), "-oodB");
    ShowText(gateText, text);
    break;
  case kParamDistortionInterpolation:
    // Without a current curve, the interpolation text keeps what it last showed.
    if (const DistortionCurve* curve = previewStage.distortion.GetCurrentCurve())
    {
      static const char* const kKinds[] = {"[no interpolation]", "[linear interpolation]",
                                           "[cosine interpolation]"};
      const int32_t kind = curve->interpolation;
      ShowText(interpolationText, kind >= 0 && kind < 3 ? kKinds[kind] : "[unknown interpolation]");
    }
    break;
  case kParamShaperWaveform:
  {
    static const char* const kShapes[] = {"Sine", "Triangle", "Pulse"};
    ShowText(shaperWaveformText, NameOf(kShapes, 3, previewStage.dynShaper.waveform));
  }
    // A waveform change also rewrites the mode text. A mode change rewrites only the mode text.
    [[fallthrough]];
  case kParamShaperMode:
  {
    static const char* const kModes[] = {"Shaper", "Sat.Shaper", "Boost Shaper", "Boost+Sat.Shaper"};
    ShowText(shaperModeText, NameOf(kModes, 4, previewStage.dynShaper.mode));
    break;
  }
  case kParamEqBass:
  case kParamEqMid:
  case kParamEqHigh:
  {
    // This relies on the bass, mid and high parameters having consecutive indices, so band 0..2
    // indexes both bandGainDb and bandGainTexts.
    const int band = index - kParamEqBass;
    const double db = readouts.bandGainDb[band].load(std::memory_order_relaxed);
    // A NaN gain leaves the band's previous text in place.
    if (!std::isnan(db))
    {
      std::snprintf(text, sizeof(text), "%3.1fdB", db);
      ShowText(bandGainTexts[band], text);
    }
    break;
  }
  case kParamDumpExpand:
  {
    const double hz = readouts.dumpExpandHz.load(std::memory_order_relaxed);
    // The high-pass flag chooses the suffix, and the frequency is truncated. For example, 250.7 Hz
    // with the flag off shows "250 Hz (LP)".
    std::snprintf(text, sizeof(text),
                  readouts.dumpExpandHighPass.load(std::memory_order_relaxed) ? "%d Hz (HP)" : "%d Hz (LP)",
                  std::isfinite(hz) && std::fabs(hz) < 2e9 ? int(hz) : 0);
    ShowText(dumpExpandText, text);
    break;
  }
  case kParamLimiterMode:
    // The greying follows the audio side's published limiterOff, not the parameter value v.
    if (IControl* knob = limiterKnob)
      knob->GrayOut(readouts.limiterOff.load(std::memory_order_relaxed));
    break;
  default:
    break;
  }
}

// ---- The editor's own controls

void Quarnix::BuildTabButtons()
{
  IGraphics& gui = *editorGraphics;
  const IBitmapStrip plugIn = LoadEditorImage(gui, Images::kPlugInTabButton);
  const IBitmapStrip about = LoadEditorImage(gui, Images::kAboutTabButton);
  const IBitmapStrip scope = LoadEditorImage(gui, Images::kScopeTabButton);
  LoadEditorImage(gui, Images::kTestTabButton);
  aboutTabButton = new IHvTabButton(this, 330, 705, about, this, EditorTab::About);
  plugInTabButton = new IHvTabButton(this, 170, 705, plugIn, this, EditorTab::PlugIn);
  // Only the plug-in tab's button starts pressed. RestoreUiState and ShowTab later set the buttons
  // to match the tab the configuration holds.
  plugInTabButton->SetValue(1.0);
  scopeTabButton = new IHvTabButton(this, 250, 705, scope, this, EditorTab::Scope);
  gui.AttachControl(plugInTabButton);
  gui.AttachControl(scopeTabButton);
  gui.AttachControl(aboutTabButton);
}

void Quarnix::ReleaseOtherTabButtons(EditorTab tab)
{
  // The shown tab's button is left as it is. Only the other two are released and redrawn.
  for (IHvTabButton* button : {plugInTabButton, scopeTabButton, aboutTabButton})
    if (button && button->Tab() != tab)
    {
      button->SetValue(0.0);
      button->SetDirty(false);
    }
}

void Quarnix::MarkFilterMenuDirty(int unit)
{
  // The unit must be 0 or 1. Every caller in the document passes only these.
  if (filterTypeMenus[unit])
    filterTypeMenus[unit]->SetDirty(false);
}

void Quarnix::ShowPresetChange()
{
  // A preset change always puts the curve in front again, replacing any shaper emphasis.
  if (curveEditor)
  {
    curveEditor->SetEmphasis(kEmphasisCurve);
    curveEditor->SetDirty(false);
  }
  if (curveMenu)
    curveMenu->SetDirty(false);
  if (presetMenu)
    presetMenu->SetDirty(false);
}

void Quarnix::MarkPartsDirty(uint32_t parts)
{
  // These displays are only marked dirty. Each redraws from the data the audio side stored.
  if ((parts & kStaleMaxLevel) && maxLevelText)
    maxLevelText->SetDirty(false);
  if ((parts & kStaleHostInfo) && hostInfoText)
    hostInfoText->SetDirty(false);
  if ((parts & kStaleScope) && waveDisplay)
    waveDisplay->SetDirty(false);
  if (parts & kStaleEyes)
    for (IHvVuEyeDrawer* eye : {leftEye, rightEye})
      if (eye)
        eye->SetDirty(false);
}

void Quarnix::RestoreUiState()
{
  // The view is refreshed first, because the scope settings below come from editorView and not
  // from the configuration.
  TakeEditorView();
  // The configuration is rewritten by state reads on host threads under the plug mutex.
  MutexLock lock(GetMutex());
  // VisibleTab already maps unknown numbers to the plug-in tab, so the default case is not reached
  // from a stored number.
  switch (VisibleTab())
  {
  case EditorTab::PlugIn:
    ShowPlugInTab();
    break;
  case EditorTab::Scope:
    ShowScopeTab();
    break;
  case EditorTab::About:
    ShowAboutTab();
    break;
  default:
    break;
  }
  UpdateZoomText();
  if (drawModeButton)
  {
    // The button's value runs in halves: draw modes 0, 1 and 2 become 0.0, 0.5 and 1.0.
    drawModeButton->SetValue(GetDrawMode() * 0.5);
    drawModeButton->SetDirty(false);
  }
  if (inputWaveSwitch)
  {
    inputWaveSwitch->SetValue(IsInputShown() ? 1.0 : 0.0);
    inputWaveSwitch->SetDirty(false);
  }
  if (outputWaveSwitch)
  {
    outputWaveSwitch->SetValue(IsOutputShown() ? 1.0 : 0.0);
    outputWaveSwitch->SetDirty(false);
  }
}

// ---- ITabController

void Quarnix::ShowTab(EditorTab tab)
{
  {
    // A state read on a host thread writes the whole configuration under the plug mutex.
    MutexLock lock(GetMutex());
    // Only the configuration is written under the mutex. The controls are hidden and shown after
    // the lock is released.
    SetVisibleTab(tab);
  }
  // While the editor is being built, GetGraphics() is still null, so the graphics object under
  // construction is used.
  IGraphics* gui = GetGraphics() ? GetGraphics() : editorGraphics;
  if (!gui)
    return;
  const std::pair<EditorTab, const std::vector<int32_t>*> lists[] = {
      {EditorTab::PlugIn, &PlugInTabList}, {EditorTab::Scope, &ScopeTabList}, {EditorTab::About, &AboutTabList}};
  // Each control listed for a tab is shown only when that tab is chosen. Controls in no list, such
  // as the tab buttons and the badge, are left untouched.
  for (const auto& [listTab, list] : lists)
    for (int32_t index : *list)
      if (IControl* control = gui->GetControl(index))
        control->Hide(listTab != tab);
  ReleaseOtherTabButtons(tab);
}

void Quarnix::ShowPlugInTab()
{
  ShowTab(EditorTab::PlugIn);
}

void Quarnix::ShowScopeTab()
{
  ShowTab(EditorTab::Scope);
  // The display starts empty: every entry a gap, the write position kept.
  scopeRing.FillGaps();
}

void Quarnix::ShowAboutTab()
{
  ShowTab(EditorTab::About);
}

void Quarnix::ShowTestTab()
{
  // There is no test tab.
}

// ---- What the controls draw

void Quarnix::TakeEditorView()
{
  // If no preset record exists, the name stays all zero bytes and the index keeps what
  // GetCurrentPresetIdx returned.
  EditorView view;
  // Values copied, nothing formatted: a host thread loading a state waits no longer
  // than that. The audio thread never takes the mutex.
  GetMutex().Enter();
  // The preview stage is brought up to date first, so the curve type copied below reflects any
  // automation applied without the mutex.
  SyncPreview();
  view.filterTypes[0] = readouts.filterTypes[0].load(std::memory_order_relaxed);
  view.filterTypes[1] = readouts.filterTypes[1].load(std::memory_order_relaxed);
  view.curveType = previewStage.distortion.curveType;
  view.presetIndex = GetCurrentPresetIdx();
  if (const PresetRecord* preset = GetPreset(view.presetIndex))
    std::memcpy(view.presetName, preset->presetName, sizeof(view.presetName));
  const double drawMode = config.ScopeDrawMode;
  const double drawInput = config.ScopeDrawInput;
  const double drawOutput = config.ScopeDrawOutput;
  GetMutex().Leave();
  // A NaN, infinite or out-of-int-range draw mode becomes 0 instead of being converted.
  view.scopeDrawMode =
      std::isfinite(drawMode) && drawMode > -2147483648.0 && drawMode < 2147483647.0 ? static_cast<int32_t>(drawMode) : 0;
  // Only exactly 1.0 counts as shown. A stored 0.5, for example, hides the trace.
  view.scopeInputShown = drawInput == 1.0;
  view.scopeOutputShown = drawOutput == 1.0;

  // Each field is compared with the previous view, so only controls whose part changed are
  // redrawn.
  for (int unit = 0; unit < 2; ++unit)
    if (view.filterTypes[unit] != editorView.filterTypes[unit])
      MarkFilterMenuDirty(unit);
  if (view.curveType != editorView.curveType && curveMenu)
    curveMenu->SetDirty(false);
  if ((view.presetIndex != editorView.presetIndex ||
       std::memcmp(view.presetName, editorView.presetName, sizeof(view.presetName)) != 0) &&
      presetMenu)
    presetMenu->SetDirty(false);
  if ((view.scopeDrawMode != editorView.scopeDrawMode || view.scopeInputShown != editorView.scopeInputShown ||
       view.scopeOutputShown != editorView.scopeOutputShown) &&
      waveDisplay)
    waveDisplay->SetDirty(false);
  // The new view replaces the old only after every comparison has used the old one.
  editorView = view;
}

// ---- IFilterDataProvider

std::string Quarnix::FilterTypeText(int32_t unit, const char* (*nameOf)(int32_t type))
{
  // Any unit other than 0 or 1 gives empty text. A null name from nameOf also becomes empty text.
  if (unit != 0 && unit != 1)
    return std::string();
  const char* name = nameOf(editorView.filterTypes[unit]);
  return name ? name : "";
}

std::string Quarnix::GetFilterTypeName(int32_t unit)
{
  return FilterTypeText(unit, &FilterUnit::GetTypeName);
}

std::string Quarnix::GetFilterTypeAltName(int32_t unit)
{
  return FilterTypeText(unit, &FilterUnit::GetTypeShortName);
}

int32_t Quarnix::GetFilterType(int32_t unit)
{
  return unit == 0 || unit == 1 ? editorView.filterTypes[unit] : 0;
}

int32_t Quarnix::GetExtraFilterType(int32_t)
{
  // The same value is returned for every unit, whatever the state.
  return 8;
}

// ---- IEffectPresetProvider

std::string Quarnix::GetCurrentPresetText()
{
  // The text is cut at 255 characters; names are at most 255 long, so only the end of a
  // very long name is lost.
  char number[16];
  // The number is one-based and at least two digits wide. Preset index 4 gives "05: ", and index
  // -1 (no preset) gives "00: ".
  std::snprintf(number, sizeof(number), "%02d: ", editorView.presetIndex + 1);
  std::string text = number;
  // strnlen bounds the name to its field, so a name with no terminator is still cut at the field's
  // size.
  text.append(editorView.presetName, strnlen(editorView.presetName, sizeof(editorView.presetName)));
  if (text.size() > 255)
    text.resize(255);
  return text;
}
