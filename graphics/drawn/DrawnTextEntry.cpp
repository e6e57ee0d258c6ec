/*
 * Implements the drawn single-line entry on a UTF-8 byte string whose selection runs between two
 * byte offsets, caret_ and anchor_. Edits go through Insert or DeleteSelection, and caret moves go
 * through MoveCaret. Each of these paths then calls KeepCaretInView, which recomputes scroll_ from
 * measured prefix widths. Close moves state_ away from Open, after which every event method
 * returns false. Render, XOf and OffsetAt all place text with the same TextLeft and TextWidth, so
 * a pointer position maps to the character boundary that is drawn there.
 */
#include "graphics/drawn/DrawnTextEntry.h"

#include "graphics/IControl.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Counts characters rather than bytes by stepping with popup::NextCharacter, so the length limit
// is in characters; an empty text counts 0.
int32_t CountCharacters(const std::string& text)
{
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); i = popup::NextCharacter(text, i))
    ++n;
  return n;
}

// The text without control characters (line breaks, tabs, escapes and DEL).
std::string Printable(const char* text)
{
  std::string out;
  // Bytes from 0x80 up pass, so UTF-8 multibyte sequences stay whole; a null text gives an empty
  // string.
  for (const char* p = text ? text : ""; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F)
      out.push_back(*p);
  return out;
}
} // namespace

DrawnTextEntry::DrawnTextEntry(const char* text, const IRectangle& rect, const ITextStyle& style, int32_t maxCharacters,
                               IPopupText& measure)
    : text_(popup::OneLine(text)), rect_(rect), style_(style), maxCharacters_(maxCharacters), measure_(measure)
{
  // Opened with all of the text selected, the caret at its end.
  anchor_ = 0;
  // The anchor at 0 and the caret at the end select everything, and KeepCaretInView then scrolls
  // the end into view when the text is longer than the box.
  caret_ = text_.size();
  KeepCaretInView();
}

std::string DrawnTextEntry::HandedText() const
{
  if (text_.size() <= kHandedBytes)
    return text_;
  // Keeps advancing one character while the next boundary stays within kHandedBytes; for 30 ASCII
  // bytes followed by a 3-byte character, the next boundary is 33, so end stops at 30.
  size_t end = 0;
  for (size_t next = popup::NextCharacter(text_, 0); next <= kHandedBytes && end < text_.size();
       next = popup::NextCharacter(text_, next))
    end = next;
  return text_.substr(0, end);
}

bool DrawnTextEntry::HandOn(IControl* control, bool hasParam) const
{
  if (state_ != State::Committed || !control || hasParam)
    return false;
  control->AcceptEnteredText(HandedText().c_str());
  return true;
}

int32_t DrawnTextEntry::TextWidth(size_t bytes)
{
  int32_t w = 0, h = 0;
  // Measures the prefix as one string, the same way Render places its runs, so caret positions
  // match the drawn text.
  measure_.Measure(style_, text_.substr(0, bytes).c_str(), w, h);
  return w;
}

int32_t DrawnTextEntry::TextLeft()
{
  const int32_t room = rect_.W() - 2 * kMargin;
  const int32_t whole = TextWidth(text_.size());
  // Text that fits lies as the style aligns it; longer text scrolls from the left.
  if (whole >= room)
    return kMargin - scroll_;
  if (style_.align == ITextStyle::kAlignCenter)
    return kMargin + (room - whole) / 2;
  if (style_.align == ITextStyle::kAlignRight)
    return kMargin + room - whole;
  return kMargin;
}

int32_t DrawnTextEntry::XOf(size_t offset) { return TextLeft() + TextWidth(std::min(offset, text_.size())); }

size_t DrawnTextEntry::OffsetAt(int32_t x)
{
  size_t best = 0;
  // Tries each character boundary from 0 to the end and keeps the nearest; on a tie the earlier
  // boundary wins. Each try measures text, so the cost grows with the text's length.
  int32_t bestDistance = std::abs(x - XOf(0));
  for (size_t i = popup::NextCharacter(text_, 0); i <= text_.size() && i > 0; i = popup::NextCharacter(text_, i))
  {
    const int32_t distance = std::abs(x - XOf(i));
    if (distance < bestDistance)
    {
      best = i;
      bestDistance = distance;
    }
    if (i == text_.size())
      break;
  }
  return best;
}

