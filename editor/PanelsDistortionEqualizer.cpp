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
  const PanelStrips strips(*editorGraphics, {{1032, 2},
                                             {3006, 128},
                                             {3003, 128},
                                             {3007, 128},
                                             {3004, 128},
                                             {3010, 3},
                                             {1019, 2},
                                             {1014, 2},
                                             {1008, 2},
                                             {1013, 2},
                                             {5000, 3},
                                             {1009, 2},
                                             {2002, 1},
                                             {2001, 1},
                                             {2003, 1},
                                             {1018, 3},
                                             {1022, 2}});
  // The curve displays show the preview stage's arrays from the start.
  previewStage.RenderShaperPreview(shaperValues, shapedSine);
  previewStage.RenderCurvePreview(curveValues, distortedSine);

  constexpr int32_t kDrawArea = int32_t(IHvDistortionCurveEditor::Role::kDrawArea);
  constexpr int32_t kPreview = int32_t(IHvDistortionCurveEditor::Role::kPreview);
  static constexpr PanelRow rows[] = {
      Made(MakeCurveEditor, 227, 266, 2001, kDrawArea)
          .Tip("Distortion Curve Draw Area")
          .Kept(Keep<&Quarnix::curveEditor>),
      Made(MakeCurveEditor, 45, 266, 2002, kPreview)
          .Tip("Distortion Curve Signal Preview")
          .Kept(Keep<&Quarnix::curvePreview>),
      Label(234, 409, 128, 16, "Distortion Curve"),
      Label(46, 316, 129, 16, "Curve Preview"),
      Label(46, 331, 129, 16, "interpolation").Kept(Keep<&Quarnix::interpolationText>),
      // Centred on x 297, between the previous-curve and next-curve buttons.
      Special(RowKind::kCurveMenu, 297, 244, 2003)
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
      Switch(47, 228, 1032, kParamDistortionOnOff),
      Knob(184, 370, 3006, kParamDistortionAmount),
      StepSwitch(207, 244, 1019, kParamDistortionType, 43, false, 0),
      StepSwitch(367, 244, 1014, kParamDistortionType, 43, false, 1),
      StepSwitch(177, 289, 1008, kParamDistortionInterpolation, 3, true, 1).Tip("Distortion Curve Interpolation"),
      Switch(177, 268, 5000, kParamDistortionMode),
      Special(RowKind::kRestoreCurve, 177, 310, 1022).Tip("Restore Original Curve"),
      Knob(49, 380, 3003, kParamBitQuantization),
      Knob(93, 380, 3007, kParamSampleRateReduction),
      Knob(137, 380, 3004, kParamGateLevel),
      Label(360, 355, 60, 16, "Amount"),
      Knob(370, 370, 3006, kParamShaperAmount),
      Caption(360, 410, kParamShaperAmount),
      Switch(369, 289, 1009, kParamShaperInvert),
      StepSwitch(369, 268, 1013, kParamShaperMode, 4, true, 1),
      Switch(369, 310, 1018, kParamShaperPolarity),
      Label(419, 355, 60, 16, "Shape"),
      Knob(429, 370, 3010, kParamShaperWaveform),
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
  const PanelStrips strips(*editorGraphics, {{3014, 128}, {3015, 128}, {3013, 128}, {3009, 128}, {2005, 1}});
  // Each band's label, knob, gain text and frequency text share one column (x 307, 357,
  // 407), the knob centred 15 pixels in.
  static constexpr PanelRow rows[] = {
      Image(312, 502, 2005),
      Knob(322, 455, 3014, kParamEqBass),
      Label(307, 441, 60, 16, "Bass"),
      Label(307, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 0>),
      Knob(372, 455, 3015, kParamEqMid),
      Label(357, 441, 60, 16, "Mid"),
      Label(357, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 1>),
      Knob(422, 455, 3013, kParamEqHigh),
      Label(407, 441, 60, 16, "High"),
      Label(407, 485, 60, 16, "0.0 dB").Kept(KeepAt<&Quarnix::bandGainTexts, 2>),
      Knob(475, 455, 3009, kParamDumpExpand),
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
