/*
 * Runs a popup menu drawn by the editor as a stack of levels. Level 0 is the menu opened at the
 * anchor, and each later level is a submenu opened beside its parent's highlighted item. OpenLevel
 * measures an IMenu's entries into items, sizes the level and places its frame. Pointer, key and
 * letter events then move highlights, open and close deeper levels and scroll levels taller than
 * the screen. Choosing an item writes its index into that level's menu, and Finish stores that
 * menu as the result, clears every level and sets done_; a null result means the menu was
 * dismissed. Items are laid out in layout pixels inside frames placed on the screen in device
 * pixels.
 */
#include "graphics/drawn/DrawnMenu.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr int32_t kBorder = 1;
constexpr int32_t kPadding = 2;      // inside the border, above the first and below the last item
constexpr int32_t kItemExtra = 6;    // an item's height beyond its text's
constexpr int32_t kSeparatorHeight = 7;
constexpr int32_t kGutter = 22;      // left of the label: the check mark's column
constexpr int32_t kArrowColumn = 18; // right of the label: the submenu arrow's column
constexpr int32_t kAcceleratorGap = 16;
constexpr int32_t kMinWidth = 64;
// A submenu overlaps its parent's frame this far, and lines its first item up with its opener.
constexpr int32_t kSubmenuOverlap = 3;
} // namespace

DrawnMenu::DrawnMenu(IMenu* menu, const IRectangle& anchor, const IRectangle& screen, IPopupText& text,
                     const PopupLook& look)
    : text_(text), scale_(text.Scale()), look_(look), screen_(screen)
{
  // A null or empty menu opens no level and is done at once with no result.
  if (!menu || menu->NEntries() == 0)
  {
    done_ = true;
    return;
  }
  // The root level drops below the anchor rather than opening beside it.
  OpenLevel(menu, 0, anchor, false);
}

char DrawnMenu::SplitLabel(const char* text, std::string& label, std::string& accelerator)
{
  label.clear();
  accelerator.clear();
  char mnemonic = 0;
  const std::string line(text ? text : "");
  const size_t tab = line.find('\t');
  const size_t end = std::min(tab, line.size());
  // Only the text before the first tab is the label. For example, "Save &As...\tCtrl+S" gives
  // label "Save As...", mnemonic 'a' and accelerator "Ctrl+S".
  for (size_t i = 0; i < end; ++i)
  {
    if (line[i] != '&')
    {
      label.push_back(line[i]);
      continue;
    }
    // "&&" gives a literal '&'. A single '&' is dropped and marks the next character, but only the
    // first mark counts and only when that byte is ASCII. A trailing '&' marks nothing.
    if (i + 1 < end && line[i + 1] == '&')
    {
      label.push_back('&');
      ++i;
    }
    else if (i + 1 < end && mnemonic == 0 && static_cast<unsigned char>(line[i + 1]) < 0x80)
      mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i + 1])));
  }
  label = popup::OneLine(label.c_str());
  if (tab != std::string::npos)
    accelerator = popup::OneLine(line.c_str() + tab + 1);
  return mnemonic;
}

