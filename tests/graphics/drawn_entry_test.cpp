/*
 * Drives DrawnTextEntry, a one-line editor laid over a control's box, through keys, typed text,
 * paste, cut, pointer presses and focus changes, checking its text, selection, caret, scroll and
 * state. Each entry is built from an opening text, a box, a text style, a length limit in
 * characters and a FixedText measurer that gives every character 7 pixels. Outcome tests check
 * what ends the entry (Enter and focus loss commit; Escape, the wheel and presses outside cancel)
 * and that HandOn gives the control its text only on a commit without a parameter. Look tests
 * render into a box-sized bitmap and compare pixels and recorded text colours with the style's
 * entry colours.
 */
#include "GraphicsTestSupport.h"
#include "PopupTestSupport.h"

#include "graphics/drawn/DrawnTextEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace gfxtest;
using popuptest::FixedText;
using Key = DrawnTextEntry::Key;
using State = DrawnTextEntry::State;

namespace
{
// A 100 x 20 box at (20, 10); characters are 7 pixels wide, left-aligned text starts 2 in.
const IRectangle kBox(20, 10, 120, 30);

// Left alignment makes a character's position depend only on the margin and its index, as XBefore
// assumes.
ITextStyle LeftStyle()
{
  ITextStyle style;
  style.align = ITextStyle::kAlignLeft;
  return style;
}

// The screen x of the boundary before character i of the box's text (left-aligned, unscrolled).
int32_t XBefore(int32_t i) { return kBox.left + DrawnTextEntry::kMargin + i * FixedText::kAdvance; }

TEST(DrawnEntryEditing, KeysTypingAndSelection)
{
  struct Case
  {
    const char* name;
    const char* start;
    std::function<void(DrawnTextEntry&)> act;
    const char* text;
    size_t selStart, selEnd;
  };
  // Each case starts from a fresh entry whose opening text is wholly selected, so a first key
  // either collapses or replaces that selection.
  const Case cases[] = {
      {"opens with all selected", "Init", [](DrawnTextEntry&) {}, "Init", 0, 4},
      {"typing replaces the selection", "Init", [](DrawnTextEntry& e) { e.Type("X"); }, "X", 1, 1},
      {"left collapses to the start", "Init", [](DrawnTextEntry& e) { e.KeyPress(Key::Left, false); }, "Init", 0, 0},
      {"right collapses to the end", "Init", [](DrawnTextEntry& e) { e.KeyPress(Key::Right, false); }, "Init", 4, 4},
      {"home then type", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Home, false);
         e.Type("A ");
       },
       "A Init", 2, 2},
      {"shift+left selects backwards", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::End, false);
         e.KeyPress(Key::Left, true);
         e.KeyPress(Key::Left, true);
       },
       "Init", 2, 4},
      {"shift+home from the middle", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Right, false);
         e.KeyPress(Key::Left, false);
         e.KeyPress(Key::Left, false);
         e.KeyPress(Key::Home, true);
       },
       "Init", 0, 2},
      {"backspace deletes before the caret", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::End, false);
         e.KeyPress(Key::Backspace, false);
       },
       "Ini", 3, 3},
      {"delete deletes after the caret", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Home, false);
         e.KeyPress(Key::Delete, false);
       },
       "nit", 0, 0},
      {"backspace deletes the selection only", "Init", [](DrawnTextEntry& e) { e.KeyPress(Key::Backspace, false); },
       "", 0, 0},
      {"backspace at the start and delete at the end do nothing", "ab",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Home, false);
         e.KeyPress(Key::Backspace, false);
         e.KeyPress(Key::End, false);
         e.KeyPress(Key::Delete, false);
       },
       "ab", 2, 2},
      {"a character of several bytes goes whole", "d\xC3\xA9j\xC3\xA0",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::End, false);
         e.KeyPress(Key::Backspace, false);
         e.KeyPress(Key::Left, false);
         e.KeyPress(Key::Backspace, false);
       },
       "dj", 1, 1},
      {"control characters are not typed", "",
       [](DrawnTextEntry& e) { e.Type("a\tb\nc\x1b\x7F"); }, "abc", 3, 3},
      {"line breaks in the opening text show as spaces", "a\nb", [](DrawnTextEntry&) {}, "a b", 0, 3},
      {"word moves land on word starts", "one two  three",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Home, false);
         e.KeyPress(Key::WordRight, false); // before "two"
         e.KeyPress(Key::WordRight, true);  // before "three", skipping both blanks
       },
       "one two  three", 4, 9},
      {"word left from the end", "one two  three",
       [](DrawnTextEntry& e) {
         // From the end at 14, two word moves left land at 9 and then 4; three shifted moves right
         // extend to 9, then 14, and the last one stays at 14.
         e.KeyPress(Key::End, false);
         e.KeyPress(Key::WordLeft, false);
         e.KeyPress(Key::WordLeft, false);
         e.KeyPress(Key::WordRight, true);
         e.KeyPress(Key::WordRight, true);
         e.KeyPress(Key::WordRight, true); // at the end it stays
       },
       "one two  three", 4, 14},
      {"select all", "Init",
       [](DrawnTextEntry& e) {
         e.KeyPress(Key::Home, false);
         e.KeyPress(Key::SelectAll, false);
       },
       "Init", 0, 4},
  };
  for (const Case& c : cases)
  {
    FixedText measure;
    // Every case uses a 60-character limit, which none of them reaches.
    DrawnTextEntry e(c.start, kBox, LeftStyle(), 60, measure);
    c.act(e);
    EXPECT_EQ(e.Text(), c.text) << c.name;
    EXPECT_EQ(e.SelectionStart(), c.selStart) << c.name;
    EXPECT_EQ(e.SelectionEnd(), c.selEnd) << c.name;
    // None of these actions ends the entry.
    EXPECT_TRUE(e.Open()) << c.name;
  }
}

