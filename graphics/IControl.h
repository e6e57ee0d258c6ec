// The base of every element of the editor. A control knows where it draws and where it
// is hit, the parameter it is bound to, its normalised value, its text style and blend,
// and the two flags that drive the redraw cycle: dirty (paint me) and redrawPending
// (paint me once more after that). A user's change goes to the plug-in through
// IEffectBase::SetParamFromEditor; host changes arrive through TakeValueFromPlugIn,
// possibly on the audio thread, which only stores the value and the flags.
#pragma once

#include "graphics/GraphicsRecords.h"
#include "core/Records.h"

#include <cstdint>

class IEffectBase;
class IGraphics;

class IControl
{
public:
  IControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex = -1, IDrawBlend blend = IDrawBlend());
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual ~IControl();
  // A right press asks for a value (which nothing here enables).
  virtual void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  virtual void OnMouseUp(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  virtual void OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t dY, const IMouseModifiers* modifiers);
  // Back to the first value the plug-in gave, when there was one.
  virtual void OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  virtual void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t steps);
  // True when the control took the key.
  virtual bool OnKeyDown(int32_t x, int32_t y, int32_t key);
  virtual void OnMouseOver(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  virtual void OnMouseOut();
  virtual bool Draw(IGraphics* graphics) = 0;
  virtual void TakeValueFromPlugIn(double value);
  virtual void TakeValueFromUser(double value);
  // The committed text of a text entry opened without a parameter.
  virtual void AcceptEnteredText(const char* text);
  virtual void Hide(bool hide);
  // A greyed control is drawn at a quarter weight and lets presses through.
  virtual void GrayOut(bool grey);
  virtual bool IsHit(int32_t x, int32_t y);
  // Whether a press on the control does anything. One that does not (a plain text or
  // image) lets presses through to the control beneath it; pointer movement, the wheel
  // and keys still find it.
  virtual bool TakesPresses();
  // Clamps the value and marks the control for painting; with pushToPlug a bound control
  // sets its parameter too.
  virtual void SetDirty(bool pushToPlug);
  virtual void SetClean();
  virtual bool IsDirty();
  virtual void OnEditorIdle();
  virtual void TakeAuxValueFromPlugIn(int32_t auxIndex, double value);

  void AskUserForValue();

  // Follows a further parameter through the aux list; returns the entry's index.
  int32_t AddAuxParam(int32_t paramIndex);
  int32_t NAuxParams() const { return auxParams_.Size() / static_cast<int32_t>(sizeof(IAuxParam)); }
  IAuxParam* GetAuxParam(int32_t auxIndex) const;

  IEffectBase* GetPlug() const { return plug_; }
  const IRectangle& GetRect() const { return rect_; }
  const IRectangle& GetTargetRect() const { return targetRect_; }
  void SetTargetRect(const IRectangle& r) { targetRect_ = r; }
  int32_t ParamIdx() const { return paramIndex_; }
  double GetValue() const { return value_; }
  void SetValue(double v) { value_ = v; }
  double GetDefaultValue() const { return defaultValue_; }
  void SetClamp(double low, double high)
  {
    clampLow_ = low;
    clampHigh_ = high;
  }
  bool IsHidden() const { return hidden_; }
  bool IsGreyed() const { return greyed_; }
  bool RedrawPending() const { return redrawPending_; }
  const IDrawBlend& GetBlend() const { return blend_; }
  ITextStyle& TextStyle() { return textStyle_; }
  int32_t TextEntryLength() const { return textEntryLength_; }
  void SetTextEntryLength(int32_t n) { textEntryLength_ = n; }
  const char* GetTooltip() const { return tooltip_.Get(); }
  void SetTooltip(const char* text) { tooltip_.Set(text ? text : ""); }

protected:
  int32_t textEntryLength_ = 7;
  ITextStyle textStyle_;
  IEffectBase* plug_;
  IRectangle rect_;
  IRectangle targetRect_;
  int32_t paramIndex_;
  HeapBuffer auxParams_{4096};
  double value_ = 0.0;
  double defaultValue_ = -1.0;
  double clampLow_ = 0.0;
  double clampHigh_ = 1.0;
  bool dirty_ = true;
  bool hidden_ = false;
  bool greyed_ = false;
  bool redrawPending_ = false;
  bool promptDisabled_ = true;
  IDrawBlend blend_;
  GrowString tooltip_;
};
