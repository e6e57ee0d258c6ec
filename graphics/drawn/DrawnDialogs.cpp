/*
 * Builds and runs the drawn message box and tooltip. The message box constructor picks buttons
 * from the type word, wraps the text to a width bounded by the screen, sizes the frame in layout
 * pixels and centres it over the owner in device pixels. The event methods then move focus_ and
 * pressed_ until Answer sets answer_, which ends the box. A type word naming no buttons leaves
 * buttons_ empty, so Done() holds at once and Render draws nothing. The tooltip does all its work
 * in its constructor: one line, cut with "..." to the screen's width, placed below the pointer or
 * above it.
 */
#include "graphics/drawn/DrawnDialogs.h"

#include "graphics/drawn/DrawnMenu.h"

#include <algorithm>
#include <cctype>

namespace
{
// One button's label and the answer it gives, before SplitLabel splits the label into shown text
// and mnemonic.
struct ButtonSpec
{
  const char* label; // with the '&' before its mnemonic, as the Windows message box has it
  int32_t answer;
};

// The buttons of a type word's low four bits, as the Windows message box lays them out.
std::vector<ButtonSpec> ButtonsOf(int32_t type)
{
  using M = DrawnMessageBox;
  // Only the low four bits count here, since bits 8-11 pick the default button in the constructor.
  // For type 0x104 the low bits are 4, which gives Yes and No. Any value without a case gives no
  // buttons.
  switch (type & 0xF)
  {
  case M::kOk: return {{"OK", M::kAnswerOk}};
  case M::kOkCancel: return {{"OK", M::kAnswerOk}, {"Cancel", M::kAnswerCancel}};
  case M::kAbortRetryIgnore:
    return {{"&Abort", M::kAnswerAbort}, {"&Retry", M::kAnswerRetry}, {"&Ignore", M::kAnswerIgnore}};
  case M::kYesNoCancel: return {{"&Yes", M::kAnswerYes}, {"&No", M::kAnswerNo}, {"Cancel", M::kAnswerCancel}};
  case M::kYesNo: return {{"&Yes", M::kAnswerYes}, {"&No", M::kAnswerNo}};
  case M::kRetryCancel: return {{"&Retry", M::kAnswerRetry}, {"Cancel", M::kAnswerCancel}};
  case M::kCancelTryContinue:
    return {{"Cancel", M::kAnswerCancel}, {"&Try Again", M::kAnswerTryAgain}, {"&Continue", M::kAnswerContinue}};
  default: return {};
  }
}

// The text's measured width in layout pixels; the measured height is dropped.
int32_t Width(IPopupText& measure, ITextStyle& style, const std::string& text)
{
  int32_t w = 0, h = 0;
  measure.Measure(style, text.c_str(), w, h);
  return w;
}

// A sample with a tall capital and a descender, never less than the style's size.
int32_t LineHeight(IPopupText& measure, ITextStyle& style)
{
  int32_t w = 0, h = 0;
  measure.Measure(style, "Ag", w, h);
  return std::max(h, style.size);
}
} // namespace

// ---- Message box

