#include "graphics/IControl.h"

#include "plugin/IEffectBase.h"

#include <cmath>

namespace
{
// Unequal, or either side not a number: a NaN never compares equal, so it always counts
// as a change.
bool Differs(double a, double b)
{
  return !(a == b);
}
} // namespace

IControl::IControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex, IDrawBlend blend)
    : plug_(plug), rect_(rect), targetRect_(rect), paramIndex_(paramIndex), blend_(blend)
{
  tooltip_.Set("");
}

IControl::~IControl()
{
  tooltip_.FreeStorage();
  auxParams_.FreeStorage();
}

void IControl::OnMouseDown(int32_t, int32_t, const IMouseModifiers* modifiers)
{
  if (modifiers && modifiers->right)
    AskUserForValue();
}

void IControl::OnMouseUp(int32_t, int32_t, const IMouseModifiers*) {}

void IControl::OnMouseDrag(int32_t, int32_t, int32_t, int32_t, const IMouseModifiers*) {}

void IControl::OnMouseDblClick(int32_t, int32_t, const IMouseModifiers*)
{
  if (defaultValue_ >= 0.0)
  {
    value_ = defaultValue_;
    SetDirty(true);
  }
}

void IControl::OnMouseWheel(int32_t, int32_t, const IMouseModifiers*, int32_t) {}

bool IControl::OnKeyDown(int32_t, int32_t, int32_t)
{
  return false;
}

void IControl::OnMouseOver(int32_t, int32_t, const IMouseModifiers*) {}

void IControl::OnMouseOut() {}

void IControl::TakeValueFromPlugIn(double value)
{
  // The first value a control receives is the parameter's value when the editor is
  // built: it becomes the double-click default. The control is still dirty from its
  // construction, so no extra paint is asked for.
  if (defaultValue_ < 0.0)
  {
    value_ = value;
    defaultValue_ = value;
    return;
  }
  if (Differs(value, value_))
  {
    value_ = value;
    SetDirty(false);
    redrawPending_ = true;
  }
}

void IControl::TakeValueFromUser(double value)
{
  if (Differs(value, value_))
  {
    value_ = value;
    SetDirty(true);
    redrawPending_ = true;
  }
}

void IControl::AcceptEnteredText(const char*) {}

void IControl::Hide(bool hide)
{
  hidden_ = hide;
  redrawPending_ = true;
  SetDirty(false);
}

void IControl::GrayOut(bool grey)
{
  greyed_ = grey;
  blend_.weight = grey ? 0.25f : 1.0f;
  SetDirty(false);
}

bool IControl::IsHit(int32_t x, int32_t y)
{
  return targetRect_.Contains(x, y);
}

bool IControl::TakesPresses()
{
  return true;
}

void IControl::SetDirty(bool pushToPlug)
{
  // A value that is not a number shows as the lowest frame; keep it at the low end so
  // that what is drawn and what a parameter would be given agree.
  if (std::isnan(value_) || clampLow_ > value_)
    value_ = clampLow_;
  else if (clampHigh_ < value_)
    value_ = clampHigh_;
  dirty_ = true;
  if (pushToPlug && plug_ && paramIndex_ >= 0)
    plug_->SetParamFromEditor(paramIndex_, value_);
}

void IControl::SetClean()
{
  dirty_ = redrawPending_;
  redrawPending_ = false;
}

bool IControl::IsDirty()
{
  return dirty_;
}

void IControl::OnEditorIdle() {}

void IControl::TakeAuxValueFromPlugIn(int32_t auxIndex, double value)
{
  IAuxParam* aux = GetAuxParam(auxIndex);
  if (!aux || !Differs(aux->value, value))
    return;
  aux->value = value;
  SetDirty(false);
  redrawPending_ = true;
}

void IControl::AskUserForValue()
{
  // Every control is built with its value prompt disabled and nothing enables it, so
  // there is no prompt to show.
  if (paramIndex_ < 0 || promptDisabled_)
    return;
}

int32_t IControl::AddAuxParam(int32_t paramIndex)
{
  const int32_t n = NAuxParams();
  auto* entries = static_cast<IAuxParam*>(auxParams_.Resize((n + 1) * static_cast<int32_t>(sizeof(IAuxParam)), false));
  if (!entries || NAuxParams() != n + 1)
    return -1;
  entries[n] = IAuxParam();
  entries[n].paramIndex = paramIndex;
  return n;
}

IAuxParam* IControl::GetAuxParam(int32_t auxIndex) const
{
  if (auxIndex < 0 || auxIndex >= NAuxParams())
    return nullptr;
  return static_cast<IAuxParam*>(auxParams_.Get()) + auxIndex;
}
