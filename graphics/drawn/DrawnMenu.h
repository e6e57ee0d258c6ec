// The editor's own drawn popup menu, for window layers without a native one. It shows an
// IMenu tree as the Windows layer's native menu shows it (the same entries, submenus,
// check marks, separators and greyed entries) in the editor's look, one level per window.
// It is a state machine: the window layer feeds it the pointer and the keys from its own
// event loop, shows each open level's bitmap where Level().frame says, and stops once
// Done(); tests drive it directly. Positions on the screen (the anchor, the frames, the
// pointer) are the screen's device pixels; within a level, items are laid out in layout
// pixels and drawn at the text's scale (IPopupText::Scale).
#pragma once

#include "graphics/drawn/PopupDrawing.h"

#include <cstdint>
#include <string>
#include <vector>

class DrawnMenu
{
public:
  enum class Key : int32_t { Up, Down, Left, Right, Enter, Escape };

  struct Item
  {
    std::string label;       // as shown: the number prefix applied, '&' marks resolved
    std::string accelerator; // the part after a tab, shown right-aligned
    char mnemonic = 0;       // the marked letter, lower case
    int32_t index = -1;      // the entry's position in its menu
    IRectangle rect;         // within the level's frame, origin at the frame's top left, in layout pixels
    bool separator = false;
    bool enabled = true;
    bool greyed = false; // drawn greyed; a disabled entry that is not greyed looks plain, as on Windows
    bool checked = false;
    IMenu* submenu = nullptr;
  };
  struct Level
  {
    IMenu* menu = nullptr;
    IRectangle frame; // on the screen, the device size of width x height
    int32_t width = 0, height = 0; // layout pixels
    std::vector<Item> items;
    int32_t highlight = -1; // an index into items, -1 none
    // A level taller than the screen shows part of its items, between a scroll strip at
    // its top and one at its bottom: the rows viewTop..viewBottom of the frame show the
    // items' rows from offset on. Without scrolling the view is the whole frame. All in
    // layout pixels.
    int32_t offset = 0;
    int32_t viewTop = 0;
    int32_t viewBottom = 0;
    int32_t maxOffset = 0;
    bool Scrolls() const { return maxOffset > 0; }
    // Where the item shows within the frame.
    IRectangle Shown(const Item& item) const
    {
      return IRectangle(item.rect.left, item.rect.top - offset, item.rect.right, item.rect.bottom - offset);
    }
  };

  // Opens the top level under anchor (its left edge, below its bottom; above its top
  // when there is no room below), kept inside screen. A null or empty menu is done at once.
  DrawnMenu(IMenu* menu, const IRectangle& anchor, const IRectangle& screen, IPopupText& text,
            const PopupLook& look = PopupLook());

  // ---- Events; each returns whether the open levels or their looks changed.
  bool PointerMove(int32_t x, int32_t y);
  bool PointerPress(int32_t x, int32_t y);
  bool PointerRelease(int32_t x, int32_t y);
  bool KeyPress(Key key);
  // A letter typed: the entry of the deepest level it marks is picked (chosen, or its
  // submenu opened) when it is the only one; several are lit in turn.
  bool Letter(char letter);
  // A press outside every level (in the editor, the host or another program), or the menu
  // losing the keyboard or the pointer: it closes with nothing chosen.
  bool OutsideClick();
  // Wheel notches over a level that scrolls (positive: towards its top).
  bool Wheel(int32_t x, int32_t y, int32_t steps);

  // ---- State
  bool Done() const { return done_; }
  // The menu holding the chosen entry, with its chosenIndex set; null while open and when
  // nothing was chosen.
  IMenu* Result() const { return result_; }
  int32_t NLevels() const { return static_cast<int32_t>(levels_.size()); }
  const Level& GetLevel(int32_t level) const { return levels_[static_cast<size_t>(level)]; }
  // The deepest level at (x, y), or -1.
  int32_t LevelAt(int32_t x, int32_t y) const;

  // Paints the level into the bitmap (at least its frame's device size), origin at its top left.
  void Render(int32_t level, PIX_IBitmap* bitmap);

  // A menu label as shown: a single '&' marks the next character (dropped), "&&" is one '&';
  // the part after the first tab is the accelerator. Returns the marked character in lower
  // case (the key that picks the entry), 0 when none is marked.
  static char SplitLabel(const char* text, std::string& label, std::string& accelerator);

  // Trees are built by hand; one that reaches itself stops opening submenus this deep, as
  // the Windows layer's does.
  static constexpr int32_t kMaxDepth = 32;
  // The height of a scrolling level's strips, and how far a press on one scrolls.
  static constexpr int32_t kScrollStrip = 12;
  static constexpr int32_t kScrollStep = 19;

private:
  void OpenLevel(IMenu* menu, int32_t depth, const IRectangle& anchor, bool beside);
  void CloseLevelsAfter(int32_t level);
  // Highlights the item of the level (and closes deeper levels unless it opens them).
  bool Highlight(int32_t level, int32_t item);
  bool OpenSubmenuOf(int32_t level, bool highlightFirst);
  // The pointer is over the item (-1: over the level but no item): lit, its submenu open.
  bool PointAt(int32_t level, int32_t item);
  bool Choose(int32_t level, int32_t item);
  int32_t ItemAt(int32_t level, int32_t x, int32_t y) const;
  // The layout pixel of the level's frame that the screen's device pixel (x, y) lies in.
  int32_t InFrameX(const Level& level, int32_t x) const { return scale_.ToLayout(x - level.frame.left); }
  int32_t InFrameY(const Level& level, int32_t y) const { return scale_.ToLayout(y - level.frame.top); }
  int32_t Step(const Level& level, int32_t from, int32_t direction) const;
  // Scrolls the level by pixels (clamped); false when it did not move.
  bool ScrollBy(int32_t level, int32_t pixels);
  // Scrolls the level so that the item shows whole.
  void ScrollToShow(int32_t level, int32_t item);
  bool Finish(IMenu* result);

  IPopupText& text_;
  DrawScale scale_;
  PopupLook look_;
  IRectangle screen_;
  std::vector<Level> levels_;
  IMenu* result_ = nullptr;
  bool done_ = false;
  // A release chooses only after the pointer went over an item or pressed inside: the
  // release of the press that opened the menu does not.
  bool armed_ = false;
};