void DrawnMenu::OpenLevel(IMenu* menu, int32_t depth, const IRectangle& anchor, bool beside)
{
  Level level;
  level.menu = menu;
  ITextStyle style = look_.text;
  // Items are at least the style's size tall, and grow to the tallest measured label.
  int32_t lineHeight = style.size;
  int32_t labelWidth = 0, acceleratorWidth = 0;
  for (int32_t j = 0; j < menu->NEntries(); ++j)
  {
    const IMenuEntry* entry = menu->GetEntry(j);
    // A missing entry is skipped, but item.index keeps j, so chosenIndex always names the menu's
    // own entry.
    if (!entry)
      continue;
    Item item;
    item.index = j;
    if (entry->flags & IMenuEntry::kSeparator)
    {
      item.separator = true;
      item.enabled = false;
      level.items.push_back(item);
      continue;
    }
    GrowString text;
    menu->GetItemText(j, text);
    item.mnemonic = SplitLabel(text.Get(), item.label, item.accelerator);
    // Past kMaxDepth, a submenu entry becomes an ordinary item that takes its flags, so it can be
    // chosen instead of opened.
    if (entry->submenu && depth < kMaxDepth)
      item.submenu = entry->submenu;
    else
    {
      // Greyed and disabled both block choosing, but only greyed changes the ink in Render.
      // Submenu openers keep the item's default flags.
      item.enabled = !(entry->flags & (IMenuEntry::kGreyed | IMenuEntry::kDisabled));
      item.greyed = (entry->flags & IMenuEntry::kGreyed) != 0;
      item.checked = (entry->flags & IMenuEntry::kChecked) != 0;
    }
    int32_t w = 0, h = 0;
    text_.Measure(style, item.label.c_str(), w, h);
    labelWidth = std::max(labelWidth, w);
    lineHeight = std::max(lineHeight, h);
    if (!item.accelerator.empty())
    {
      text_.Measure(style, item.accelerator.c_str(), w, h);
      acceleratorWidth = std::max(acceleratorWidth, w);
    }
    level.items.push_back(item);
  }
  // For example, a label 100 wide and an accelerator 50 wide give 2 + 22 + 100 + 16 + 50 + 18 =
  // 208. Without an accelerator, the gap is left out too.
  const int32_t width =
      std::max(kMinWidth, kBorder * 2 + kGutter + labelWidth +
                              (acceleratorWidth > 0 ? kAcceleratorGap + acceleratorWidth : 0) + kArrowColumn);
  int32_t itemsHeight = 0;
  for (const Item& item : level.items)
    itemsHeight += item.separator ? kSeparatorHeight : lineHeight + kItemExtra;
  int32_t height = itemsHeight + 2 * (kPadding + kBorder);
  // Taller than the screen: the screen's height, the items scrolling between two strips.
  const int32_t screenHeight = scale_.ToLayout(screen_.H());
  // Scrolling needs room for both strips and the border. On a screen too short even for that, the
  // level keeps its full height.
  const bool scrolls = height > screenHeight && screenHeight > 2 * (kBorder + kScrollStrip);
  // A scrolling level starts its items below the top strip instead of below the padding.
  int32_t y = kBorder + (scrolls ? kScrollStrip : kPadding);
  for (Item& item : level.items)
  {
    const int32_t h = item.separator ? kSeparatorHeight : lineHeight + kItemExtra;
    item.rect = IRectangle(kBorder, y, width - kBorder, y + h);
    y += h;
  }
  if (scrolls)
  {
    height = screenHeight;
    level.viewTop = kBorder + kScrollStrip;
    level.viewBottom = height - kBorder - kScrollStrip;
    // maxOffset is how far the last item's bottom lies below the view's bottom, which is the most
    // the items can scroll up.
    level.maxOffset = y - level.viewBottom;
  }
  else
  {
    // A level that fits shows its whole frame. ItemAt and Render clip to viewTop and viewBottom.
    level.viewTop = 0;
    level.viewBottom = height;
  }

  level.width = width;
  level.height = height;
  // On the screen, in device pixels.
  const int32_t frameW = scale_.Length(width), frameH = scale_.Length(height);
  const int32_t overlap = scale_.Length(kSubmenuOverlap);
  // By default the frame hangs below the anchor, with its left edge on the anchor's left edge.
  int32_t x = anchor.left, top = anchor.bottom;
  if (beside)
  {
    // Beside an opener, the frame overlaps the opener's right edge by kSubmenuOverlap and is
    // raised by the border and padding, so its first item lines up with the opener. If it would
    // overflow on the right and fits on the left, it opens to the left instead.
    x = anchor.right - overlap;
    top = anchor.top - scale_.Length(kBorder + kPadding);
    if (x + frameW > screen_.right && anchor.left + overlap - frameW >= screen_.left)
      x = anchor.left + overlap - frameW;
  }
  else if (top + frameH > screen_.bottom && anchor.top - frameH >= screen_.top)
    top = anchor.top - frameH;
  // Below the anchor, the frame is flipped above only when it overflows the bottom and fits above.
  // Either way, the result is then kept on the screen.
  level.frame = popup::KeepOnScreen(x, top, frameW, frameH, screen_);
  levels_.push_back(std::move(level));
}