std::vector<std::string> DrawnMessageBox::Wrap(const char* text, int32_t width, ITextStyle& style,
                                               IPopupText& measure)
{
  std::vector<std::string> lines;
  const std::string all(text ? text : "");
  size_t start = 0;
  // One pass per line break. A text without one is a single paragraph, and an empty text gives one
  // empty line.
  while (true)
  {
    size_t end = all.find('\n', start);
    std::string paragraph = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A "\r\n" break leaves its '\r' on the paragraph, so it is dropped here.
    if (!paragraph.empty() && paragraph.back() == '\r')
      paragraph.pop_back();
    paragraph = popup::OneLine(paragraph.c_str());
    std::string line;
    size_t i = 0;
    // The loop runs one step past the last space: find then gives npos, clamped to the size, so
    // the last word is taken and i ends at size + 1. Consecutive spaces yield empty words, which
    // keep their spaces in the line.
    while (i <= paragraph.size())
    {
      const size_t space = std::min(paragraph.find(' ', i), paragraph.size());
      std::string word = paragraph.substr(i, space - i);
      const std::string joined = line.empty() ? word : line + " " + word;
      // A word that starts an empty line is always taken, even when it is too wide; the loop below
      // then breaks it.
      if (line.empty() || Width(measure, style, joined) <= width)
        line = joined;
      else
      {
        lines.push_back(line);
        line = word;
      }
      // A word too wide alone is broken between characters.
      while (Width(measure, style, line) > width)
      {
        // cut starts after the first character, so each piece holds at least one character and
        // line always shrinks. It then grows while the prefix up to next still fits. The whole
        // line is never tried, because it is already known to be too wide.
        size_t cut = popup::NextCharacter(line, 0);
        for (size_t next = popup::NextCharacter(line, cut);
             next < line.size() && Width(measure, style, line.substr(0, next)) <= width;
             next = popup::NextCharacter(line, next))
          cut = next;
        lines.push_back(line.substr(0, cut));
        line = line.substr(cut);
      }
      i = space + 1;
    }
    // Whatever remains, even if empty, ends the paragraph, so an empty paragraph stays as an empty
    // line.
    lines.push_back(line);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

DrawnMessageBox::DrawnMessageBox(const char* text, const char* caption, int32_t type, const IRectangle& owner,
                                 const IRectangle& screen, IPopupText& measure, const PopupLook& look)
    : measure_(measure), scale_(measure.Scale()), look_(look), caption_(popup::OneLine(caption))
{
  const std::vector<ButtonSpec> specs = ButtonsOf(type);
  // No buttons: nothing is laid out and Done() is true at once.
  if (specs.empty())
    return;
  ITextStyle style = look_.text;
  lineHeight_ = LineHeight(measure_, style);
  // The text is at most 400 wide and leaves four margins of the screen's layout width. The floor
  // of 1 keeps Wrap's width positive on a tiny screen.
  const int32_t maxText = std::min(kMaxTextWidth, scale_.ToLayout(screen.W()) - 4 * kMargin);
  lines_ = Wrap(text, std::max(maxText, 1), style, measure_);
  int32_t textWidth = 0;
  for (const std::string& line : lines_)
    textWidth = std::max(textWidth, Width(measure_, style, line));
  const int32_t n = static_cast<int32_t>(specs.size());
  // For example, three buttons give 3 * 75 + 2 * 6 = 237.
  const int32_t rowWidth = n * kButtonWidth + (n - 1) * kButtonGap;
  // The box is at least 160 wide, plus a margin on each side. With the 237 row and narrower text,
  // w = 237 + 24 = 261.
  const int32_t w = std::max({textWidth, rowWidth, 160}) + 2 * kMargin;
  const int32_t textBottom = kMargin + static_cast<int32_t>(lines_.size()) * lineHeight_;
  // Text, then a margin, the button row and a margin. With two lines of 16, textBottom = 12 + 32 =
  // 44 and h = 44 + 12 + 23 + 12 = 91.
  const int32_t h = textBottom + kMargin + kButtonHeight + kMargin;
  // The row is centred: for w = 261 and a 237 row, the first button starts at 12.
  int32_t x = (w - rowWidth) / 2;
  for (const ButtonSpec& spec : specs)
  {
    Button b;
    std::string accelerator;
    b.mnemonic = DrawnMenu::SplitLabel(spec.label, b.label, accelerator);
    b.answer = spec.answer;
    b.rect = IRectangle(x, textBottom + kMargin, x + kButtonWidth, textBottom + kMargin + kButtonHeight);
    x += kButtonWidth + kButtonGap;
    buttons_.push_back(b);
  }
  // Bits 8-11 name the default button by its position. A position past the row, such as 2 for
  // Yes/No, falls back to the first button.
  const int32_t chosenDefault = (type >> 8) & 0xF;
  focus_ = chosenDefault < n ? chosenDefault : 0;
  width_ = w;
  height_ = h;
  // The frame's size in device pixels, centred over owner and then kept inside screen.
  const int32_t frameW = scale_.Length(w), frameH = scale_.Length(h);
  frame_ = popup::KeepOnScreen((owner.left + owner.right - frameW) / 2, (owner.top + owner.bottom - frameH) / 2,
                               frameW, frameH, screen);
}

// The point is made relative to the frame in device pixels, then turned into layout pixels to
// match the buttons' rects.
int32_t DrawnMessageBox::ButtonAt(int32_t x, int32_t y) const
{
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].rect.Contains(scale_.ToLayout(x - frame_.left), scale_.ToLayout(y - frame_.top)))
      return static_cast<int32_t>(i);
  return -1;
}

