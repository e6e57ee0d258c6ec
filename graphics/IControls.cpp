#include "graphics/IControls.h"

#include "graphics/IGraphics.h"
#include "plugin/IEffectBase.h"
#include "plugin/ParamRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Draws the frame of the strip that the value chooses: frame 1 for fewer than two frames
// or a value below the first step (or not a number), otherwise the nearest of the n.
void DrawFrameForValue(IGraphics* graphics, const IBitmapStrip& strip, const IRectangle& rect, double value,
                       const IDrawBlend* blend)
{
  const int32_t n = strip.frameCount;
  int32_t k = 1;
  if (n >= 2)
  {
    const double position = double(n - 1) * value + 0.5;
    if (position >= double(n))
      k = n;
    else if (position >= 0.0) // false for a NaN too
      k = std::min(n, static_cast<int32_t>(position) + 1);
  }
  const int32_t offset = strip.FrameOffset(k);
  if (strip.framesHorizontal)
    graphics->DrawBitmap(strip, rect, offset, 0, blend);
  else
    graphics->DrawBitmap(strip, rect, 0, offset, blend);
}

IRectangle FrameRect(int32_t x, int32_t y, const IBitmapStrip& strip)
{
  return IRectangle(x, y, x + strip.FrameWidth(), y + strip.FrameHeight());
}

bool Fine(const IMouseModifiers* modifiers)
{
  return modifiers && (modifiers->shift || modifiers->control);
}

// Wheel notches move a knob or fader by a hundredth each, a thousandth for fine steps.
void WheelStep(IControl& control, const IMouseModifiers* modifiers, int32_t steps)
{
  control.SetValue(control.GetValue() + double(steps) * (Fine(modifiers) ? 0.001 : 0.01));
  control.SetDirty(true);
}
} // namespace

// ---- IBitmapControl

IBitmapControl::IBitmapControl(IEffectBase* plug, int32_t x, int32_t y, int32_t paramIndex, const IBitmapStrip& strip,
                               int32_t blendMode)
    : IControl(plug, FrameRect(x, y, strip), paramIndex, IDrawBlend(blendMode, 1.0f)), strip_(strip)
{
}

IBitmapControl::IBitmapControl(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip)
    : IBitmapControl(plug, x, y, -1, strip, IDrawBlend::kBlendNone)
{
}

bool IBitmapControl::Draw(IGraphics* graphics)
{
  DrawFrameForValue(graphics, strip_, rect_, value_, &blend_);
  return true;
}

bool IBitmapControl::TakesPresses()
{
  return paramIndex_ >= 0;
}

// ---- ISwitchControl and IContactControl

void ISwitchControl::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  const int32_t n = strip_.frameCount;
  value_ += n >= 2 ? 1.0 / double(n - 1) : 1.0;
  // The small margin absorbs the rounding of repeated fractional steps.
  if (value_ > 1.001)
    value_ = 0.0;
  SetDirty(true);
}

void ISwitchControl::OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  // The control's own press handler: a derived button that acts on a press (a tab
  // button, a scope switch) must act on the second click too, or its value and the
  // setting it shows fall out of step.
  OnMouseDown(x, y, modifiers);
}

void IContactControl::OnMouseUp(int32_t, int32_t, const IMouseModifiers*)
{
  value_ = 0.0;
  SetDirty(true);
}

// ---- IKnobMultiControl

IKnobMultiControl::IKnobMultiControl(IEffectBase* plug, int32_t x, int32_t y, int32_t paramIndex,
                                     const IBitmapStrip& strip, IDrawBlend blend)
    : IKnobControl(plug, FrameRect(x, y, strip), paramIndex, blend), strip_(strip)
{
}

void IKnobMultiControl::OnMouseDrag(int32_t, int32_t, int32_t dX, int32_t dY, const IMouseModifiers* modifiers)
{
  const double gearing = Fine(modifiers) ? gearing_ * 10.0 : gearing_;
  // Moving up (or right) raises the value; a knob without extent cannot be dragged.
  const int32_t extent = direction_ == kHorizontal ? rect_.right - rect_.left : rect_.top - rect_.bottom;
  if (extent == 0 || gearing == 0.0)
    return;
  value_ += double(direction_ == kHorizontal ? dX : dY) / double(extent) / gearing;
  SetDirty(true);
}

void IKnobMultiControl::OnMouseWheel(int32_t, int32_t, const IMouseModifiers* modifiers, int32_t steps)
{
  WheelStep(*this, modifiers, steps);
}

bool IKnobMultiControl::Draw(IGraphics* graphics)
{
  DrawFrameForValue(graphics, strip_, rect_, value_, &blend_);
  return true;
}

// ---- IFaderControl

IFaderControl::IFaderControl(IEffectBase* plug, int32_t x, int32_t y, int32_t length, int32_t paramIndex,
                             const IBitmapStrip& handle)
    : IControl(plug, IRectangle(x, y, x + length, y + handle.FrameHeight()), paramIndex), length_(length),
      handleSize_(handle.width), handle_(handle)
{
}

void IFaderControl::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  if (modifiers && modifiers->right)
    AskUserForValue();
  else
    JumpToPointer(x, y);
}

void IFaderControl::OnMouseDrag(int32_t x, int32_t y, int32_t, int32_t, const IMouseModifiers*)
{
  JumpToPointer(x, y);
}