void DrawnMenu::CloseLevelsAfter(int32_t level)
{
  // Keeps levels 0 to level. Naming the deepest level or one past it closes nothing.
  if (level + 1 < NLevels())
    levels_.resize(static_cast<size_t>(level + 1));
}

int32_t DrawnMenu::LevelAt(int32_t x, int32_t y) const
{
  // The deepest level is searched first, because a submenu overlaps its parent and the point
  // belongs to the one on top.
  for (int32_t i = NLevels() - 1; i >= 0; --i)
    if (levels_[static_cast<size_t>(i)].frame.Contains(x, y))
      return i;
  return -1;
}

int32_t DrawnMenu::ItemAt(int32_t level, int32_t x, int32_t y) const
{
  const Level& l = levels_[static_cast<size_t>(level)];
  const int32_t fy = InFrameY(l, y);
  // A point in a scroll strip or outside the view is on no item, even where a scrolled item's rect
  // still reaches there.
  if (fy < l.viewTop || fy >= l.viewBottom)
    return -1;
  for (size_t i = 0; i < l.items.size(); ++i)
    if (l.Shown(l.items[i]).Contains(InFrameX(l, x), fy))
      return static_cast<int32_t>(i);
  return -1;
}

bool DrawnMenu::Highlight(int32_t level, int32_t item)
{
  Level& l = levels_[static_cast<size_t>(level)];
  // Separators are never highlighted, so pointing at one clears the highlight.
  if (item >= 0 && l.items[static_cast<size_t>(item)].separator)
    item = -1;
  bool changed = l.highlight != item;
  l.highlight = item;
  // A deeper level stays only while its opener is the highlighted item.
  if (level + 1 < NLevels() && (item < 0 || levels_[static_cast<size_t>(level + 1)].menu !=
                                                l.items[static_cast<size_t>(item)].submenu))
  {
    CloseLevelsAfter(level);
    changed = true;
  }
  return changed;
}

bool DrawnMenu::OpenSubmenuOf(int32_t level, bool highlightFirst)
{
  const Level& l = levels_[static_cast<size_t>(level)];
  if (l.highlight < 0)
    return false;
  const Item& item = l.items[static_cast<size_t>(l.highlight)];
  if (!item.submenu || item.submenu->NEntries() == 0)
    return false;
  bool changed = false;
  // A deeper level that already exists belongs to this item, since Highlight closes any other. So
  // a level is opened only when it is missing.
  if (level + 1 >= NLevels())
  {
    const IRectangle shown = l.Shown(item);
    // The opener spans the parent's frame across and the item's shown rows down, in device pixels.
    // The submenu therefore lines up with where the item is drawn now.
    const IRectangle opener(l.frame.left, l.frame.top + scale_.ToDevice(shown.top), l.frame.right,
                            l.frame.top + scale_.ToDevice(shown.bottom));
    OpenLevel(item.submenu, level + 1, opener, true);
    changed = true;
  }
  if (highlightFirst)
  {
    Level& sub = levels_[static_cast<size_t>(level + 1)];
    // Step from -1 forward gives the first item that is not a separator.
    const int32_t first = Step(sub, -1, 1);
    changed = sub.highlight != first || changed;
    sub.highlight = first;
  }
  return changed;
}

int32_t DrawnMenu::Step(const Level& level, int32_t from, int32_t direction) const
{
  const int32_t n = static_cast<int32_t>(level.items.size());
  if (n == 0)
    return -1;
  int32_t i = from;
  // There are at most n tries, so a level made only of separators gives -1 instead of looping.
  for (int32_t tries = 0; tries < n; ++tries)
  {
    // From -1 going up, the search starts at the last item. Otherwise it moves one step and wraps:
    // with n = 4, going down from 3 gives 0, going up from 0 gives (0 - 1 + 4) % 4 = 3, and going
    // down from -1 gives 0.
    i = i < 0 && direction < 0 ? n - 1 : (i + direction + n) % n;
    if (!level.items[static_cast<size_t>(i)].separator)
      return i;
  }
  return -1;
}