int32_t DrawnMessageBox::EscapeAnswer() const
{
  for (const Button& b : buttons_)
    if (b.answer == kAnswerCancel)
      return kAnswerCancel;
  // Yes/No and Abort/Retry/Ignore have neither a Cancel nor a lone OK, so escape and the close
  // request leave those boxes open.
  return buttons_.size() == 1 && buttons_[0].answer == kAnswerOk ? kAnswerOk : kNoAnswer;
}

bool DrawnMessageBox::Answer(int32_t answer)
{
  // The kNoAnswer that EscapeAnswer can give is refused here, which keeps the box open and reports
  // no repaint.
  if (Done() || answer == kNoAnswer)
    return false;
  answer_ = answer;
  // An answer given by a key while a button is held also ends that press.
  pressed_ = -1;
  return true;
}

bool DrawnMessageBox::PointerPress(int32_t x, int32_t y)
{
  if (Done())
    return false;
  const int32_t hit = ButtonAt(x, y);
  if (hit < 0)
    return false;
  // Pressing a button also focuses it. The answer comes only on release over the same button.
  pressed_ = hit;
  pressedInside_ = true;
  focus_ = hit;
  return true;
}

bool DrawnMessageBox::PointerMove(int32_t x, int32_t y)
{
  if (Done() || pressed_ < 0)
    return false;
  const bool inside = ButtonAt(x, y) == pressed_;
  // Only a change between inside and outside needs a repaint, since it flips the button's down
  // look.
  const bool changed = inside != pressedInside_;
  pressedInside_ = inside;
  return changed;
}

bool DrawnMessageBox::PointerRelease(int32_t x, int32_t y)
{
  if (Done() || pressed_ < 0)
    return false;
  const int32_t was = pressed_;
  pressed_ = -1;
  // Released elsewhere: the press is dropped without an answer, and true asks for a repaint of the
  // raised button.
  if (ButtonAt(x, y) == was)
    return Answer(buttons_[static_cast<size_t>(was)].answer);
  return true;
}

bool DrawnMessageBox::KeyPress(Key key)
{
  if (Done())
    return false;
  // Done() is false here, so buttons_ is not empty and n is at least 1.
  const int32_t n = static_cast<int32_t>(buttons_.size());
  switch (key)
  {
  case Key::Left:
  case Key::BackTab:
    // Adding n - 1 keeps the value non-negative: from 0 with three buttons, (0 + 2) % 3 = 2, the
    // last button.
    focus_ = (focus_ + n - 1) % n;
    // With one button the focus cannot move, so there is nothing to repaint.
    return n > 1;
  case Key::Right:
  case Key::Tab:
    focus_ = (focus_ + 1) % n;
    return n > 1;
  case Key::Enter:
  case Key::Space:
    return Answer(buttons_[static_cast<size_t>(focus_)].answer);
  case Key::Escape:
    return Answer(EscapeAnswer());
  }
  return false;
}

bool DrawnMessageBox::Letter(char letter)
{
  // Mnemonics are stored in lower case, so 'Y' and 'y' both press Yes. The first button with that
  // letter answers, and Answer rejects the press once the box is done.
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (const Button& b : buttons_)
    if (b.mnemonic != 0 && b.mnemonic == lower)
      return Answer(b.answer);
  return false;
}

bool DrawnMessageBox::CloseRequest() { return Answer(EscapeAnswer()); }