void IFaderControl::OnMouseWheel(int32_t, int32_t, const IMouseModifiers* modifiers, int32_t steps)
{
  WheelStep(*this, modifiers, steps);
}

void IFaderControl::JumpToPointer(int32_t x, int32_t)
{
  // A handle as long as the fader has no travel to map the pointer onto.
  const int32_t travel = length_ - handleSize_;
  if (travel <= 0)
    return;
  value_ = double(x - handleSize_ / 2 - rect_.left) / double(travel);
  SetDirty(true);
}

IRectangle IFaderControl::HandleRect() const
{
  // A value from the host is drawn as it stands only within 0..1.
  const double v = value_ > 0.0 ? std::min(value_, 1.0) : 0.0;
  const int32_t shift = static_cast<int32_t>(double(length_ - handleSize_) * v);
  return IRectangle(rect_.left + shift, rect_.top, rect_.left + handle_.FrameWidth() + shift,
                    rect_.top + handle_.FrameHeight());
}

bool IFaderControl::Draw(IGraphics* graphics)
{
  graphics->DrawBitmap(handle_, HandleRect(), 0, 0, &blend_);
  return true;
}

bool IFaderControl::IsHit(int32_t x, int32_t y)
{
  return onlyHandleHits_ ? HandleRect().Contains(x, y) : targetRect_.Contains(x, y);
}

// ---- IFileSelectorControl

IFileSelectorControl::IFileSelectorControl(IEffectBase* plug, const IRectangle& rect, const IBitmapStrip& strip,
                                           int32_t action)
    : IControl(plug, rect), strip_(strip), action_(action)
{
  directory_.Set("");
  file_.Set("");
  // Only the VST 2 build reads and writes FXP program files.
  extensions_.Set(plug && plug->GetApiCode() == 0 ? "hv tqm fxp" : "hv tqm");
}

void IFileSelectorControl::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (!graphics)
    return;
  // The pressed image shows while the dialog is open.
  state_ = kDialogOpen;
  SetDirty(false);
  graphics->AskForFile(file_.Get(), action_, directory_.Get(), extensions_.Get(),
                       [this](const char* file, const char* directory) { FileAnswered(file, directory); });
}

void IFileSelectorControl::FileAnswered(const char* file, const char* directory)
{
  file_.Set(file ? file : "");
  if (file_.GetLength() > 0 && directory)
    directory_.Set(directory);
  value_ += 1.0;
  if (value_ > 1.0)
    value_ = 0.0;
  state_ = kDialogClosed;
  SetDirty(true);
  if (file_.GetLength() > 0)
    OnFileChosen();
}

bool IFileSelectorControl::Draw(IGraphics* graphics)
{
  if (state_ == kDialogOpen)
    graphics->DrawBitmap(strip_, rect_, 0, 0, nullptr);
  return true;
}

bool IFileSelectorControl::IsDirty()
{
  if (dirty_)
    return true;
  if (state_ == kDialogClosed)
  {
    // One repaint after the dialog takes the pressed image away.
    state_ = kIdle;
    return true;
  }
  return false;
}

// ---- Text controls

ITextControl::ITextControl(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style, const char* text)
    : IControl(plug, rect)
{
  textStyle_ = style;
  SetText(text);
}

bool ITextControl::Draw(IGraphics* graphics)
{
  if (text_.GetLength() == 0)
    return true;
  IRectangle area = rect_;
  return graphics->DrawText(&textStyle_, text_.Get(), &area, false);
}

bool ITextControl::TakesPresses()
{
  return paramIndex_ >= 0;
}

ICaptionControl::ICaptionControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex,
                                 const ITextStyle& style, bool showParamLabel)
    : ITextControl(plug, rect, style, ""), showParamLabel_(showParamLabel)
{
  paramIndex_ = paramIndex;
}

void ICaptionControl::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  AskUserForValue();
}

void ICaptionControl::OnMouseDblClick(int32_t, int32_t, const IMouseModifiers*)
{
  AskUserForValue();
}

namespace
{
// Whether the parameter's current value is shown by a display text of its own (which
// then stands without the unit label).
bool HasOwnDisplayText(const ParamRecord& param)
{
  const auto* entries = static_cast<const DisplayText*>(param.displayTexts.Get());
  for (int i = 0; i < param.NDisplayTexts(); ++i)
    if (double(entries[i].value) == std::trunc(param.Value()) && entries[i].text[0])
      return true;
  return false;
}
} // namespace

bool ICaptionControl::Draw(IGraphics* graphics)
{
  // Without a parameter there is nothing to show.
  const ParamRecord* param = plug_ ? plug_->GetParam(paramIndex_) : nullptr;
  if (!param)
  {
    SetText("");
    return true;
  }
  // The control's own value, which the window thread keeps: the parameter's record is
  // written by whichever thread sets the parameter.
  char shown[128];
  param->GetDisplayTextFor(param->FromNormalized(value_), shown, sizeof shown);
  if (showParamLabel_)
  {
    const size_t used = std::strlen(shown);
    if (!HasOwnDisplayText(*param))
      std::snprintf(shown + used, sizeof shown - used, " %s", param->GetLabel());
    else
      std::snprintf(shown + used, sizeof shown - used, " ");
  }
  SetText(shown);
  return ITextControl::Draw(graphics);
}
