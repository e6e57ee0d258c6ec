// The oscilloscope's controls: the wave display that draws the plug-in's scope ring, and
// the buttons below it (freeze, zoom out and in, the zoom read-out, the input and output
// trace switches and the draw-mode button). The settings live in the plug-in; every
// control reaches them through its IScopeController.
#pragma once

#include "graphics/IControls.h"
#include "plugin/EditorInterfaces.h"
#include "plugin/ScopeRing.h"

#include <cstdint>
#include <vector>

namespace Halvaren
{
// Draws the ring's newest entries as traces: the left channel in the upper half of the
// plot, the right channel in the lower half, +1 at the top of each half.
class IHvWaveDrawer : public IBitmapControl
{
public:
  enum DrawMode : int32_t { kLines = 0, kStemsAndLines = 1, kBars = 2 };

  IHvWaveDrawer(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, IScopeController* scope,
                const ScopeRing* ring);

  bool Draw(IGraphics* graphics) override;
  // Each notch zooms by 10 percent, in for a notch away from the user.
  void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t steps) override;

  const IRectangle& PlotRect() const { return plotRect_; }
  double QuarterHeight() const { return quarterHeight_; }

private:
  IRectangle plotRect_;
  double quarterHeight_;
  IScopeController* scope_;
  const ScopeRing* ring_;
  // The ring as it stood when the draw began, oldest entry first.
  std::vector<ScopeEntry> snapshot_;
};

// Wheel notches over a scope control: up zooms in, down zooms out, 10 percent a notch.
void ZoomByWheel(IScopeController* scope, int32_t steps);

} // namespace Halvaren

// Toggles the frozen ring; shows frame 2 while frozen. It starts released whatever the
// plug-in's state.
class IHvFreezeButton : public ISwitchControl
{
public:
  IHvFreezeButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, Halvaren::IScopeController* scope);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  bool IsFrozen() const { return frozen_; }

private:
  Halvaren::IScopeController* scope_;
  bool frozen_ = false;
};

// A momentary zoom button: 10 percent a press, 40 with the right button.
class IHvZoomSwitch : public IContactControl
{
public:
  IHvZoomSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, Halvaren::IScopeController* scope,
                bool zoomOut);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  Halvaren::IScopeController* scope_;
  int32_t zoomOut_;
};

// The zoom read-out; the plug-in rewrites its text. The wheel zooms over it too.
class IZoomTextControl : public ITextControl
{
public:
  IZoomTextControl(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style, const char* text,
                   Halvaren::IScopeController* scope);

  void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t steps) override;

private:
  Halvaren::IScopeController* scope_;
};

namespace Halvaren
{
// Cycles lines -> stems and lines -> bars -> lines; frame 1, 2 or 3 shows the mode.
class IHvDrawModeButton : public ISwitchControl
{
public:
  IHvDrawModeButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, IScopeController* scope);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  IScopeController* scope_;
};

// Shows or hides one trace: wave 1 the input, wave 2 the output.
class IHvScopeWaveSwitch : public ISwitchControl
{
public:
  enum Wave : int32_t { kInput = 1, kOutput = 2 };

  IHvScopeWaveSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, IScopeController* scope,
                     int32_t waveIndex);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  IScopeController* scope_;
  int32_t waveIndex_;
};
} // namespace Halvaren