void DrawnTextEntry::KeepCaretInView()
{
  const int32_t room = rect_.W() - 2 * kMargin;
  const int32_t whole = TextWidth(text_.size());
  if (whole < room)
  {
    scroll_ = 0;
    return;
  }
  // Example: with room 100, whole 150, a caret width of 120 and scroll_ 0, 120 > 99 gives scroll_
  // 21, putting the caret at x 99. The clamp caps scroll_ at 150 - 100 + 1 = 51.
  const int32_t caret = TextWidth(caret_);
  if (caret - scroll_ > room - 1)
    scroll_ = caret - room + 1;
  if (caret < scroll_)
    scroll_ = caret;
  // No empty room right of the text while it is longer than the box.
  scroll_ = std::clamp(scroll_, 0, whole - room + 1);
}

bool DrawnTextEntry::MoveCaret(size_t to, bool extend)
{
  // Reports only a change of caret or anchor; scroll_ follows from the caret.
  const size_t oldCaret = caret_, oldAnchor = anchor_;
  caret_ = std::min(to, text_.size());
  if (!extend)
    anchor_ = caret_;
  KeepCaretInView();
  return caret_ != oldCaret || anchor_ != oldAnchor;
}

bool DrawnTextEntry::DeleteSelection()
{
  if (!HasSelection())
    return false;
  const size_t start = SelectionStart();
  text_.erase(start, SelectionEnd() - start);
  // Both ends collapse onto the start of the deleted range.
  caret_ = anchor_ = start;
  return true;
}

bool DrawnTextEntry::DeleteTowards(size_t neighbour)
{
  // An existing selection is deleted whatever the neighbour is; otherwise the caret-to-neighbour
  // span is selected and deleted. A neighbour equal to the caret means nothing lies that way.
  if (!DeleteSelection())
  {
    if (neighbour == caret_)
      return false;
    anchor_ = neighbour;
    DeleteSelection();
  }
  KeepCaretInView();
  return true;
}

bool DrawnTextEntry::Close(State state)
{
  // Only the first close takes effect, so the state keeps whatever the first event set.
  if (state_ != State::Open)
    return false;
  state_ = state;
  dragging_ = false;
  return true;
}

bool DrawnTextEntry::Type(const char* typed) { return Insert(Printable(typed), false); }

bool DrawnTextEntry::Paste(const char* pasted)
{
  const std::string all(pasted ? pasted : "");
  // Keeps the text before the first CR or LF; when there is none, find gives npos and substr keeps
  // all of it.
  return Insert(Printable(all.substr(0, all.find_first_of("\r\n")).c_str()), true);
}

std::string DrawnTextEntry::Cut()
{
  if (state_ != State::Open)
    return std::string();
  // Read before deleting; with no selection this returns an empty string and nothing changes.
  const std::string cut = SelectedText();
  if (DeleteSelection())
    KeepCaretInView();
  return cut;
}

bool DrawnTextEntry::Insert(std::string insert, bool cutToFit)
{
  if (state_ != State::Open || insert.empty())
    return false;
  const size_t start = SelectionStart();
  // Works on a copy, so a refused insert leaves text_ untouched.
  std::string after = text_;
  after.erase(start, SelectionEnd() - start);
  // Room can be negative when the opening text is longer than maxCharacters. Example: with a limit
  // of 10 and 8 characters left after the selection, 5 typed characters are refused, while a paste
  // keeps its first 2.
  const int32_t room = maxCharacters_ - CountCharacters(after);
  if (CountCharacters(insert) > room)
  {
    if (!cutToFit || room <= 0)
      return false;
    size_t end = 0;
    for (int32_t n = 0; n < room; ++n)
      end = popup::NextCharacter(insert, end);
    insert.resize(end);
  }
  after.insert(start, insert);
  text_ = after;
  caret_ = anchor_ = start + insert.size();
  KeepCaretInView();
  return true;
}