void DrawnMessageBox::Render(PIX_IBitmap* bitmap)
{
  if (!bitmap || buttons_.empty())
    return;
  const int32_t w = width_;
  popup::Panel(bitmap, scale_, w, height_, look_.background, look_.frame);
  ITextStyle style = look_.text;
  style.align = ITextStyle::kAlignLeft;
  // Lines are stacked from the top margin, each lineHeight_ tall, which matches textBottom in the
  // constructor.
  int32_t y = kMargin;
  for (const std::string& line : lines_)
  {
    measure_.Draw(bitmap, style, line.c_str(), IRectangle(kMargin, y, w - kMargin, y + lineHeight_));
    y += lineHeight_;
  }
  style.align = ITextStyle::kAlignCenter;
  for (size_t i = 0; i < buttons_.size(); ++i)
  {
    const Button& b = buttons_[i];
    // A button is drawn down only while the pointer is still over the pressed button.
    const bool down = static_cast<int32_t>(i) == pressed_ && pressedInside_;
    popup::Fill(bitmap, scale_, b.rect, down ? look_.highlight : look_.separator);
    popup::Frame(bitmap, scale_, b.rect, look_.frame);
    // Focus shows as a second frame 2 pixels inside the button.
    if (static_cast<int32_t>(i) == focus_)
      popup::Frame(bitmap, scale_, IRectangle(b.rect.left + 2, b.rect.top + 2, b.rect.right - 2, b.rect.bottom - 2),
                   look_.highlightText);
    style.color = down ? look_.highlightText : look_.text.color;
    // The label's line is centred in the button's 23 rows: with lineHeight_ 16, top is 3 below the
    // button's top.
    const int32_t top = b.rect.top + (b.rect.H() - lineHeight_) / 2;
    measure_.Draw(bitmap, style, b.label.c_str(), IRectangle(b.rect.left, top, b.rect.right, top + lineHeight_));
  }
}

// ---- Tooltip

DrawnTooltip::DrawnTooltip(const char* text, int32_t x, int32_t y, const IRectangle& screen, IPopupText& measure,
                           const PopupLook& look)
    : measure_(measure), scale_(measure.Scale()), look_(look), text_(popup::OneLine(text))
{
  // Text made only of spaces makes no tip: shown_ stays false and Render draws nothing.
  if (text_.find_first_not_of(' ') == std::string::npos)
  {
    text_.clear();
    return;
  }
  ITextStyle style = look_.text;
  textHeight_ = LineHeight(measure_, style);
  // A 1-pixel border and kPadding on each side give 2 * (1 + 3) = 8.
  const int32_t chrome = 2 * (1 + kPadding);
  const int32_t room = scale_.ToLayout(screen.W()) - chrome;
  if (Width(measure_, style, text_) > room)
  {
    // Cut at a character's start so that the text and "..." fit.
    std::string cut;
    // Each prefix that ends at a character's end is tried, and the longest that fits with "..." is
    // kept. If not even the first character fits, the text becomes "..." alone. The loop stops
    // once the whole text has been tried.
    for (size_t next = popup::NextCharacter(text_, 0); next <= text_.size();
         next = popup::NextCharacter(text_, next))
    {
      if (Width(measure_, style, text_.substr(0, next) + "...") > room)
        break;
      cut = text_.substr(0, next);
      if (next == text_.size())
        break;
    }
    text_ = cut + "...";
  }
  width_ = Width(measure_, style, text_) + chrome;
  height_ = textHeight_ + chrome;
  const int32_t w = scale_.Length(width_), h = scale_.Length(height_);
  // The tip goes below the hot spot by the pointer image's height, turned into device pixels.
  int32_t top = y + scale_.Length(kPointerHeight);
  // No room below the pointer: above it, clear of the pointer's hot spot.
  if (top + h > screen.bottom)
    top = y - h - 1;
  frame_ = popup::KeepOnScreen(x, top, w, h, screen);
  shown_ = true;
}

void DrawnTooltip::Render(PIX_IBitmap* bitmap)
{
  if (!bitmap || !shown_)
    return;
  const int32_t w = width_;
  popup::Panel(bitmap, scale_, w, height_, look_.tooltipBackground, look_.frame);
  ITextStyle style = look_.text;
  style.align = ITextStyle::kAlignLeft;
  // The text's box sits inside the border and the padding and is one text line tall.
  measure_.Draw(bitmap, style, text_.c_str(),
                IRectangle(1 + kPadding, 1 + kPadding, w - 1 - kPadding, 1 + kPadding + textHeight_));
}
