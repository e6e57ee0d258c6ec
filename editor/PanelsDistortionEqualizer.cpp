// The middle band of the plug-in tab: the distortion stage with its curve editor and
// the dynamic shaper, and the three-band equaliser with its low-pass/high-pass sweep.
#include "editor/CurveEditor.h"
#include "editor/PanelTable.h"

#include <sstream>
#include <string>

using namespace Halvaren;

namespace
{
// The draw area shows the transfer curve and the shaper's curve (128 points each), the
// preview one sine period through each (120 points).
IControl* MakeCurveEditor(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  using Role = IHvDistortionCurveEditor::Role;
  if (Role(row.option) == Role::kDrawArea)
    return new IHvDistortionCurveEditor(&plug, &plug, plug.curveValues, plug.shaperValues,
                                        DistortionStage::kCurvePreviewPoints, row.x, strip, Role::kDrawArea);
  return new IHvDistortionCurveEditor(&plug, &plug, plug.distortedSine, plug.shapedSine,
                                      DistortionStage::kSinePreviewPoints, row.x, strip, Role::kPreview);
}
} // namespace

void Quarnix::BuildDistortionPanel()
{
  InitPanelParams(*this, {kParamDistortionOnOff, kParamDistortionAmount, kParamDistortionType,
                          kParamDistortionInterpolation, kParamDistortionMode, kParamBitQuantization,
                          kParamSampleRateReduction, kParamGateLevel, kParamShaperAmount, kParamShaperInvert,
                          kParamShaperWaveform, kParamShaperMode, kParamShaperPolarity});
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kOnOffSwitch,
                                             Images::kDistortionKnob,
                                             Images::kBitCrashKnob,
                                             Images::kSampleRateKnob,
                                             Images::kGateKnob,
                                             Images::kShaperTypeKnob,
                                             Images::kPrevButton,
                                             Images::kNextButton,
                                             Images::kInterpolationButton,
                                             Images::kModeButton,
                                             Images::kCurveModeButton,
                                             Images::kInvertButton,
                                             Images::kCurvePreviewDisplay,
                                             Images::kCurveDisplay,
                                             Images::kCurveNameDisplay,
                                             Images::kPolarityButton,
                                             Images::kRestoreButton});
  // The curve displays show the preview stage's arrays from the start.
  previewStage.RenderShaperPreview(shaperValues, shapedSine);
  previewStage.RenderCurvePreview(curveValues, distortedSine);

  constexpr int32_t kDrawArea = int32_t(IHvDistortionCurveEditor::Role::kDrawArea);
  constexpr int32_t kPreview = int32_t(IHvDistortionCurveEditor::Role::kPreview);
  static constexpr PanelRow rows[] = {
      Made(MakeCurveEditor, 227, 266, Images::kCurveDisplay, kDrawArea)
          .Tip("Distortion Curve Draw Area")
          .Kept(Keep<&Quarnix::curveEditor>),
      Made(MakeCurveEditor, 45, 266, Images::kCurvePreviewDisplay, kPreview)
          .Tip("Distortion Curve Signal Preview")
          .Kept(Keep<&Quarnix::curvePreview>),
      Label(234, 409, 128, 16, "Distortion Curve"),
      Label(46, 316, 129, 16, "Curve Preview"),
      Label(46, 331, 129, 16, "interpolation").Kept(Keep<&Quarnix::interpolationText>),
      // Centred on x 297, between the previous-curve and next-curve buttons.
      Special(RowKind::kCurveMenu, 297, 244, Images::kCurveNameDisplay)
          .Tip("Drop-Down Distortion Curve Selection")
          .Kept(Keep<&Quarnix::curveMenu>),
      Label(174, 355, 60, 16, "Amount"),
      Caption(174, 410, kParamDistortionAmount),
      // The bit, sample-rate and gate knobs stand 44 pixels apart, closer than their texts
      // are wide. The bit column's texts start at its left edge, the gate read-out ends at
      // its right edge, and the sample-rate and gate labels stand a little right of their
      // knobs' centres, so that no two texts run together.
      Label(34, 366, 60, 16, "BitCrash").Styled(RowStyle::kLeftLabel),
      Label(34, 410, 60, 16, "64 bit").Styled(RowStyle::kLeftLabel).Kept(Keep<&Quarnix::bitText>),
      Label(82, 366, 60, 16, "SmpRate"),
      Label(78, 410, 60, 16, "44100 Hz").Kept(Keep<&Quarnix::sampleRateText>),
      Label(128, 366, 60, 16, "Gate"),
      Label(122, 410, 60, 16, "-oo dB").Styled(RowStyle::kRightLabel).Kept(Keep<&Quarnix::gateText>),
      Switch(47, 228, Images::kOnOffSwitch, kParamDistortionOnOff),
      Knob(184, 370, Images::kDistortionKnob, kParamDistortionAmount),
      StepSwitch(207, 244, Images::kPrevButton, kParamDistortionType, 43, false, 0),
      StepSwitch(367, 244, Images::kNextButton, kParamDistortionType, 43, false, 1),
      StepSwitch(177, 289, Images::kInterpolationButton, kParamDistortionInterpolation, 3, true, 1)
          .Tip("Distortion Curve Interpolation"),
      Switch(177, 268, Images::kCurveModeButton, kParamDistortionMode),
      Special(RowKind::kRestoreCurve, 177, 310, Images::kRestoreButton).Tip("Restore Original Curve"),
      Knob(49, 380, Images::kBitCrashKnob, kParamBitQuantization),
      Knob(93, 380, Images::kSampleRateKnob, kParamSampleRateReduction),
      Knob(137, 380, Images::kGateKnob, kParamGateLevel),
      Label(360, 355, 60, 16, "Amount"),
      Knob(370, 370, Images::kDistortionKnob, kParamShaperAmount),
      Caption(360, 410, kParamShaperAmount),
      Switch(369, 289, Images::kInvertButton, kParamShaperInvert),
      StepSwitch(369, 268, Images::kModeButton, kParamShaperMode, 4, true, 1),
      Switch(369, 310, Images::kPolarityButton, kParamShaperPolarity),
      Label(419, 355, 60, 16, "Shape"),
      Knob(429, 370, Images::kShaperTypeKnob, kParamShaperWaveform),
      Label(419, 410, 60, 16, "shape").Kept(Keep<&Quarnix::shaperWaveformText>),
      // Drawn over the lower right of the curve draw area.
      Label(228, 389, 129, 16, "shaper mode").Styled(RowStyle::kRightLabel).Kept(Keep<&Quarnix::shaperModeText>),
  };
  BuildPanelRows(*this, PlugInTabList, strips, rows);
  // An edit in the draw area redraws the preview too.
  if (curveEditor)
    curveEditor->SetLinked(curvePreview);
}

