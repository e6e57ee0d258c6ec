// Whose tooltip the pointer is with: the part of the window layers' tooltips that no
// platform has a say in. The pointer's arrival on a control begins that control's turn;
// its tip shows at most once in a turn, once the pointer has rested there; a menu or
// dialog that opens meanwhile takes the turn.
#pragma once

#include <cstdint>

class IGraphics;

// How long the pointer rests before a tip shows, as Windows has it by default: the hover
// time, after which the window hears of the rest, then the tooltip's own initial delay,
// counted from there.
constexpr uint32_t kTooltipHoverMs = 400;
constexpr uint32_t kTooltipInitialMs = 500;
constexpr uint32_t kTooltipRestMs = kTooltipHoverMs + kTooltipInitialMs;
// How long a tip shows before it hides by itself (ten times the initial delay).
constexpr uint32_t kTooltipShowMs = 5000;

class TooltipTurn
{
public:
  // The pointer is over control index (-1: none). True when that begins a new turn: the
  // caller hides the tip shown first.
  bool Follow(int32_t index)
  {
    if (index == index_)
      return false;
    index_ = index;
    spent_ = false;
    return true;
  }
  // The text of the tip that waits for the pointer to rest, null when none waits: the
  // turn's control has a tip with text, it has not shown in this turn, no menu or dialog
  // took the turn and none runs (modal).
  const char* AwaitingText(const IGraphics& graphics, bool modal) const;
  void SetShown(bool shown) { shown_ = shown; }
  // A menu or dialog took the turn: the tip comes back only once the pointer has moved to
  // another control (or out of the editor) and back.
  void Spend()
  {
    shown_ = false;
    spent_ = true;
  }
  // The tooltip is gone (with the editor window or before it).
  void Forget() { *this = TooltipTurn(); }

  int32_t Index() const { return index_; }
  bool Shown() const { return shown_; }

private:
  int32_t index_ = -1;
  bool shown_ = false;
  bool spent_ = false;
};