TEST(DrawnEntryEditing, TheLengthLimitRefusesWholeInsertions)
{
  FixedText measure;
  // The limit counts characters, not bytes: three two-byte characters count as three.
  DrawnTextEntry e("abc", kBox, LeftStyle(), 5, measure);
  // The opening "abc" is selected, so this replaces it.
  EXPECT_TRUE(e.Type("\xC3\xA9\xC3\xA9\xC3\xA9")); // three characters, six bytes: within five characters
  EXPECT_EQ(e.Text(), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_TRUE(e.Type("xy"));
  // Five characters are already there; a sixth would break the limit, so the insertion is refused
  // whole and the text stays as it was.
  EXPECT_FALSE(e.Type("z"));
  EXPECT_EQ(e.Text(), "\xC3\xA9\xC3\xA9\xC3\xA9xy");
  // Selects the final y, so typing z replaces one character and the count stays at five.
  e.KeyPress(Key::Left, true);
  EXPECT_TRUE(e.Type("z")); // replacing a selection stays within the limit
  EXPECT_EQ(e.Text(), "\xC3\xA9\xC3\xA9\xC3\xA9xz");
  // Two more characters would make seven, so both are refused.
  EXPECT_FALSE(e.Type("pq"));
  // An opening text longer than the limit is kept whole, and can only shrink.
  DrawnTextEntry longer("0123456789", kBox, LeftStyle(), 4, measure);
  EXPECT_EQ(longer.Text(), "0123456789");
  longer.KeyPress(Key::End, false);
  EXPECT_FALSE(longer.Type("x"));
  // Deleting is still allowed while the text is over the limit.
  EXPECT_TRUE(longer.KeyPress(Key::Backspace, false));
  EXPECT_EQ(longer.Text(), "012345678");
}

TEST(DrawnEntryEditing, PasteCutsToFitAndCutTakesTheSelection)
{
  FixedText measure;
  const struct
  {
    const char* start;
    const char* pasted;
    const char* text;
  } cases[] = {
      {"", "abc", "abc"},
      {"", "abcdefgh", "abcdef"},              // cut to the six characters the limit allows
      {"", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"", "first\nsecond", "first"},        // the first line only
      {"", "one\r\ntwo", "one"},
      {"", "\nlater", ""},
      {"", "tab\tbed", "tabbed"},
  };
  for (const auto& c : cases)
  {
    // The limit is six characters, so pasted text is cut to six characters, two-byte ones counting
    // once, and only up to its first line break; tabs are dropped rather than turned into spaces.
    DrawnTextEntry e(c.start, kBox, LeftStyle(), 6, measure);
    e.Paste(c.pasted);
    EXPECT_EQ(e.Text(), c.text) << c.pasted;
  }
  DrawnTextEntry full("abcdef", kBox, LeftStyle(), 6, measure);
  full.KeyPress(Key::End, false);
  // At the limit with no selection there is no room, and the paste reports it changed nothing.
  EXPECT_FALSE(full.Paste("x"));
  full.KeyPress(Key::Left, true);
  full.KeyPress(Key::Left, true);
  EXPECT_EQ(full.SelectedText(), "ef");
  // Replacing the two selected characters leaves room for two, so only "XY" of the pasted "XYZ"
  // goes in.
  EXPECT_TRUE(full.Paste("XYZ")); // the selection's two characters of room
  EXPECT_EQ(full.Text(), "abcdXY");

  DrawnTextEntry cut("abcdef", kBox, LeftStyle(), 60, measure);
  cut.KeyPress(Key::Home, false);
  cut.KeyPress(Key::Right, true);
  cut.KeyPress(Key::Right, true);
  EXPECT_EQ(cut.Cut(), "ab");
  EXPECT_EQ(cut.Text(), "cdef");
  // After a cut the caret sits where the selection began.
  EXPECT_EQ(cut.Caret(), 0u);
  // With nothing selected a cut returns nothing and leaves the text alone.
  EXPECT_EQ(cut.Cut(), "");
  EXPECT_EQ(cut.Text(), "cdef");
}

TEST(DrawnEntryEditing, ACommitHandsOnAtMostThirtyOneBytesOfWholeCharacters)
{
  FixedText measure;
  const struct
  {
    // Handed text stops at 31 bytes and never splits a character: 30 letters plus a two-byte
    // character make 32, so that character is dropped, while 29 plus 2 fits exactly.
    std::string text, handed;
  } cases[] = {
      {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
      {std::string(30, 'a') + "\xC3\xA9", std::string(30, 'a')},
      {std::string(29, 'a') + "\xC3\xA9", std::string(29, 'a') + "\xC3\xA9"},
      {"short", "short"},
  };
  for (const auto& c : cases)
  {
    // A limit of 253 keeps the forty-character text whole, so only the hand-on cuts it.
    DrawnTextEntry e(c.text.c_str(), kBox, LeftStyle(), 253, measure);
    EXPECT_EQ(e.HandedText(), c.handed) << c.text;
  }
}

TEST(DrawnEntryOutcome, OnlyACommittedEntryWithoutAParameterHandsItsTextOn)
{
  // A control that records each text given to AcceptEnteredText.
  class Named : public IControl
  {
  public:
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
    void AcceptEnteredText(const char* text) override { taken.push_back(text); }
    std::vector<std::string> taken;
  };
  TestPlug plug;
  Named control(&plug, kBox);
  FixedText measure;
  const struct
  {
    Key key;
    bool hasParam;
    bool handed;
  } cases[] = {{Key::Enter, false, true}, {Key::Enter, true, false}, {Key::Escape, false, false}};
  for (const auto& c : cases)
  {
    // The forty-character text must be cut to 31 bytes when handed on.
    DrawnTextEntry e("0123456789012345678901234567890123456789", DrawnTextEntry::BoxOver(kBox), LeftStyle(), 60,
                     measure);
    // BoxOver grows the box by one pixel on its right and bottom.
    EXPECT_EQ(e.Rect(), IRectangle(20, 10, 121, 31));
    // While the entry is open nothing is handed on.
    EXPECT_FALSE(e.HandOn(&control, c.hasParam)); // still open
    e.KeyPress(c.key, false);
    EXPECT_EQ(e.HandOn(&control, c.hasParam), c.handed);
    // A null control is never given text.
    EXPECT_FALSE(e.HandOn(nullptr, false));
  }
  // Of the three cases only Enter without a parameter handed its text on, and it did so once.
  EXPECT_EQ(control.taken, (std::vector<std::string>{"0123456789012345678901234567890"}));
}

TEST(DrawnEntryOutcome, WhatEndsTheEntry)
{
  struct Case
  {
    const char* name;
    std::function<bool(DrawnTextEntry&)> act;
    State state;
  };
  // Each action must report that it was handled; the box spans x 20 to 119 and y 10 to 29, so
  // (120, 20) lies just outside it.
  const Case cases[] = {
      {"enter commits", [](DrawnTextEntry& e) { return e.KeyPress(Key::Enter, false); }, State::Committed},
      {"escape cancels", [](DrawnTextEntry& e) { return e.KeyPress(Key::Escape, false); }, State::Cancelled},
      {"the keyboard leaving commits", [](DrawnTextEntry& e) { return e.FocusLost(); }, State::Committed},
      {"a press on the editor cancels", [](DrawnTextEntry& e) { return e.PointerPress(150, 50, false); },
       State::Cancelled},
      {"a press just right of the box cancels", [](DrawnTextEntry& e) { return e.PointerPress(120, 20, false); },
       State::Cancelled},
      {"the wheel cancels", [](DrawnTextEntry& e) { return e.Wheel(); }, State::Cancelled},
      {"a press in the box only places the caret", [](DrawnTextEntry& e) { return e.PointerPress(60, 20, false); },
       State::Open},
  };
  for (const Case& c : cases)
  {
    FixedText measure;
    DrawnTextEntry e("Init", kBox, LeftStyle(), 60, measure);
    EXPECT_TRUE(c.act(e)) << c.name;
    EXPECT_EQ(e.GetState(), c.state) << c.name;
    if (c.state == State::Open)
      continue;
    // Nothing moves it once it has ended.
    EXPECT_FALSE(e.Type("x")) << c.name;
    EXPECT_FALSE(e.KeyPress(Key::Escape, false)) << c.name;
    EXPECT_FALSE(e.FocusLost()) << c.name;
    EXPECT_EQ(e.GetState(), c.state) << c.name;
    EXPECT_EQ(e.Text(), "Init") << c.name;
  }
}

TEST(DrawnEntryPointer, PressDragShiftAndDoubleClick)
{
  FixedText measure;
  DrawnTextEntry e("abcdef", kBox, LeftStyle(), 60, measure);
  // A press nearest the boundary before "c" (a little right of it) puts the caret there.
  e.PointerPress(XBefore(2) + 3, 20, false);
  EXPECT_EQ(e.Caret(), 2u);
  EXPECT_FALSE(e.HasSelection());
  // A drag moves only the selection's end; two pixels short of boundary 5 rounds to 5.
  e.PointerDrag(XBefore(5) - 2, 20);
  EXPECT_EQ(e.SelectionStart(), 2u);
  EXPECT_EQ(e.SelectionEnd(), 5u);
  // The release position still moves the end, here back to 4.
  e.PointerRelease(XBefore(4), 20);
  EXPECT_EQ(e.SelectionEnd(), 4u);
  EXPECT_FALSE(e.PointerDrag(XBefore(6), 20)); // released: no more dragging
  // Past the text's end the caret goes to the end; shift extends from where it was.
  e.PointerPress(XBefore(1), 20, false);
  e.PointerRelease(XBefore(1), 20);
  // x = 115 is past the text's end at XBefore(6) = 64, so the caret goes to the end; shift keeps
  // the anchor at 1.
  e.PointerPress(115, 20, true);
  EXPECT_EQ(e.SelectionStart(), 1u);
  EXPECT_EQ(e.SelectionEnd(), 6u);
  e.PointerRelease(115, 20);
  e.PointerPress(XBefore(3), 20, false);
  e.PointerRelease(XBefore(3), 20);
  // The text has no blank, so the word under the double click is the whole text.
  EXPECT_TRUE(e.DoubleClick(XBefore(3), 20));
  EXPECT_EQ(e.SelectionStart(), 0u);
  EXPECT_EQ(e.SelectionEnd(), 6u);
  EXPECT_TRUE(e.Open());
}

TEST(DrawnEntryPointer, AlignmentAndScrollingKeepTheCaretInView)
{
  FixedText measure;
  ITextStyle centred = LeftStyle();
  centred.align = ITextStyle::kAlignCenter;
  DrawnTextEntry c("abcd", kBox, centred, 60, measure);
  // XOf is relative to the box. Centred, the 28-pixel text sits in the 96-pixel room inside the
  // two margins: 2 + (96 - 28) / 2 = 36.
  EXPECT_EQ(c.XOf(0), 2 + (96 - 28) / 2);
  ITextStyle right = LeftStyle();
  right.align = ITextStyle::kAlignRight;
  DrawnTextEntry r("abcd", kBox, right, 60, measure);
  // Right-aligned, the end boundary sits at the room's right edge, 2 + 96.
  EXPECT_EQ(r.XOf(4), 2 + 96);

  // Twenty characters (140 pixels) in a 96-pixel room: the end is in view on opening,
  // home scrolls back, and the caret stays inside the box as it walks.
  DrawnTextEntry e("abcdefghijklmnopqrst", kBox, centred, 60, measure);
  EXPECT_GT(e.Scroll(), 0);
  EXPECT_LT(e.XOf(20), kBox.W() - 1);
  EXPECT_GE(e.XOf(20), kBox.W() - 2 * DrawnTextEntry::kMargin);
  e.KeyPress(Key::Home, false);
  EXPECT_EQ(e.Scroll(), 0);
  // Text wider than its room starts at the margin once scrolled home, centring aside.
  EXPECT_EQ(e.XOf(0), DrawnTextEntry::kMargin);
  for (int i = 0; i < 20; ++i)
  {
    e.KeyPress(Key::Right, false);
    EXPECT_GE(e.XOf(e.Caret()), 0) << i;
    EXPECT_LT(e.XOf(e.Caret()), kBox.W()) << i;
  }
  // A press maps through the scroll.
  e.PointerPress(kBox.left + e.XOf(15), 20, false);
  EXPECT_EQ(e.Caret(), 15u);
}

TEST(DrawnEntryLook, EntryColoursSelectionInvertedAndCaret)
{
  FixedText measure;
  ITextStyle style = LeftStyle();
  style.entryBackground = IArgbColor(255, 250, 250, 240);
  style.entryForeground = IArgbColor(255, 10, 20, 30);
  DrawnTextEntry e("abcdef", kBox, style, 60, measure);
  e.KeyPress(Key::Home, false);
  e.KeyPress(Key::Right, true);
  e.KeyPress(Key::Right, true); // "ab" selected
  PIX_MemBitmap bitmap(kBox.W(), kBox.H());
  e.Render(&bitmap);
  // The line is centred vertically in the box.
  const int32_t top = (kBox.H() - FixedText::kLineHeight) / 2;
  EXPECT_EQ(PixelAt(&bitmap, 0, 0), style.entryBackground.ToPixel());
  // A selection is drawn inverted: its background takes the foreground colour, and its text takes
  // the background colour.
  EXPECT_EQ(PixelAt(&bitmap, 2 + 3, top + 2), style.entryForeground.ToPixel()); // under the selection
  EXPECT_EQ(PixelAt(&bitmap, 2 + 20, top + 2), style.entryBackground.ToPixel());
  ASSERT_NE(measure.Find("ab"), nullptr);
  EXPECT_EQ(measure.Find("ab")->colour.ToPixel(), style.entryBackground.ToPixel());
  ASSERT_NE(measure.Find("cdef"), nullptr);
  EXPECT_EQ(measure.Find("cdef")->colour.ToPixel(), style.entryForeground.ToPixel());
  // The unselected text starts after the two selected characters, 14 pixels past the margin.
  EXPECT_EQ(measure.Find("cdef")->rect.left, 2 + 14);

  // Without a selection the caret is a line at its boundary.
  e.KeyPress(Key::Right, false);
  e.Render(&bitmap);
  EXPECT_EQ(PixelAt(&bitmap, 2 + 14, top + 5), style.entryForeground.ToPixel());
  EXPECT_EQ(PixelAt(&bitmap, 2 + 7, top + 5), style.entryBackground.ToPixel());
}
} // namespace