bool DrawnMenu::ScrollBy(int32_t level, int32_t pixels)
{
  Level& l = levels_[static_cast<size_t>(level)];
  // The offset stays between 0 and maxOffset. A step that leaves it unchanged reports nothing to
  // repaint.
  const int32_t offset = std::clamp(l.offset + pixels, 0, l.maxOffset);
  if (offset == l.offset)
    return false;
  l.offset = offset;
  // The submenus opened from it were placed by where their openers showed.
  CloseLevelsAfter(level);
  return true;
}

void DrawnMenu::ScrollToShow(int32_t level, int32_t item)
{
  Level& l = levels_[static_cast<size_t>(level)];
  if (!l.Scrolls() || item < 0)
    return;
  const IRectangle& r = l.items[static_cast<size_t>(item)].rect;
  // Scrolls just enough to bring the item inside the view. With viewTop 10, offset 50 and the
  // item's top at 40, the item shows at -10, so the view scrolls by -20 to offset 30 and the item
  // shows at 10.
  if (r.top - l.offset < l.viewTop)
    ScrollBy(level, r.top - l.offset - l.viewTop);
  else if (r.bottom - l.offset > l.viewBottom)
    ScrollBy(level, r.bottom - l.offset - l.viewBottom);
}

bool DrawnMenu::Wheel(int32_t x, int32_t y, int32_t steps)
{
  const int32_t level = done_ ? -1 : LevelAt(x, y);
  // Positive steps lower the offset, which shows earlier items, by kScrollStep layout pixels each.
  return level >= 0 && ScrollBy(level, -steps * kScrollStep);
}

bool DrawnMenu::Choose(int32_t level, int32_t item)
{
  const Level& l = levels_[static_cast<size_t>(level)];
  const Item& chosen = l.items[static_cast<size_t>(item)];
  // Only enabled plain items can be chosen; submenu openers open instead.
  if (chosen.separator || !chosen.enabled || chosen.submenu)
    return false;
  // The index goes to this level's own menu, which for a submenu is not the root menu, and that
  // menu becomes the result.
  l.menu->chosenIndex = chosen.index;
  return Finish(l.menu);
}

bool DrawnMenu::Finish(IMenu* result)
{
  result_ = result;
  done_ = true;
  // With no levels left, NLevels is 0 and every event returns false because done_ is set.
  levels_.clear();
  return true;
}

bool DrawnMenu::PointerMove(int32_t x, int32_t y)
{
  if (done_)
    return false;
  const int32_t level = LevelAt(x, y);
  if (level < 0)
  {
    // Off the menus, the deepest highlight goes, unless it holds its submenu open.
    const int32_t deepest = NLevels() - 1;
    Level& l = levels_[static_cast<size_t>(deepest)];
    // Nothing changes while the highlight is already gone or rests on a submenu opener.
    if (l.highlight < 0 || l.items[static_cast<size_t>(l.highlight)].submenu)
      return false;
    l.highlight = -1;
    return true;
  }
  const int32_t item = ItemAt(level, x, y);
  // A pointer over a real item arms the menu, so a later release can choose. A release that comes
  // before any press or any such hover chooses nothing.
  if (item >= 0 && !levels_[static_cast<size_t>(level)].items[static_cast<size_t>(item)].separator)
    armed_ = true;
  return PointAt(level, item);
}

bool DrawnMenu::PointAt(int32_t level, int32_t item)
{
  bool changed = Highlight(level, item);
  // Hovering opens an item's submenu at once but highlights nothing in it.
  if (item >= 0)
    changed = OpenSubmenuOf(level, false) || changed;
  return changed;
}

bool DrawnMenu::PointerPress(int32_t x, int32_t y)
{
  if (done_)
    return false;
  const int32_t level = LevelAt(x, y);
  // A press outside every level dismisses the menu.
  if (level < 0)
    return OutsideClick();
  const Level& l = levels_[static_cast<size_t>(level)];
  const int32_t fy = InFrameY(l, y);
  // A press on a strip scrolls one step that way instead of pointing at an item.
  if (l.Scrolls() && (fy < l.viewTop || fy >= l.viewBottom))
    return ScrollBy(level, fy < l.viewTop ? -kScrollStep : kScrollStep);
  armed_ = true;
  return PointAt(level, ItemAt(level, x, y));
}

