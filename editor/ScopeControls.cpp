/*
 * Draws an oscilloscope from a copy of a shared sample ring, and provides the small controls that
 * steer it through an IScopeController. Each draw copies the ring once. It then plots the input
 * and the output waves, each with its left channel around a quarter of the plot height and its
 * right channel around three quarters, in line, stem-and-line or bar mode. The draw-mode, wave,
 * freeze and zoom buttons, and the mouse wheel over the drawer or the zoom text, only change state
 * held by the controller, which the drawer reads on its next draw.
 */
#include "editor/ScopeControls.h"

#include "graphics/IGraphics.h"
#include "graphics/pix/PIX_Draw.h"

#include <algorithm>
#include <cmath>

namespace Halvaren
{
namespace
{
// The colours for one wave: trace for its line or bars, and stem for its stems in stem-and-line
// mode.
struct TraceColours
{
  PIX_Pixel trace;
  PIX_Pixel stem;
};
// Packs the alpha into the top byte, followed by red, green and blue, one byte each.
constexpr PIX_Pixel Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr PIX_Pixel kCentreLine = Argb(127, 255, 255, 255);
constexpr PIX_Pixel kGap = Argb(127, 63, 63, 63);
constexpr TraceColours kInputColours = {Argb(255, 127, 127, 127), Argb(255, 63, 63, 63)};
constexpr TraceColours kOutputColours = {Argb(255, 255, 250, 250), Argb(255, 127, 127, 127)};
// Blends each pixel by its source alpha, so the centre line and the gap colour, at alpha 127, let
// the background show through.
constexpr PIX_BlendMode kLineMode = PIX_BLEND_USE_SOURCE_ALPHA;

// A column's segment: x is a layout column, y1 and y2 layout heights, which reach the
// device at its own resolution.
void VerticalLine(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t x, double y1, double y2, PIX_Pixel colour)
{
  // At scale one, layout coordinates are device pixels, and y is simply truncated.
  if (scale.IsOne())
  {
    PIX_Line(bitmap, x, PIX_TruncToInt(y1), x, PIX_TruncToInt(y2), colour, 1.0f, kLineMode, false);
    return;
  }
  // Otherwise y is scaled before it is truncated, so at factor 2 a y of 10.6 lands on device row
  // 21, not 20.
  const double f = scale.Factor();
  DeviceLine(bitmap, scale, scale.LineDevice(x), PIX_TruncToInt(y1 * f), scale.LineDevice(x), PIX_TruncToInt(y2 * f),
             colour, 1.0f, kLineMode, false);
}

// One trace's sample: held to [-1, 1]; a value that is not a number (or infinite) is
// drawn on the centre line like a gap.
double TraceValue(double v, bool& gap)
{
  // The flag is only ever set here, never cleared, so it ends up true if the entry was marked as a
  // gap or if either channel's value is not finite. For example, 1.7 becomes 1.0.
  if (!std::isfinite(v))
  {
    gap = true;
    return 0.0;
  }
  return std::clamp(v, -1.0, 1.0);
}

// The centre fields are the y baselines of the left and right channels, and quarter is the height
// in pixels of a full-scale sample.
struct TraceGeometry
{
  PIX_IBitmap* bitmap;
  DrawScale scale;
  int32_t left;
  double centre1;
  double centre2;
  double quarter;
};

// Draws entries 1 .. n-1 of the snapshot (0 is the oldest and is not drawn).
void DrawTrace(const TraceGeometry& g, const ScopeEntry* entries, int n, bool output, int32_t mode,
               const TraceColours& colours)
{
  // The previous points start on the centre lines, so the first segment rises from the baseline.
  double prev1 = g.centre1;
  double prev2 = g.centre2;
  for (int i = 1; i < n; ++i)
  {
    const ScopeEntry& e = entries[i];
    bool gap = e.gap;
    // The right value is read after the left, and the colour is chosen after both, so a non-finite
    // value in either channel greys both of them.
    const double a = TraceValue(output ? e.outputLeft : e.inputLeft, gap) * g.quarter;
    const double b = TraceValue(output ? e.outputRight : e.inputRight, gap) * g.quarter;
    // Screen y grows downward, so a positive sample is drawn above its centre line.
    const double y1 = g.centre1 - a;
    const double y2 = g.centre2 - b;
    // Entry i lands i pixels right of the plot edge, one column per entry.
    const int32_t x = g.left + i;
    const PIX_Pixel colour = gap ? kGap : colours.trace;
    switch (mode)
    {
    case IHvWaveDrawer::kBars:
      // The bars are symmetric about the centre, so they show the magnitude and lose the sign.
      VerticalLine(g.bitmap, g.scale, x, g.centre1 + a, g.centre1 - a, colour);
      VerticalLine(g.bitmap, g.scale, x, g.centre2 + b, g.centre2 - b, colour);
      break;
    case IHvWaveDrawer::kStemsAndLines:
      VerticalLine(g.bitmap, g.scale, x, g.centre1, y1, colours.stem);
      VerticalLine(g.bitmap, g.scale, x, g.centre2, y2, colours.stem);
      // The lines of this mode do not mark gap entries.
      VerticalLine(g.bitmap, g.scale, x, prev1, y1, colours.trace);
      VerticalLine(g.bitmap, g.scale, x, prev2, y2, colours.trace);
      break;
    case IHvWaveDrawer::kLines:
      // Neighbouring entries are one pixel apart, so the segments join into a trace.
      VerticalLine(g.bitmap, g.scale, x, prev1, y1, colour);
      VerticalLine(g.bitmap, g.scale, x, prev2, y2, colour);
      break;
    // An unknown mode draws nothing, but the previous points still advance.
    default:
      break;
    }
    prev1 = y1;
    prev2 = y2;
  }
}
} // namespace

// A positive step count passes true with that count. Zero or a negative count passes false with
// the count's magnitude.
void ZoomByWheel(IScopeController* scope, int32_t steps)
{
  if (!scope)
    return;
  if (steps > 0)
    scope->Zoom(true, double(steps));
  else
    scope->Zoom(false, -double(steps));
}

// ---- IHvWaveDrawer

IHvWaveDrawer::IHvWaveDrawer(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                             IScopeController* scope, const ScopeRing* ring)
    : IBitmapControl(plug, x, y, strip), scope_(scope), ring_(ring), snapshot_(ScopeRing::kCapacity)
{
  // The plot keeps a 5-pixel margin inside the control's bitmap on every side.
  plotRect_ = IRectangle(rect_.left + 5, rect_.top + 5, rect_.right - 5, rect_.bottom - 5);
  // The height is divided as an integer before it is converted. A height of 90 gives 22, so the
  // centres are at top+22 and top+66.
  quarterHeight_ = double((plotRect_.bottom - plotRect_.top) / 4);
}

bool IHvWaveDrawer::Draw(IGraphics* graphics)
{
  // The background is drawn first. Its result is returned on every path, whatever the trace
  // drawing does.
  const bool result = IBitmapControl::Draw(graphics);
  PIX_IBitmap* bitmap = graphics->GetDrawBitmap();
  if (!bitmap)
    return result;
  const TraceGeometry g = {bitmap, graphics->GetScale(), plotRect_.left, double(plotRect_.top) + quarterHeight_,
                           double(plotRect_.top) + 3.0 * quarterHeight_, quarterHeight_};
  for (double c : {g.centre1, g.centre2})
    ScaledLine(bitmap, g.scale, plotRect_.left, PIX_TruncToInt(c), plotRect_.right, PIX_TruncToInt(c), kCentreLine,
               0.5f, kLineMode, false);
  // Without a controller or a ring, only the background and the two centre lines appear.
  if (!scope_ || !ring_)
    return result;
  // One copy per draw: the audio block goes on writing the ring meanwhile.
  const int n = ring_->Snapshot(snapshot_.data());
  // The output is drawn after the input, so it covers the input wherever the two traces meet.
  const int32_t mode = scope_->GetDrawMode();
  if (scope_->IsInputShown())
    DrawTrace(g, snapshot_.data(), n, false, mode, kInputColours);
  if (scope_->IsOutputShown())
    DrawTrace(g, snapshot_.data(), n, true, mode, kOutputColours);
  return result;
}

void IHvWaveDrawer::OnMouseWheel(int32_t, int32_t, const IMouseModifiers*, int32_t steps)
{
  ZoomByWheel(scope_, steps);
}

// ---- Draw mode and wave switches

IHvDrawModeButton::IHvDrawModeButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                                     IScopeController* scope)
    : ISwitchControl(plug, x, y, strip), scope_(scope)
{
}

