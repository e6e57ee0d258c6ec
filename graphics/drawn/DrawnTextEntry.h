// The editor's own drawn single-line text entry, for window layers without a native edit
// box. It behaves as the Windows layer's entry: it opens over a control with the text
// selected, accepts at most the control's entry length, enter commits, escape cancels,
// losing the keyboard (a click outside the editor) commits, and a press on the editor
// outside the box or the wheel cancels. A state machine fed with the user's events; the
// window layer draws Render()'s bitmap over the control and acts once it is not Open().
// Everything it is given and gives is in the editor's layout pixels (the box, the pointer);
// only Render's bitmap is in device pixels, drawn at the text's scale (IPopupText::Scale).
#pragma once

#include "graphics/drawn/PopupDrawing.h"

#include <cstdint>
#include <string>

class IControl;

class DrawnTextEntry
{
public:
  // WordLeft and WordRight (control with the arrows) move to the start of a word, as the
  // Windows box does: the previous one, or the next one (or the end).
  enum class Key : int32_t { Left, Right, WordLeft, WordRight, Home, End, Backspace, Delete, Enter, Escape, SelectAll };
  enum class State : int32_t { Open, Committed, Cancelled };

  // The longest text, in bytes, that a commit hands on, whatever the box holds: the
  // Windows entry hands on that much too (cut at a character's start here).
  static constexpr size_t kHandedBytes = 31;

  // rect: where the box lies (the editor's coordinates); maxCharacters: what typing may
  // grow the text to (the opening text is kept whole even when longer).
  DrawnTextEntry(const char* text, const IRectangle& rect, const ITextStyle& style, int32_t maxCharacters,
                 IPopupText& measure);

  // ---- Events; each returns whether the box needs painting again.
  // Typed UTF-8 text: replaces the selection; control characters are dropped; what would
  // pass the length limit is refused whole.
  bool Type(const char* text);
  bool KeyPress(Key key, bool shift);
  // Pasted text: replaces the selection with as much of its first line as the length limit
  // leaves room for (the Windows box cuts a paste to fit).
  bool Paste(const char* text);
  // The selected text (for copying); Cut also deletes it.
  std::string SelectedText() const { return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }
  std::string Cut();
  // A press at (x, y): in the box it places the caret (shift extends the selection) and
  // starts a drag; elsewhere on the editor it cancels.
  bool PointerPress(int32_t x, int32_t y, bool shift);
  bool PointerDrag(int32_t x, int32_t y);
  bool PointerRelease(int32_t x, int32_t y);
  // A double click in the box selects all of the text.
  bool DoubleClick(int32_t x, int32_t y);
  bool Wheel();
  // The keyboard went elsewhere (a click outside the editor, another window): commits.
  bool FocusLost();

  // Where the box goes over a control: one pixel wider and higher than the control, as the
  // Windows entry's box.
  static IRectangle BoxOver(const IRectangle& control)
  {
    return IRectangle(control.left, control.top, control.right + 1, control.bottom + 1);
  }
  // Once committed, hands the text to the control, as the Windows entry does only for an
  // entry opened without a parameter; true when it did.
  bool HandOn(IControl* control, bool hasParam) const;

  // ---- State
  State GetState() const { return state_; }
  bool Open() const { return state_ == State::Open; }
  const std::string& Text() const { return text_; }
  // The text a commit hands on: at most kHandedBytes, never a character cut in two.
  std::string HandedText() const;
  size_t Caret() const { return caret_; }
  size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool HasSelection() const { return caret_ != anchor_; }
  const IRectangle& Rect() const { return rect_; }
  // How far the text is scrolled left to keep the caret in view.
  int32_t Scroll() const { return scroll_; }
  // The x (from the box's left) of the byte offset's character boundary, as drawn.
  int32_t XOf(size_t offset);
  // The character boundary nearest to x (from the box's left).
  size_t OffsetAt(int32_t x);

  // Paints the box (its rect's device size, origin at its top left): the style's entry
  // colours, the selection inverted, the caret.
  void Render(PIX_IBitmap* bitmap);

  static constexpr int32_t kMargin = 2; // between the box's edge and its text

private:
  int32_t TextWidth(size_t bytes);
  int32_t TextLeft();
  void KeepCaretInView();
  bool MoveCaret(size_t to, bool extend);
  // Replaces the selection with printable text; what passes the length limit is refused
  // whole, or with cutToFit cut to the room left.
  bool Insert(std::string insert, bool cutToFit);
  bool DeleteSelection();
  // Deletes the selection, or without one the text between the caret and the neighbouring
  // boundary; false when there is nothing to delete.
  bool DeleteTowards(size_t neighbour);
  bool Close(State state);

  std::string text_;
  IRectangle rect_;
  ITextStyle style_;
  int32_t maxCharacters_;
  IPopupText& measure_;
  State state_ = State::Open;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  int32_t scroll_ = 0;
  bool dragging_ = false;
};
