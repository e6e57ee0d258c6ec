// The editor's own drawn message box and tooltip, for window layers without native ones.
// The message box takes the type codes ShowMessageBox takes (the Windows message box's) and
// answers with the same result codes; it is a state machine the window layer feeds with
// the user's events and shows in a window of its own until Done(). The tooltip is only
// content: its text, size and place near the pointer, kept on the screen. Both lie on the
// screen in device pixels (their frames, the pointer) and are laid out inside their frames
// in layout pixels, drawn at the text's scale (IPopupText::Scale).
#pragma once

#include "graphics/drawn/PopupDrawing.h"

#include <cstdint>
#include <string>
#include <vector>

class DrawnMessageBox
{
public:
  // The type word: the low four bits choose the buttons, bits 8-11 the default one.
  enum Buttons : int32_t
  {
    kOk = 0,
    kOkCancel = 1,
    kAbortRetryIgnore = 2,
    kYesNoCancel = 3,
    kYesNo = 4,
    kRetryCancel = 5,
    kCancelTryContinue = 6,
  };
  enum Answer : int32_t
  {
    kNoAnswer = 0, // a type word that names no buttons: nothing shows
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerAbort = 3,
    kAnswerRetry = 4,
    kAnswerIgnore = 5,
    kAnswerYes = 6,
    kAnswerNo = 7,
    kAnswerTryAgain = 10,
    kAnswerContinue = 11,
  };
  enum class Key : int32_t { Left, Right, Tab, BackTab, Enter, Space, Escape };

  struct Button
  {
    std::string label;   // as shown
    char mnemonic = 0;   // the letter that presses it (lower case), 0 none
    int32_t answer = 0;
    IRectangle rect;     // within the frame, in layout pixels
  };

  // Centred over owner (the editor on the screen), kept inside screen.
  DrawnMessageBox(const char* text, const char* caption, int32_t type, const IRectangle& owner,
                  const IRectangle& screen, IPopupText& measure, const PopupLook& look = PopupLook());

  // ---- Events; each returns whether the box needs painting again.
  bool PointerPress(int32_t x, int32_t y);
  bool PointerMove(int32_t x, int32_t y);
  bool PointerRelease(int32_t x, int32_t y);
  bool KeyPress(Key key);
  // A letter typed: the button it marks answers.
  bool Letter(char letter);
  // The window's close button or the window manager's close request: answers as escape does.
  bool CloseRequest();

  // ---- State
  bool Done() const { return answer_ != kNoAnswer || buttons_.empty(); }
  int32_t Result() const { return answer_; }
  const std::string& Caption() const { return caption_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<Button>& GetButtons() const { return buttons_; }
  int32_t Focus() const { return focus_; }
  int32_t Pressed() const { return pressed_; }
  const IRectangle& Frame() const { return frame_; }

  void Render(PIX_IBitmap* bitmap);

  // The text as lines no wider than width: broken at line breaks, then between words, and
  // inside a word only where the word alone is too wide.
  static std::vector<std::string> Wrap(const char* text, int32_t width, ITextStyle& style, IPopupText& measure);

  static constexpr int32_t kMargin = 12;
  static constexpr int32_t kButtonWidth = 75;
  static constexpr int32_t kButtonHeight = 23;
  static constexpr int32_t kButtonGap = 6;
  static constexpr int32_t kMaxTextWidth = 400;

private:
  // The button at the screen's device pixel (x, y), or -1.
  int32_t ButtonAt(int32_t x, int32_t y) const;
  // The answer escape and the close request give: Cancel where there is one, OK for a
  // lone OK, else none (the box stays).
  int32_t EscapeAnswer() const;
  bool Answer(int32_t answer);

  IPopupText& measure_;
  DrawScale scale_;
  PopupLook look_;
  std::string caption_;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  IRectangle frame_;
  int32_t width_ = 0, height_ = 0; // the frame's layout size
  int32_t lineHeight_ = 0;
  int32_t focus_ = 0;
  int32_t pressed_ = -1;
  bool pressedInside_ = false;
  int32_t answer_ = kNoAnswer;
};

class DrawnTooltip
{
public:
  // How far below the pointer's hot spot the tip goes: the height of the pointer's image
  // (in layout pixels: the pointer grows with the screen's scale too).
  static constexpr int32_t kPointerHeight = 20;
  static constexpr int32_t kPadding = 3; // inside the border, around the text

  // The tip of text for a pointer resting at (x, y), inside screen. Text without a
  // visible character makes no tip.
  DrawnTooltip(const char* text, int32_t x, int32_t y, const IRectangle& screen, IPopupText& measure,
               const PopupLook& look = PopupLook());

  bool Shown() const { return shown_; }
  // One line; cut with "..." where the screen is too narrow for all of it.
  const std::string& Text() const { return text_; }
  const IRectangle& Frame() const { return frame_; }
  void Render(PIX_IBitmap* bitmap);

private:
  IPopupText& measure_;
  DrawScale scale_;
  PopupLook look_;
  std::string text_;
  IRectangle frame_;
  int32_t width_ = 0, height_ = 0; // the frame's layout size
  int32_t textHeight_ = 0;
  bool shown_ = false;
};