bool DrawnMenu::PointerRelease(int32_t x, int32_t y)
{
  if (done_ || !armed_)
    return false;
  const int32_t level = LevelAt(x, y);
  // A release off the menus does nothing, and the menu stays open.
  if (level < 0)
    return false;
  const int32_t item = ItemAt(level, x, y);
  return item >= 0 && Choose(level, item);
}

bool DrawnMenu::KeyPress(Key key)
{
  if (done_)
    return false;
  const int32_t deepest = NLevels() - 1;
  // Keys act on the deepest open level only.
  Level& l = levels_[static_cast<size_t>(deepest)];
  switch (key)
  {
  case Key::Up:
  case Key::Down:
  {
    const int32_t item = Step(l, l.highlight, key == Key::Down ? 1 : -1);
    const bool changed = Highlight(deepest, item);
    // Step can return -1 on a level made only of separators; ScrollToShow ignores that value.
    ScrollToShow(deepest, item);
    return changed;
  }
  case Key::Right:
    return OpenSubmenuOf(deepest, true);
  case Key::Left:
    // Left closes the deepest submenu and does nothing at the root.
    if (deepest == 0)
      return false;
    CloseLevelsAfter(deepest - 1);
    return true;
  case Key::Enter:
    if (l.highlight < 0)
      return false;
    if (l.items[static_cast<size_t>(l.highlight)].submenu)
      return OpenSubmenuOf(deepest, true);
    return Choose(deepest, l.highlight);
  case Key::Escape:
    // Escape closes one submenu at a time. At the root it dismisses the whole menu with no result.
    if (deepest == 0)
      return Finish(nullptr);
    CloseLevelsAfter(deepest - 1);
    return true;
  }
  return false;
}

bool DrawnMenu::Letter(char letter)
{
  if (done_ || letter == 0)
    return false;
  const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  const int32_t deepest = NLevels() - 1;
  const Level& l = levels_[static_cast<size_t>(deepest)];
  std::vector<int32_t> marked;
  for (size_t i = 0; i < l.items.size(); ++i)
    if (!l.items[i].separator && l.items[i].mnemonic == key)
      marked.push_back(static_cast<int32_t>(i));
  if (marked.empty())
    return false;
  // The next marked item after the highlight is chosen, wrapping to the first marked item. With
  // marks at 2 and 5, a highlight at 2 moves to 5 and one at 5 moves back to 2. With no highlight
  // (-1), it goes to 2.
  int32_t next = marked.front();
  for (int32_t i : marked)
    if (i > l.highlight)
    {
      next = i;
      break;
    }
  bool changed = Highlight(deepest, next);
  ScrollToShow(deepest, next);
  // A letter that marks only one item acts on it as Enter does: it chooses the item, or opens its
  // submenu with the first item highlighted.
  if (marked.size() == 1)
    changed = KeyPress(Key::Enter) || changed;
  return changed;
}

bool DrawnMenu::OutsideClick()
{
  if (done_)
    return false;
  return Finish(nullptr);
}

// ---- Painting

