// The input, info, output and preset panels of the plug-in tab: the input and output
// stages side by side at the bottom, the info strip under them, and the preset selector
// with the program-file buttons and the global bypass in the middle of the left column.
#include "editor/PanelTable.h"

using namespace Halvaren;

void Quarnix::BuildInputPanel()
{
  InitPanelParams(*this, {kParamInputVolume, kParamInputDCOffset, kParamInputSaturation, kParamInputMode});
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kVolumeKnob, Images::kSaturationKnob, Images::kOffsetKnob,
                                             Images::kChannelModeButton});
  static constexpr PanelRow rows[] = {
      Label(55, 533, 60, 16, "In-Vol"),
      Knob(60, 548, Images::kVolumeKnob, kParamInputVolume),
      HvCaption(55, 598, kParamInputVolume, IHvCaptionControl::kDecibels),
      Label(112, 549, 60, 16, "DC-Offset"),
      Knob(125, 563, Images::kOffsetKnob, kParamInputDCOffset),
      HvCaption(112, 598, kParamInputDCOffset, IHvCaptionControl::kOffset),
      Label(162, 549, 60, 16, "In-Sat"),
      Knob(175, 563, Images::kSaturationKnob, kParamInputSaturation),
      HvCaption(162, 598, kParamInputSaturation, IHvCaptionControl::kPercent),
      // Its tooltip names the channel mode (rewritten with the parameter).
      Switch(61, 615, Images::kChannelModeButton, kParamInputMode).Kept(Keep<&Quarnix::channelModeSwitch>),
  };
  BuildPanelRows(*this, PlugInTabList, strips, rows);
}

void Quarnix::BuildInfoPanel()
{
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kInfoDisplay, Images::kResetButton});
  static constexpr PanelRow rows[] = {
      Image(35, 635, Images::kInfoDisplay),
      SpecialRect(RowKind::kHostInfo, 50, 650, 260, 16).Kept(Keep<&Quarnix::hostInfoText>),
      SpecialRect(RowKind::kMaxLevel, 410, 650, 150, 16).Kept(Keep<&Quarnix::maxLevelText>),
      Special(RowKind::kResetPeak, 355, 647, Images::kResetButton).Tip("Reset Max Signal Level"),
  };
  BuildPanelRows(*this, PlugInTabList, strips, rows);
  // The host's values replace these once the text is first drawn.
  hostInfoText->SetHostInfo(44100.0, 120.0);
}

void Quarnix::BuildOutputPanel()
{
  InitPanelParams(*this, {kParamOutputPan, kParamOutputSaturation, kParamDryWet, kParamLimiterLevel,
                          kParamLimiterMode, kParamOutputVolume, kParamOversampling});
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kVolumeKnob, Images::kPanKnob, Images::kSaturationKnob,
                                             Images::kDryWetKnob, Images::kLimiterKnob, Images::kLimiterModeButton,
                                             Images::kOversamplingButton});
  static constexpr PanelRow rows[] = {
      Knob(270, 563, Images::kPanKnob, kParamOutputPan),
      Label(257, 549, 60, 16, "Pan"),
      HvCaption(257, 598, kParamOutputPan, IHvCaptionControl::kCentred),
      Knob(320, 563, Images::kSaturationKnob, kParamOutputSaturation),
      Label(307, 549, 60, 16, "Out-Sat"),
      HvCaption(307, 598, kParamOutputSaturation, IHvCaptionControl::kPercent),
      Knob(370, 563, Images::kDryWetKnob, kParamDryWet),
      // Dry/Wet and the limiter's two-line label sit a little apart from their knobs'
      // centres, so that "Dry/Wet" and "Threshold" stand clear of each other.
      Label(355, 549, 60, 16, "Dry/Wet"),
      HvCaption(357, 598, kParamDryWet, IHvCaptionControl::kPercent),
      // Greyed while the limiter is off.
      Knob(420, 563, Images::kLimiterKnob, kParamLimiterLevel).Kept(Keep<&Quarnix::limiterKnob>),
      Label(411, 533, 60, 16, "Limiter"),
      Label(411, 549, 60, 16, "Threshold"),
      HvCaption(407, 598, kParamLimiterLevel, IHvCaptionControl::kDecibels),
      // Oversampling drives nothing; the editor greys its switch for good.
      Switch(471, 615, Images::kOversamplingButton, kParamOversampling),
      Switch(414, 615, Images::kLimiterModeButton, kParamLimiterMode),
      Knob(470, 548, Images::kVolumeKnob, kParamOutputVolume),
      Label(465, 533, 60, 16, "Out-Vol"),
      HvCaption(465, 598, kParamOutputVolume, IHvCaptionControl::kDecibels),
  };
  BuildPanelRows(*this, PlugInTabList, strips, rows);
}

void Quarnix::BuildPresetPanel()
{
  InitPanelParams(*this, {kParamBypassAll});
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kPresetDisplay, Images::kPrevButton, Images::kNextButton,
                                             Images::kLoadButton, Images::kSaveButton, Images::kBypassButton});
  static constexpr PanelRow rows[] = {
      Special(RowKind::kPresetSwitch, 41, 436, Images::kPrevButton, 0),
      Special(RowKind::kPresetSwitch, 275, 436, Images::kNextButton, 1),
      Switch(219, 459, Images::kBypassButton, kParamBypassAll),
      SpecialRect(RowKind::kFileSelector, 41, 464, 48, 20, Images::kLoadButton, IFileSelectorControl::kOpen)
          .Tip("Program Load Button"),
      SpecialRect(RowKind::kFileSelector, 91, 464, 48, 20, Images::kSaveButton, IFileSelectorControl::kSave)
          .Tip("Program Save Button"),
      Special(RowKind::kPresetMenu, 61, 436, Images::kPresetDisplay)
          .Tip("Drop-Down Factory Preset Selection")
          .Kept(Keep<&Quarnix::presetMenu>),
  };
  BuildPanelRows(*this, PlugInTabList, strips, rows);
}
