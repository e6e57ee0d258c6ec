// The ready-made controls: an image showing the frame the value chooses, a switch that
// steps through its frames, a momentary button, a knob dragged with the mouse, a fader
// with a moving handle and a button that opens the file dialog.
#pragma once

#include "graphics/IControl.h"

// Shows one frame of its strip, chosen by the value.
class IBitmapControl : public IControl
{
public:
  IBitmapControl(IEffectBase* plug, int32_t x, int32_t y, int32_t paramIndex, const IBitmapStrip& strip,
                 int32_t blendMode = IDrawBlend::kBlendNone);
  // Unbound, drawn by the source's alpha.
  IBitmapControl(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip);

  bool Draw(IGraphics* graphics) override;
  // A bound image takes presses (an edit, a double click's default, the host's menu); an
  // unbound one is only shown.
  bool TakesPresses() override;
  const IBitmapStrip& GetStrip() const { return strip_; }

protected:
  IBitmapStrip strip_;
};

// Each click (and each double click) steps to the next frame, wrapping after the last.
class ISwitchControl : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  void OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  bool TakesPresses() override { return true; }
};

// A momentary button: steps on the press, back to 0 on the release.
class IContactControl : public ISwitchControl
{
public:
  using ISwitchControl::ISwitchControl;

  void OnMouseUp(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
};

class IKnobControl : public IControl
{
public:
  enum Direction : int32_t { kVertical = 0, kHorizontal = 1 };

  IKnobControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex, IDrawBlend blend = IDrawBlend(),
               int32_t direction = kVertical, double gearing = 4.0)
      : IControl(plug, rect, paramIndex, blend), direction_(direction), gearing_(gearing)
  {
  }

protected:
  int32_t direction_;
  double gearing_;
};

// A knob whose strip holds one frame per position. Dragging over its full height moves
// the value by 1 / gearing (ten times finer with shift or control).
class IKnobMultiControl : public IKnobControl
{
public:
  IKnobMultiControl(IEffectBase* plug, int32_t x, int32_t y, int32_t paramIndex, const IBitmapStrip& strip,
                    IDrawBlend blend = IDrawBlend());

  void OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t dY, const IMouseModifiers* modifiers) override;
  void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t steps) override;
  bool Draw(IGraphics* graphics) override;

protected:
  IBitmapStrip strip_;
};

// A horizontal fader: the handle's centre follows the pointer along length pixels.
class IFaderControl : public IControl
{
public:
  IFaderControl(IEffectBase* plug, int32_t x, int32_t y, int32_t length, int32_t paramIndex,
                const IBitmapStrip& handle);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  void OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t dY, const IMouseModifiers* modifiers) override;
  void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t steps) override;
  bool Draw(IGraphics* graphics) override;
  bool IsHit(int32_t x, int32_t y) override;
  virtual void JumpToPointer(int32_t x, int32_t y);

  void SetOnlyHandleHits(bool on) { onlyHandleHits_ = on; }
  // Where the handle is drawn for the current value.
  IRectangle HandleRect() const;

protected:
  int32_t length_;
  int32_t handleSize_;
  IBitmapStrip handle_;
  int32_t direction_ = 1;
  bool onlyHandleHits_ = false;
};

// Opens the file dialog on a press; shows its strip while the dialog is open and toggles
// its value when the dialog answers. Derived buttons act on the chosen file.
class IFileSelectorControl : public IControl
{
public:
  enum Action : int32_t { kOpen = 0, kSave = 1 };
  enum State : int32_t { kIdle = 0, kDialogOpen = 1, kDialogClosed = 2 };

  IFileSelectorControl(IEffectBase* plug, const IRectangle& rect, const IBitmapStrip& strip, int32_t action);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  bool Draw(IGraphics* graphics) override;
  bool IsDirty() override;

  const char* GetFile() const { return file_.Get(); }
  const char* GetDirectory() const { return directory_.Get(); }
  const char* GetExtensions() const { return extensions_.Get(); }
  int32_t GetState() const { return state_; }

protected:
  // The dialog's answer: the chosen file (empty when none) and its folder.
  void FileAnswered(const char* file, const char* directory);
  // A file was chosen: GetFile() names it.
  virtual void OnFileChosen() {}

  IBitmapStrip strip_;
  GrowString directory_;
  GrowString file_;
  GrowString extensions_;
  int32_t action_;
  int32_t state_ = kIdle;
};

// A line (or lines) of text in the control's text style; an empty text draws nothing.
class ITextControl : public IControl
{
public:
  ITextControl(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style, const char* text);

  bool Draw(IGraphics* graphics) override;
  // Only a bound text (a caption) takes presses; a plain one is only shown.
  bool TakesPresses() override;

  const char* GetText() const { return text_.Get(); }
  void SetText(const char* text) { text_.Set(text ? text : ""); }

protected:
  GrowString text_;
};

// The display text of its parameter, optionally followed by the parameter's unit label.
// A press or double click asks for a value; no prompt is enabled, so it changes nothing.
class ICaptionControl : public ITextControl
{
public:
  ICaptionControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex, const ITextStyle& style,
                  bool showParamLabel);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  void OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  bool Draw(IGraphics* graphics) override;

protected:
  bool showParamLabel_;
};