bool DrawnTextEntry::KeyPress(Key key, bool shift)
{
  if (state_ != State::Open)
    return false;
  switch (key)
  {
  case Key::Left:
    // With a selection and no shift, the caret lands on the selection's edge without stepping
    // further.
    if (HasSelection() && !shift)
      return MoveCaret(SelectionStart(), false);
    return MoveCaret(popup::PreviousCharacter(text_, caret_), shift);
  case Key::Right:
    if (HasSelection() && !shift)
      return MoveCaret(SelectionEnd(), false);
    return MoveCaret(popup::NextCharacter(text_, caret_), shift);
  case Key::WordLeft:
  {
    size_t to = caret_;
    // Skips spaces, then non-spaces; only ' ' separates words. With the caret at the end of "ab
    // cd" it stops at 3.
    while (to > 0 && text_[to - 1] == ' ')
      --to;
    while (to > 0 && text_[to - 1] != ' ')
      --to;
    return MoveCaret(to, shift);
  }
  case Key::WordRight:
  {
    size_t to = caret_;
    // Skips the rest of the word, then the spaces; from 0 in "ab cd" it stops at 3.
    while (to < text_.size() && text_[to] != ' ')
      ++to;
    while (to < text_.size() && text_[to] == ' ')
      ++to;
    return MoveCaret(to, shift);
  }
  case Key::Home:
    return MoveCaret(0, shift);
  case Key::End:
    return MoveCaret(text_.size(), shift);
  case Key::SelectAll:
    anchor_ = 0;
    // Asks for a repaint whenever the text is non-empty, even if everything was already selected.
    return MoveCaret(text_.size(), true) || !text_.empty();
  case Key::Backspace:
    return DeleteTowards(popup::PreviousCharacter(text_, caret_));
  case Key::Delete:
    return DeleteTowards(popup::NextCharacter(text_, caret_));
  case Key::Enter:
    return Close(State::Committed);
  case Key::Escape:
    return Close(State::Cancelled);
  }
  return false;
}

bool DrawnTextEntry::PointerPress(int32_t x, int32_t y, bool shift)
{
  if (state_ != State::Open)
    return false;
  if (!rect_.Contains(x, y))
    return Close(State::Cancelled);
  dragging_ = true;
  // OffsetAt takes x from the box's left edge; y only decides whether the press is inside.
  return MoveCaret(OffsetAt(x - rect_.left), shift);
}

bool DrawnTextEntry::PointerDrag(int32_t x, int32_t)
{
  if (state_ != State::Open || !dragging_)
    return false;
  return MoveCaret(OffsetAt(x - rect_.left), true);
}

bool DrawnTextEntry::PointerRelease(int32_t x, int32_t y)
{
  // Applies the final pointer position to the drag, then ends it.
  const bool changed = PointerDrag(x, y);
  dragging_ = false;
  return changed;
}

bool DrawnTextEntry::DoubleClick(int32_t x, int32_t y)
{
  if (state_ != State::Open)
    return false;
  if (!rect_.Contains(x, y))
    return Close(State::Cancelled);
  // Ends any drag so that the following release does not move the caret and undo the select-all.
  dragging_ = false;
  return KeyPress(Key::SelectAll, false);
}

bool DrawnTextEntry::Wheel() { return Close(State::Cancelled); }

bool DrawnTextEntry::FocusLost() { return Close(State::Committed); }

void DrawnTextEntry::Render(PIX_IBitmap* bitmap)
{
  if (!bitmap)
    return;
  const DrawScale scale = measure_.Scale();
  const int32_t w = rect_.W(), h = rect_.H();
  popup::Fill(bitmap, scale, IRectangle(0, 0, w, h), style_.entryBackground);
  int32_t tw = 0, th = 0;
  measure_.Measure(style_, "Ag", tw, th);
  // Falls back to the style's size when measuring yields no height.
  if (th <= 0)
    th = style_.size;
  const int32_t top = (h - th) / 2;
  const int32_t left = TextLeft();
  ITextStyle style = style_;
  style.align = ITextStyle::kAlignLeft;
  style.color = style_.entryForeground;
  // The text in three runs: before, in and after the selection, the middle one inverted.
  const size_t cuts[4] = {0, SelectionStart(), SelectionEnd(), text_.size()};
  for (int run = 0; run < 3; ++run)
  {
    if (cuts[run + 1] <= cuts[run])
      continue;
    const int32_t x0 = left + TextWidth(cuts[run]), x1 = left + TextWidth(cuts[run + 1]);
    style.color = run == 1 ? style_.entryBackground : style_.entryForeground;
    if (run == 1)
      popup::Fill(bitmap, scale, IRectangle(std::max(x0, 0), top, std::min(x1, w), top + th), style_.entryForeground);
    const std::string part = text_.substr(cuts[run], cuts[run + 1] - cuts[run]);
    measure_.Draw(bitmap, style, part.c_str(), IRectangle(x0, top, x1, top + th));
  }
  if (!HasSelection())
  {
    const int32_t x = left + TextWidth(caret_);
    // Down every device row of the text's line.
    if (x >= 0 && x < w)
      DeviceLine(bitmap, scale, scale.LineDevice(x), scale.ToDevice(top), scale.LineDevice(x),
                 scale.ToDevice(top + th) - 1, style_.entryForeground.ToPixel(), 1.0f, PIX_BLEND_COPY, false);
  }
}