namespace
{
// A band frequency as the panel shows it: the default stream format (up to six
// significant digits, no trailing zeros) and " Hz".
std::string BandFrequencyText(double hz)
{
  std::ostringstream text;
  text << hz << " Hz";
  return text.str();
}
} // namespace

void Quarnix::BuildEqualizerPanel()
{
  InitPanelParams(*this, {kParamEqBass, kParamEqMid, kParamEqHigh, kParamDumpExpand});
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kEqLowKnob, Images::kEqMidKnob, Images::kEqHighKnob,
                                             Images::kDumpExpandKnob, Images::kEqFrequencyDisplay});
  // Each band's label, knob, gain text and frequency text share one column (x 307, 357,
  // 407), the knob centred 15 pixels in.
  static constexpr PanelRow rows[] = {
      Image(312, 502, Images::kEqFrequencyDisplay),
      Knob(322, 455, Images::kEqLowKnob, kParamEqBass),
      Label(307, 441, 60, 16, "Bass"),
      Label(307, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 0>),
      Knob(372, 455, Images::kEqMidKnob, kParamEqMid),
      Label(357, 441, 60, 16, "Mid"),
      Label(357, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 1>),
      Knob(422, 455, Images::kEqHighKnob, kParamEqHigh),
      Label(407, 441, 60, 16, "High"),
      Label(407, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 2>),
      Knob(475, 455, Images::kDumpExpandKnob, kParamDumpExpand),
      Label(460, 441, 60, 16, "LP/HP"),
      Label(460, 506, 80, 16, "freq.").Kept(Keep<&Quarnix::dumpExpandText>),
      Label(307, 506, 60, 16, "").Styled(RowStyle::kBassFreq),
      Label(357, 506, 60, 16, "").Styled(RowStyle::kMidFreq),
      Label(407, 506, 60, 16, "").Styled(RowStyle::kHighFreq),
  };
  const std::vector<IControl*> made = BuildPanelRows(*this, PlugInTabList, strips, rows);
  // The band frequencies are fixed: written once, from the unit.
  constexpr size_t kFirstFrequencyText = 13;
  const double bands[] = {Equalizer::kLowCutoff, Equalizer::kBandCentre, Equalizer::kHighCutoff};
  for (size_t band = 0; band < 3; ++band)
    if (auto* text = static_cast<ITextControl*>(made[kFirstFrequencyText + band]))
      text->SetText(BandFrequencyText(bands[band]).c_str());
}
