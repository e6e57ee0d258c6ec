// The oscilloscope tab: the wave display and the row of buttons below it. None of its
// controls is bound to a parameter; the settings they change live in the plug-in's
// configuration and reach the controls through IScopeController.
#include "plugin/Quarnix.h"

#include "editor/EditorImages.h"
#include "editor/ScopeControls.h"
#include "graphics/IGraphics.h"

#include <array>

using namespace Halvaren;

namespace
{
enum class ScopeControl
{
  kReadoutBackground,
  kWaveDisplay,
  kFreeze,
  kZoomOut,
  kZoomIn,
  kZoomText,
  kInputWave,
  kOutputWave,
  kDrawMode,
};

enum ScopeImage
{
  kImageZoomOut,
  kImageZoomIn,
  kImageReadout,
  kImageFreeze,
  kImageWave,
  kImageDrawMode,
  kImageInputWave,
  kImageOutputWave,
  kScopeImages,
  kNoImage = kScopeImages,
};

// In the order the tab loads them.
constexpr std::array<const EditorImage*, kScopeImages> kImages = {
    &Images::kMinusSwitch,   &Images::kPlusSwitch,     &Images::kZoomDisplay,     &Images::kFreezeButton,
    &Images::kWaveDisplay,   &Images::kDrawModeButton, &Images::kInputWaveButton, &Images::kOutputWaveButton,
};

// The wave display (531 x 210) is centred at x 290 with its top at y 85; its right edge
// R is 556 and the button row sits 5 pixels below it, at y 300.
struct ControlRow
{
  ScopeControl control;
  int32_t x;
  int32_t y;
  ScopeImage image;
};

// In attach (and drawing) order.
constexpr std::array<ControlRow, 9> kControls = {{
    {ScopeControl::kReadoutBackground, 411, 297, kImageReadout}, // R - 145
    {ScopeControl::kWaveDisplay, 25, 85, kImageWave},
    {ScopeControl::kFreeze, 35, 295, kImageFreeze},
    {ScopeControl::kZoomOut, 391, 300, kImageZoomOut}, // R - 165
    {ScopeControl::kZoomIn, 516, 300, kImageZoomIn},   // R - 40
    {ScopeControl::kZoomText, 417, 306, kNoImage},     // R - 139, 100 wide, 16 high
    {ScopeControl::kInputWave, 183, 300, kImageInputWave},
    {ScopeControl::kOutputWave, 247, 300, kImageOutputWave},
    {ScopeControl::kDrawMode, 119, 300, kImageDrawMode}, // right of the freeze button
}};

constexpr int32_t kZoomTextWidth = 100;
constexpr int32_t kZoomTextHeight = 16;
} // namespace

void Quarnix::BuildScopeTab()
{
  IGraphics* graphics = editorGraphics;
  if (!graphics)
    return;
  std::array<IBitmapStrip, kScopeImages> strips;
  for (int i = 0; i < kScopeImages; ++i)
    strips[size_t(i)] = LoadEditorImage(*graphics, *kImages[size_t(i)]);
  IScopeController* scope = this;
  for (const ControlRow& row : kControls)
  {
    const IBitmapStrip& strip = row.image == kNoImage ? IBitmapStrip() : strips[size_t(row.image)];
    IControl* control = nullptr;
    switch (row.control)
    {
    case ScopeControl::kReadoutBackground:
      control = new IBitmapControl(this, row.x, row.y, -1, strip, IDrawBlend::kBlendNone);
      break;
    case ScopeControl::kWaveDisplay:
      control = waveDisplay = new IHvWaveDrawer(this, row.x, row.y, strip, scope, &scopeRing);
      break;
    case ScopeControl::kFreeze:
      control = new IHvFreezeButton(this, row.x, row.y, strip, scope);
      break;
    case ScopeControl::kZoomOut:
    case ScopeControl::kZoomIn:
      control = new IHvZoomSwitch(this, row.x, row.y, strip, scope, row.control == ScopeControl::kZoomOut);
      break;
    case ScopeControl::kZoomText:
      control = zoomText = new IZoomTextControl(
          this, IRectangle(row.x, row.y, row.x + kZoomTextWidth, row.y + kZoomTextHeight), ZoomStyle, "100 %", scope);
      break;
    case ScopeControl::kInputWave:
    case ScopeControl::kOutputWave:
    {
      const bool input = row.control == ScopeControl::kInputWave;
      auto* wave = new IHvScopeWaveSwitch(this, row.x, row.y, strip, scope,
                                          input ? IHvScopeWaveSwitch::kInput : IHvScopeWaveSwitch::kOutput);
      wave->SetValue(input ? (IsInputShown() ? 1.0 : 0.0) : (IsOutputShown() ? 1.0 : 0.0));
      (input ? inputWaveSwitch : outputWaveSwitch) = wave;
      control = wave;
      break;
    }
    case ScopeControl::kDrawMode:
      control = drawModeButton = new IHvDrawModeButton(this, row.x, row.y, strip, scope);
      control->SetValue(double(GetDrawMode()) * 0.5);
      break;
    }
    AttachToTab(ScopeTabList, control);
  }
  for (int32_t index : ScopeTabList)
    graphics->GetControl(index)->Hide(true);
}
