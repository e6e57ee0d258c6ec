// The oscilloscope tab: the wave display and the row of buttons below it. None of its
// controls is bound to a parameter; the settings they change live in the plug-in's
// configuration and reach the controls through IScopeController.
#include "editor/PanelTable.h"
#include "editor/ScopeControls.h"

using namespace Halvaren;

namespace
{
IControl* MakeWaveDisplay(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  return new IHvWaveDrawer(&plug, row.x, row.y, strip, &plug, &plug.scopeRing);
}

IControl* MakeFreezeButton(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  return new IHvFreezeButton(&plug, row.x, row.y, strip, &plug);
}

// option: 1 zooms out, 0 in.
IControl* MakeZoomSwitch(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  return new IHvZoomSwitch(&plug, row.x, row.y, strip, &plug, row.option != 0);
}

IControl* MakeZoomText(Quarnix& plug, const PanelRow& row, const IBitmapStrip&)
{
  return new IZoomTextControl(&plug, IRectangle(row.x, row.y, row.x + row.w, row.y + row.h), plug.ZoomStyle,
                              row.text, &plug);
}

// option: the wave, IHvScopeWaveSwitch::kInput or kOutput; the switch starts as the
// plug-in shows that trace.
IControl* MakeWaveSwitch(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  auto* wave = new IHvScopeWaveSwitch(&plug, row.x, row.y, strip, &plug, row.option);
  const bool shown = row.option == IHvScopeWaveSwitch::kInput ? plug.IsInputShown() : plug.IsOutputShown();
  wave->SetValue(shown ? 1.0 : 0.0);
  return wave;
}

// Starts at the plug-in's draw mode (0, 0.5 or 1 for its three modes).
IControl* MakeDrawModeButton(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  auto* button = new IHvDrawModeButton(&plug, row.x, row.y, strip, &plug);
  button->SetValue(double(plug.GetDrawMode()) * 0.5);
  return button;
}
} // namespace

void Quarnix::BuildScopeTab()
{
  if (!editorGraphics)
    return;
  // The switches start as the stored settings say.
  TakeEditorView();
  const PanelStrips strips(*editorGraphics, {Images::kMinusSwitch, Images::kPlusSwitch, Images::kZoomDisplay,
                                             Images::kFreezeButton, Images::kWaveDisplay, Images::kDrawModeButton,
                                             Images::kInputWaveButton, Images::kOutputWaveButton});
  // The wave display (531 x 210) is centred at x 290 with its top at y 85; its right edge
  // R is 556 and the button row sits 5 pixels below it, at y 300.
  static constexpr PanelRow rows[] = {
      Image(411, 297, Images::kZoomDisplay), // R - 145
      Made(MakeWaveDisplay, 25, 85, Images::kWaveDisplay).Kept(Keep<&Quarnix::waveDisplay>),
      Made(MakeFreezeButton, 35, 295, Images::kFreezeButton),
      Made(MakeZoomSwitch, 391, 300, Images::kMinusSwitch, 1), // R - 165
      Made(MakeZoomSwitch, 516, 300, Images::kPlusSwitch, 0),  // R - 40
      MadeRect(MakeZoomText, 417, 306, 100, 16, "100 %").Kept(Keep<&Quarnix::zoomText>), // R - 139
      Made(MakeWaveSwitch, 183, 300, Images::kInputWaveButton, IHvScopeWaveSwitch::kInput)
          .Kept(Keep<&Quarnix::inputWaveSwitch>),
      Made(MakeWaveSwitch, 247, 300, Images::kOutputWaveButton, IHvScopeWaveSwitch::kOutput)
          .Kept(Keep<&Quarnix::outputWaveSwitch>),
      // Right of the freeze button.
      Made(MakeDrawModeButton, 119, 300, Images::kDrawModeButton).Kept(Keep<&Quarnix::drawModeButton>),
  };
  BuildPanelRows(*this, ScopeTabList, strips, rows);
  for (const int32_t index : ScopeTabList)
    editorGraphics->GetControl(index)->Hide(true);
}