// Cycles from lines to stems-and-lines to bars and back to lines. Any other mode restarts at
// lines.
void IHvDrawModeButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  if (!scope_)
    return;
  const int32_t mode = scope_->GetDrawMode();
  const int32_t next = mode == IHvWaveDrawer::kLines ? IHvWaveDrawer::kStemsAndLines
                       : mode == IHvWaveDrawer::kStemsAndLines ? IHvWaveDrawer::kBars
                                                               : IHvWaveDrawer::kLines;
  // The switch's value is set directly from the mode rather than toggled by the base class, so the
  // shown frame tracks the controller's mode.
  value_ = double(next) * 0.5;
  scope_->SetDrawMode(next);
  SetDirty(true);
}

IHvScopeWaveSwitch::IHvScopeWaveSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                                       IScopeController* scope, int32_t waveIndex)
    : ISwitchControl(plug, x, y, strip), scope_(scope), waveIndex_(waveIndex)
{
}

void IHvScopeWaveSwitch::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  // The base class toggles value_ first, and the new value is then passed on as the shown state.
  // An index that is neither kInput nor kOutput only toggles the switch.
  ISwitchControl::OnMouseDown(x, y, modifiers);
  if (!scope_)
    return;
  if (waveIndex_ == kInput)
    scope_->SetInputShown(value_);
  else if (waveIndex_ == kOutput)
    scope_->SetOutputShown(value_);
}
} // namespace Halvaren

