// The editor's images: one named record each, with the resource id it is embedded under,
// the frame count it is loaded with, its whole pixel size (the frames stacked vertically)
// and the file it is drawn to. This table is the only list of them: tools/make_images.py
// reads it to draw every image and to write resources/images.rc, the editor loads its
// images by these names, and the tests check the files and the resource script against it.
// The generator reads the records one per line in exactly this form. Each image is drawn
// at 1x and at the scales below the table.
#pragma once

#include "graphics/IGraphics.h"

#include <cstdint>

namespace Halvaren
{
struct EditorImage
{
  int32_t id;
  int32_t frames;
  int32_t width;
  int32_t height;
  // From resources/, as the resource script names it. The loader asks only that it end in
  // ".png": the id selects the image.
  const char* file;
};

namespace Images
{
// {id, frames, width, height, file}
inline constexpr EditorImage kBypassButton        { 1000,   2,  84,   60, "img/buttons/bypass_fx_button_84x60.png"};
inline constexpr EditorImage kChannelModeButton   { 1001,   5,  48,  100, "img/buttons/channel_mode_button.png"};
inline constexpr EditorImage kClipperModeButton   { 1002,   4,  48,   80, "img/buttons/clipper_mode_button.png"};
inline constexpr EditorImage kFreezeButton        { 1004,   2,  84,   70, "img/buttons/freeze_scope_button.png"};
inline constexpr EditorImage kDrawModeButton      { 1005,   3,  64,   75, "img/buttons/hollow_half_filled_scope_button.png"};
inline constexpr EditorImage kInputWaveButton     { 1007,   2,  64,   50, "img/buttons/input_on_off.png"};
inline constexpr EditorImage kInterpolationButton { 1008,   2,  48,   40, "img/buttons/interp_mode_button.png"};
inline constexpr EditorImage kInvertButton        { 1009,   2,  48,   40, "img/buttons/invert_button_48x40.png"};
inline constexpr EditorImage kLimiterModeButton   { 1010,   2,  48,   40, "img/buttons/limiter_mode_button.png"};
inline constexpr EditorImage kLoadButton          { 1012,   2,  48,   40, "img/buttons/load_on_off_48x40.png"};
inline constexpr EditorImage kModeButton          { 1013,   2,  48,   40, "img/buttons/mode_button.png"};
inline constexpr EditorImage kNextButton          { 1014,   2,  20,   40, "img/buttons/next_button.png"};
inline constexpr EditorImage kOutputWaveButton    { 1015,   2,  64,   50, "img/buttons/output_on_off.png"};
inline constexpr EditorImage kOversamplingButton  { 1016,   2,  48,   40, "img/buttons/oversampling_button.png"};
inline constexpr EditorImage kPostButton          { 1017,   3,  48,   60, "img/buttons/post_on_off.png"};
inline constexpr EditorImage kPolarityButton      { 1018,   3,  48,   60, "img/buttons/signal_pos_neg_both_48x60.png"};
inline constexpr EditorImage kPrevButton          { 1019,   2,  20,   40, "img/buttons/prev_button.png"};
inline constexpr EditorImage kPreButton           { 1020,   3,  48,   60, "img/buttons/pre_on_off.png"};
inline constexpr EditorImage kResetButton         { 1021,   2,  48,   40, "img/buttons/reset_on_off_48x40.png"};
inline constexpr EditorImage kRestoreButton       { 1022,   2,  48,   40, "img/buttons/restore_on_off_48x40.png"};
inline constexpr EditorImage kSaturationModeButton{ 1023,   3,  48,   60, "img/buttons/sat_mode_button.png"};
inline constexpr EditorImage kSaveButton          { 1024,   2,  48,   40, "img/buttons/save_on_off_48x40.png"};
inline constexpr EditorImage kAboutTabButton      { 1025,   2,  80,   50, "img/buttons/tab_about_button.png"};
inline constexpr EditorImage kPlugInTabButton     { 1026,   2,  80,   50, "img/buttons/tab_plug_in_button.png"};
inline constexpr EditorImage kScopeTabButton      { 1027,   2,  80,   50, "img/buttons/tab_scope_button.png"};
inline constexpr EditorImage kTestTabButton       { 1028,   2,  80,   50, "img/buttons/tab_test.png"};
inline constexpr EditorImage kOnOffSwitch         { 1032,   2,  20,   40, "img/switches/HV_on_off_20px.png"};
inline constexpr EditorImage kCurveDisplay        { 2001,   1, 140,  140, "img/displays/vrenn_curve_display.png"};
inline constexpr EditorImage kCurvePreviewDisplay { 2002,   1, 131,   47, "img/displays/vrenn_preview_display.png"};
inline constexpr EditorImage kCurveNameDisplay    { 2003,   1, 140,   20, "img/displays/vrenn_name_display.png"};
inline constexpr EditorImage kDumpExpandDisplay   { 2004,   1,  50,   40, "img/displays/Dump-Expand_Display_31x20.png"};
inline constexpr EditorImage kEqFrequencyDisplay  { 2005,   1, 226,   20, "img/displays/eq_freq_display.png"};
inline constexpr EditorImage kFilterTypeDisplay   { 2006,   1,  62,   20, "img/displays/filter_type_display.png"};
inline constexpr EditorImage kInfoDisplay         { 2007,   1, 510,   40, "img/displays/info_display.png"};
inline constexpr EditorImage kPresetDisplay       { 2008,   1, 214,   20, "img/displays/preset_display_free.png"};
inline constexpr EditorImage kWaveDisplay         { 2011,   1, 531,  210, "img/displays/wave_display.png"};
inline constexpr EditorImage kZoomDisplay         { 2012,   1, 110,   30, "img/displays/zoom_display.png"};
inline constexpr EditorImage kFilterKnob          { 3001, 128,  40, 5120, "img/knobs/HV_Filter_Knob_40px.png"};
inline constexpr EditorImage kOffsetKnob          { 3002, 128,  35, 4480, "img/knobs/HV_Offset_Knob_35px.png"};
inline constexpr EditorImage kBitCrashKnob        { 3003, 128,  30, 3840, "img/knobs/HV_Vrenn_BitCrash_30px.png"};
inline constexpr EditorImage kGateKnob            { 3004, 128,  30, 3840, "img/knobs/HV_Vrenn_Gate_30px.png"};
inline constexpr EditorImage kDistortionKnob      { 3006, 128,  40, 5120, "img/knobs/HV_Vrenn_Knob_40px.png"};
inline constexpr EditorImage kSampleRateKnob      { 3007, 128,  30, 3840, "img/knobs/HV_Vrenn_SmpRate_30px.png"};
inline constexpr EditorImage kDryWetKnob          { 3008, 128,  35, 4480, "img/knobs/HV_Dry_Wet_Knob_35px.png"};
inline constexpr EditorImage kDumpExpandKnob      { 3009, 128,  30, 3840, "img/knobs/HV_DumpExp_Knob_30px.png"};
inline constexpr EditorImage kShaperTypeKnob      { 3010,   3,  40,  120, "img/knobs/HV_DynShaper_Type_3_states_40px.png"};
inline constexpr EditorImage kShaperWidthKnob     { 3012, 128,  35, 4480, "img/knobs/HV_DynShaper_Width_35px.png"};
inline constexpr EditorImage kEqHighKnob          { 3013, 128,  30, 3840, "img/knobs/HV_DumpExp_High_Knob_30px.png"};
inline constexpr EditorImage kEqLowKnob           { 3014, 128,  30, 3840, "img/knobs/HV_EQ_Low_Knob_30px.png"};
inline constexpr EditorImage kEqMidKnob           { 3015, 128,  30, 3840, "img/knobs/HV_EQ_Mid_Knob_30px.png"};
inline constexpr EditorImage kInputDriveKnob      { 3016, 128,  30, 3840, "img/knobs/HV_Filter_InputDrive_Knob_30px.png"};
inline constexpr EditorImage kTransitionKnob      { 3017,   3,  30,   90, "img/knobs/HV_Filter_Transition_Knob_30px.png"};
inline constexpr EditorImage kLimiterKnob         { 3022, 128,  35, 4480, "img/knobs/HV_Limiter_Knob_35px.png"};
inline constexpr EditorImage kTenStepKnob         { 3023,  10,  30,  300, "img/knobs/HV_ModFx_10_states_30px.png"};
inline constexpr EditorImage kModAmountKnob       { 3024, 128,  30, 3840, "img/knobs/HV_ModFx_Amt_Knob_30px.png"};
inline constexpr EditorImage kModKnob             { 3025, 128,  30, 3840, "img/knobs/HV_ModFx_Knob_30px.png"};
inline constexpr EditorImage kModWaveformKnob     { 3026,   5,  30,  150, "img/knobs/HV_ModFx_Waveform_Knob_30px.png"};
inline constexpr EditorImage kPanKnob             { 3030, 128,  35, 4480, "img/knobs/HV_Pan_Knob_35px.png"};
inline constexpr EditorImage kResonanceKnob       { 3031, 128,  40, 5120, "img/knobs/HV_Resonance_Knob_40px.png"};
inline constexpr EditorImage kSaturationKnob      { 3032, 128,  35, 4480, "img/knobs/HV_Saturation_Knob_35px.png"};
inline constexpr EditorImage kVolumeKnob          { 3033, 128,  50, 6400, "img/knobs/HV_Volume_Knob_50px.png"};
inline constexpr EditorImage kSliderTrack         { 4000,   1, 104,   10, "img/slider_background.png"};
inline constexpr EditorImage kSliderHandle        { 4001,   1,  17,   13, "img/slider_handle.png"};
inline constexpr EditorImage kCurveModeButton     { 5000,   3,  48,   60, "img/buttons/vrenn_mode_button_3_states.png"};
inline constexpr EditorImage kMinusSwitch         { 5001,   2,  25,   50, "img/switches/minus_25px.png"};
inline constexpr EditorImage kTypeSwitch          { 5002,   2,  48,   40, "img/switches/mode_on_off_48px_40px.png"};
inline constexpr EditorImage kPlusSwitch          { 5003,   2,  25,   50, "img/switches/plus_25px.png"};
inline constexpr EditorImage kTeamText            {10002,   1, 408,  143, "img/HV_Team_Text_FREE.png"};
inline constexpr EditorImage kLinkIcon            {10003,   1, 100,  100, "img/HV_URL_icon.png"};
inline constexpr EditorImage kLogo                {10004,   1, 570,  380, "img/Halvaren_logo_txt_570x380.png"};
inline constexpr EditorImage kEditorBackground    {10005,   1, 580,  750, "img/GUI_background_FREE.png"};
inline constexpr EditorImage kControlsBackground  {10006,   1, 580,  670, "img/Controls_Background_FREE.png"};
inline constexpr EditorImage kVstLogo             {10009,   1, 125,   77, "img/VST_Logo.png"};
inline constexpr EditorImage kVst3Logo            {10010,   1, 100,   64, "img/vst3_logo.png"};
inline constexpr EditorImage kX64Badge            {10011,   1, 110,   30, "img/x64.png"};
} // namespace Images

// Every image, in id order.
inline constexpr const EditorImage* kEditorImages[] = {
    &Images::kBypassButton,
    &Images::kChannelModeButton,
    &Images::kClipperModeButton,
    &Images::kFreezeButton,
    &Images::kDrawModeButton,
    &Images::kInputWaveButton,
    &Images::kInterpolationButton,
    &Images::kInvertButton,
    &Images::kLimiterModeButton,
    &Images::kLoadButton,
    &Images::kModeButton,
    &Images::kNextButton,
    &Images::kOutputWaveButton,
    &Images::kOversamplingButton,
    &Images::kPostButton,
    &Images::kPolarityButton,
    &Images::kPrevButton,
    &Images::kPreButton,
    &Images::kResetButton,
    &Images::kRestoreButton,
    &Images::kSaturationModeButton,
    &Images::kSaveButton,
    &Images::kAboutTabButton,
    &Images::kPlugInTabButton,
    &Images::kScopeTabButton,
    &Images::kTestTabButton,
    &Images::kOnOffSwitch,
    &Images::kCurveDisplay,
    &Images::kCurvePreviewDisplay,
    &Images::kCurveNameDisplay,
    &Images::kDumpExpandDisplay,
    &Images::kEqFrequencyDisplay,
    &Images::kFilterTypeDisplay,
    &Images::kInfoDisplay,
    &Images::kPresetDisplay,
    &Images::kWaveDisplay,
    &Images::kZoomDisplay,
    &Images::kFilterKnob,
    &Images::kOffsetKnob,
    &Images::kBitCrashKnob,
    &Images::kGateKnob,
    &Images::kDistortionKnob,
    &Images::kSampleRateKnob,
    &Images::kDryWetKnob,
    &Images::kDumpExpandKnob,
    &Images::kShaperTypeKnob,
    &Images::kShaperWidthKnob,
    &Images::kEqHighKnob,
    &Images::kEqLowKnob,
    &Images::kEqMidKnob,
    &Images::kInputDriveKnob,
    &Images::kTransitionKnob,
    &Images::kLimiterKnob,
    &Images::kTenStepKnob,
    &Images::kModAmountKnob,
    &Images::kModKnob,
    &Images::kModWaveformKnob,
    &Images::kPanKnob,
    &Images::kResonanceKnob,
    &Images::kSaturationKnob,
    &Images::kVolumeKnob,
    &Images::kSliderTrack,
    &Images::kSliderHandle,
    &Images::kCurveModeButton,
    &Images::kMinusSwitch,
    &Images::kTypeSwitch,
    &Images::kPlusSwitch,
    &Images::kTeamText,
    &Images::kLinkIcon,
    &Images::kLogo,
    &Images::kEditorBackground,
    &Images::kControlsBackground,
    &Images::kVstLogo,
    &Images::kVst3Logo,
    &Images::kX64Badge,
};

// The strip of an image, as the editor loads it.
inline IBitmapStrip LoadEditorImage(IGraphics& graphics, const EditorImage& image)
{
  return graphics.LoadBitmapStrip(image.id, image.file, image.frames);
}

// Every image is also drawn at 150 % and at 200 % for screens that scale the editor: drawn
// afresh at that resolution, not enlarged, and embedded under the 1x id plus the offset of
// its scale (tools/make_images.py reads these two lines too). Its file is the 1x name with
// "@150" or "@200" before ".png". Ids stay below 65536, the most a Windows resource id
// holds.
inline constexpr int32_t kScaledImageIdOffset150 = 20000;
inline constexpr int32_t kScaledImageIdOffset200 = 40000;
// The graphics object finds an image's scaled strip by the same offsets.
static_assert(kScaledImageIdOffset150 == IGraphics::kScaledIdOffset150 &&
              kScaledImageIdOffset200 == IGraphics::kScaledIdOffset200);

// The id an image is embedded under at a scale in percent: 100, 150 or 200, as the graphics
// object finds it. Any other scale has no images drawn for it and gets -1, which no image
// has.
inline int32_t ScaledImageId(int32_t id, int scalePercent)
{
  return DrawScale::IsDrawn(scalePercent) ? IGraphics::ScaledResourceId(id, scalePercent) : -1;
}

// A length in layout pixels at a drawn scale, in device pixels, as the graphics object
// maps it. A scaled image is ScaledLength(width) wide, and each of its frames
// ScaledLength(1x frame height) high, stacked as at 1x.
inline int32_t ScaledLength(int32_t length, int scalePercent) { return DrawScale(scalePercent).Length(length); }

// The whole height of an image's scaled strip.
inline int32_t ScaledHeight(const EditorImage& image, int scalePercent)
{
  return image.frames * ScaledLength(image.height / image.frames, scalePercent);
}
} // namespace Halvaren
