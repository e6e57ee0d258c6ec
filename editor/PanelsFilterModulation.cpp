// The two effect panels at the top of the plug-in tab: the filter FX (two crossfaded
// filters) on the left, the ring modulator and the phaser on the right.
#include "editor/PanelTable.h"

using namespace Halvaren;

// Registers the eight filter-FX parameters, then builds the panel's controls from the row table
// below, but only when the editor has graphics.
void Quarnix::BuildFilterFxPanel()
{
  // This runs before the graphics check, so the parameters are set up even when no editor is open.
  InitPanelParams(*this, {kParamFilterOnOff, kParamFilterDrive, kParamFilterBalance, kParamFilterCutoff,
                          kParamFilterResonance, kParamFilter1Type, kParamFilter2Type, kParamFilterTransition});
  // With no graphics the method returns here, and none of the controls kept below (cutoffText,
  // transitionText, balanceText, filterTypeMenus) are created by this call.
  if (!editorGraphics)
    return;
  // Every image that a row below names appears in this list: the knobs, the on/off and type
  // switches, the slider track and handle, and the filter-type display.
  const PanelStrips strips(*editorGraphics, {Images::kOnOffSwitch,
                                             Images::kTypeSwitch,
                                             Images::kSliderHandle,
                                             Images::kSliderTrack,
                                             Images::kFilterKnob,
                                             Images::kResonanceKnob,
                                             Images::kInputDriveKnob,
                                             Images::kTransitionKnob,
                                             Images::kFilterTypeDisplay});
  // The texts marked as display texts show a placeholder until the plug-in writes the
  // parameter's read-out into them.
  static constexpr PanelRow rows[] = {
      Label(45, 109, 60, 16, "In-Drive"),
      Label(105, 101, 60, 16, "Cutoff"),
      Label(160, 101, 60, 16, "Reso/BW"),
      Label(220, 109, 60, 16, "Transition"),
      Knob(60, 124, Images::kInputDriveKnob, kParamFilterDrive),
      Knob(115, 114, Images::kFilterKnob, kParamFilterCutoff),
      Knob(170, 114, Images::kResonanceKnob, kParamFilterResonance),
      Knob(235, 124, Images::kTransitionKnob, kParamFilterTransition),
      Switch(47, 82, Images::kOnOffSwitch, kParamFilterOnOff),
      Image(110, 175, Images::kSliderTrack),
      // Lies one pixel above its 104 x 10 track.
      Fader(110, 174, 104, Images::kSliderHandle, kParamFilterBalance),
      StepSwitch(51, 170, Images::kTypeSwitch, kParamFilter1Type, 12, true, 1),
      StepSwitch(225, 170, Images::kTypeSwitch, kParamFilter2Type, 12, true, 1),
      Caption(45, 154, kParamFilterDrive),
      Label(105, 154, 60, 16, "cutoff").Kept(Keep<&Quarnix::cutoffText>),
      Caption(160, 154, kParamFilterResonance),
      Label(220, 154, 60, 16, "transition").Kept(Keep<&Quarnix::transitionText>),
      Label(110, 194, 104, 16, "filter balance text").Kept(Keep<&Quarnix::balanceText>),
      Special(RowKind::kFilterMenu, 44, 191, Images::kFilterTypeDisplay, 0)
          .Tip("Filter 1 Type Selection")
          .Kept(KeepAt<&Quarnix::filterTypeMenus, 0>),
      Special(RowKind::kFilterMenu, 218, 191, Images::kFilterTypeDisplay, 1)
          .Tip("Filter 2 Type Selection")
          .Kept(KeepAt<&Quarnix::filterTypeMenus, 1>),
  };
  // The rows are built in table order and added to PlugInTabList, so the slider track is added
  // before the fader handle that lies on it. Each Kept entry stores its control in the named
  // member, and KeepAt stores it in the given slot, so filterTypeMenus[0] and [1] hold the filter
  // 1 and filter 2 menus.
  BuildPanelRows(*this, PlugInTabList, strips, rows);
}

// Follows the same order as the filter panel: register the parameters, stop if there are no
// graphics, load the strips, and build the rows.
void Quarnix::BuildModulationFxPanel()
{
  // The one on/off parameter is shared by the ring modulator and the phaser.
  InitPanelParams(*this, {kParamModulationOnOff, kParamRingModAmount, kParamRingModFrequency, kParamRingModWaveform,
                          kParamPhaserDepth, kParamPhaserFeedback, kParamPhaserRate, kParamPhaserTempoSync});
  // Without graphics, phaserRateKnob and ringWaveformText are not set here.
  if (!editorGraphics)
    return;
  // The plain modulation knob strip serves the ring rate, the phaser rate and the feedback knobs
  // alike.
  const PanelStrips strips(*editorGraphics, {Images::kOnOffSwitch, Images::kModKnob, Images::kModAmountKnob,
                                             Images::kModWaveformKnob, Images::kTenStepKnob});
  // The ring modulator fills the left half (x 297-415), the phaser the right half.
  static constexpr PanelRow rows[] = {
      Label(321, 159, 60, 16, "Amount"),
      Label(297, 101, 60, 16, "Rate"),
      Label(355, 101, 60, 16, "Waveform"),
      HvCaption(297, 144, kParamRingModFrequency, IHvCaptionControl::kScaledCoarse, 4000.0, "Hz"),
      Label(355, 144, 60, 16, "ring form").Kept(Keep<&Quarnix::ringWaveformText>),
      Label(425, 101, 60, 16, "Rate"),
      Label(485, 101, 60, 16, "Feedb."),
      Label(425, 159, 60, 16, "Sync."),
      Label(485, 159, 60, 16, "Amount"),
      Caption(485, 202, kParamPhaserDepth),
      HvCaption(425, 144, kParamPhaserRate, IHvCaptionControl::kScaledFine, 20.0, "Hz"),
      Caption(485, 144, kParamPhaserFeedback),
      HvCaption(425, 202, kParamPhaserTempoSync, IHvCaptionControl::kTempoSync),
      Switch(303, 82, Images::kOnOffSwitch, kParamModulationOnOff),
      Knob(336, 172, Images::kModAmountKnob, kParamRingModAmount),
      Knob(312, 114, Images::kModKnob, kParamRingModFrequency),
      Knob(370, 114, Images::kModWaveformKnob, kParamRingModWaveform),
      // Greyed while the phaser follows the host tempo.
      Knob(440, 114, Images::kModKnob, kParamPhaserRate).Kept(Keep<&Quarnix::phaserRateKnob>),
      Knob(500, 114, Images::kModKnob, kParamPhaserFeedback),
      Knob(440, 172, Images::kTenStepKnob, kParamPhaserTempoSync),
      Knob(500, 172, Images::kModAmountKnob, kParamPhaserDepth),
      Caption(321, 202, kParamRingModAmount),
  };
  // Kept stores the phaser rate knob in phaserRateKnob, so that other code can grey it while the
  // phaser follows the tempo.
  BuildPanelRows(*this, PlugInTabList, strips, rows);
}