void DrawnMenu::Render(int32_t levelIndex, PIX_IBitmap* bitmap)
{
  // An index past the open levels, as after Finish, draws nothing.
  if (levelIndex < 0 || levelIndex >= NLevels() || !bitmap)
    return;
  const Level& level = levels_[static_cast<size_t>(levelIndex)];
  popup::Panel(bitmap, scale_, level.width, level.height, look_.background, look_.frame);
  ITextStyle style = look_.text;
  for (size_t i = 0; i < level.items.size(); ++i)
  {
    const Item& item = level.items[i];
    const IRectangle r = level.Shown(item);
    // Items wholly outside the view are skipped. Partly shown items are drawn, and the strips
    // painted afterwards cover the rest.
    if (r.bottom <= level.viewTop || r.top >= level.viewBottom)
      continue;
    const int32_t middle = (r.top + r.bottom) / 2;
    if (item.separator)
    {
      // A separator is a one-pixel line across the middle, 3 in from the left and 4 in from the
      // right.
      ScaledLine(bitmap, scale_, r.left + 3, middle, r.right - 4, middle, look_.separator.ToPixel(), 1.0f,
                 PIX_BLEND_COPY, false);
      continue;
    }
    const bool lit = static_cast<int32_t>(i) == level.highlight;
    if (lit)
      popup::Fill(bitmap, scale_, r, look_.highlight);
    // Greyed ink wins even over the highlight.
    const IArgbColor& ink = item.greyed ? look_.greyedText
                            : lit       ? look_.highlightText
                                        : look_.text.color;
    const PIX_Pixel inkPixel = ink.ToPixel();
    if (item.checked)
    {
      // A tick, two pixels thick.
      const int32_t x = r.left + 6;
      for (int32_t d = 0; d < 2; ++d)
      {
        // A short stroke goes down 3 to the right, then a long stroke goes up 6 to the right. Each
        // is drawn twice, one row apart.
        ScaledLine(bitmap, scale_, x, middle - 1 + d, x + 3, middle + 2 + d, inkPixel, 1.0f, PIX_BLEND_COPY, false);
        ScaledLine(bitmap, scale_, x + 3, middle + 2 + d, x + 9, middle - 4 + d, inkPixel, 1.0f, PIX_BLEND_COPY,
                   false);
      }
    }
    if (item.submenu)
    {
      const int32_t ax = r.right - 11;
      // A right-pointing triangle 8 tall and 4 wide, 11 pixels in from the item's right edge.
      const int32_t xs[3] = {ax, ax, ax + 4};
      const int32_t ys[3] = {middle - 4, middle + 4, middle};
      ScaledFillTriangle(bitmap, scale_, xs, ys, inkPixel, 1.0f, PIX_BLEND_COPY);
    }
    int32_t tw = 0, th = 0;
    text_.Measure(style, item.label.c_str(), tw, th);
    const int32_t lineHeight = r.H() - kItemExtra;
    // The label is centred in the item's text rows, which are the item less kItemExtra split
    // evenly above and below.
    const int32_t top = r.top + kItemExtra / 2 + (lineHeight - th) / 2;
    style.color = ink;
    style.align = ITextStyle::kAlignLeft;
    text_.Draw(bitmap, style, item.label.c_str(), IRectangle(r.left + kGutter, top, r.right - kArrowColumn, r.bottom));
    if (!item.accelerator.empty())
    {
      style.align = ITextStyle::kAlignRight;
      // The accelerator is right-aligned in the same box as the label, so it ends at the arrow
      // column.
      text_.Draw(bitmap, style, item.accelerator.c_str(),
                 IRectangle(r.left + kGutter, top, r.right - kArrowColumn, r.bottom));
    }
  }
  // Levels that fit on the screen have no strips.
  if (!level.Scrolls())
    return;
  // The strips go over whatever items reach into them, each with its arrow while there is
  // more to see that way.
  const int32_t w = level.width, cx = w / 2;
  const IRectangle strips[2] = {IRectangle(kBorder, kBorder, w - kBorder, level.viewTop),
                                IRectangle(kBorder, level.viewBottom, w - kBorder, level.height - kBorder)};
  for (int side = 0; side < 2; ++side)
  {
    const bool top = side == 0;
    const IRectangle& strip = strips[side];
    popup::Fill(bitmap, scale_, strip, look_.background);
    // A strip gets no arrow when there is nothing more that way: the top one at offset 0, the
    // bottom one at maxOffset.
    if (top ? level.offset == 0 : level.offset >= level.maxOffset)
      continue;
    // The arrow points the way there is more: its base across, its tip 4 rows away.
    const int32_t my = (strip.top + strip.bottom) / 2;
    const int32_t base = top ? my + 2 : my - 2, tip = top ? my - 2 : my + 2;
    const int32_t xs[3] = {cx - 4, cx + 4, cx};
    const int32_t ys[3] = {base, base, tip};
    ScaledFillTriangle(bitmap, scale_, xs, ys, look_.text.color.ToPixel(), 1.0f, PIX_BLEND_COPY);
  }
}