// ---- The buttons outside the namespace

IHvFreezeButton::IHvFreezeButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                                 Halvaren::IScopeController* scope)
    : ISwitchControl(plug, x, y, strip), scope_(scope)
{
}

void IHvFreezeButton::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  // The button keeps its own frozen flag and toggles it even without a controller, so the frame
  // always matches its last press.
  frozen_ = !frozen_;
  if (scope_)
    scope_->SetFreeze(frozen_);
  value_ = frozen_ ? 1.0 : 0.0;
  SetDirty(true);
}

IHvZoomSwitch::IHvZoomSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                             Halvaren::IScopeController* scope, bool zoomOut)
    : IContactControl(plug, x, y, strip), scope_(scope), zoomOut_(zoomOut ? 1 : 0)
{
}

void IHvZoomSwitch::OnMouseDown(int32_t, int32_t, const IMouseModifiers* modifiers)
{
  value_ = 1.0;
  // A right-button press zooms by 4 steps, and any other press by 1.
  const double amount = modifiers && modifiers->right ? 4.0 : 1.0;
  if (scope_)
    scope_->Zoom(zoomOut_ == 0, amount);
  SetDirty(true);
}

IZoomTextControl::IZoomTextControl(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style,
                                   const char* text, Halvaren::IScopeController* scope)
    : ITextControl(plug, rect, style, text), scope_(scope)
{
}

void IZoomTextControl::OnMouseWheel(int32_t, int32_t, const IMouseModifiers*, int32_t steps)
{
  // A wheel turn over the zoom read-out zooms just as it does over the wave drawer.
  Halvaren::ZoomByWheel(scope_, steps);
}
