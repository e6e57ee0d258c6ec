/*
 * Drives the drawn message box and tooltip through a FixedText measurer, which gives each
 * character 7 pixels and records each text drawn so tests can find it by string. A box is built
 * from its text, caption, type word, the editor's rectangle and the screen's; it is then fed
 * presses, keys, letters or a close request, and Done and Result report whether and how it was
 * answered. Layout tests check wrapping and where the frame lands, and look tests render into a
 * frame-sized bitmap and read single pixels against PopupLook colours. Tooltip tests cover empty
 * text, placement around the pointer, clamping to the screen and cutting long text.
 */
#include "GraphicsTestSupport.h"
#include "PopupTestSupport.h"

#include "graphics/drawn/DrawnDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace gfxtest;
using popuptest::FixedText;
using M = DrawnMessageBox;

namespace
{
// The screen that boxes and tips must stay inside; kEditor runs to 850, past this screen's bottom
// of 800.
const IRectangle kScreen(0, 0, 1000, 800);
const IRectangle kEditor(100, 100, 680, 850); // partly below the screen

// Button labels in their shown order, for comparing whole lists at once.
std::vector<std::string> Labels(const DrawnMessageBox& box)
{
  std::vector<std::string> out;
  for (const auto& b : box.GetButtons())
    out.push_back(b.label);
  return out;
}

// Button rectangles are relative to the box's frame, so the frame origin is added to reach screen
// coordinates; pressing and releasing at the same centre point makes a click on that button.
void Click(DrawnMessageBox& box, int32_t button)
{
  const IRectangle& r = box.GetButtons()[size_t(button)].rect;
  const int32_t x = box.Frame().left + (r.left + r.right) / 2, y = box.Frame().top + (r.top + r.bottom) / 2;
  box.PointerPress(x, y);
  box.PointerRelease(x, y);
}

TEST(DrawnMessageBoxTypes, ButtonsAndAnswersOfEveryTypeCode)
{
  const struct
  {
    int32_t type;
    std::vector<std::string> labels;
    std::vector<int32_t> answers;
    int32_t escape; // 0: escape leaves the box open
  } cases[] = {
      {0, {"OK"}, {1}, 1},
      {1, {"OK", "Cancel"}, {1, 2}, 2},
      {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}, 0},
      {3, {"Yes", "No", "Cancel"}, {6, 7, 2}, 2},
      {4, {"Yes", "No"}, {6, 7}, 0},
      {5, {"Retry", "Cancel"}, {4, 2}, 2},
      {6, {"Cancel", "Try Again", "Continue"}, {2, 10, 11}, 2},
      {0x34, {"Yes", "No"}, {6, 7}, 0}, // an icon bit changes no buttons
  };
  // A fresh box is built for each button because a box answers only once; escape and a close
  // request are then tried on boxes of their own.
  for (const auto& c : cases)
  {
    FixedText measure;
    for (size_t i = 0; i < c.answers.size(); ++i)
    {
      DrawnMessageBox box("Text", "Caption", c.type, kEditor, kScreen, measure);
      ASSERT_EQ(Labels(box), c.labels) << c.type;
      EXPECT_FALSE(box.Done());
      Click(box, int32_t(i));
      EXPECT_TRUE(box.Done()) << c.type << " " << i;
      EXPECT_EQ(box.Result(), c.answers[i]) << c.type << " " << i;
    }
    DrawnMessageBox esc("Text", "Caption", c.type, kEditor, kScreen, measure);
    esc.KeyPress(M::Key::Escape);
    EXPECT_EQ(esc.Result(), c.escape) << c.type;
    // Where escape has no answer (0) the box must also stay open.
    EXPECT_EQ(esc.Done(), c.escape != 0) << c.type;
    DrawnMessageBox closed("Text", "Caption", c.type, kEditor, kScreen, measure);
    closed.CloseRequest();
    // A close request gives the same answer as escape.
    EXPECT_EQ(closed.Result(), c.escape) << c.type;
  }
  // A type word naming no buttons shows nothing and answers 0, as the Windows call fails.
  for (int32_t bad : {7, 0xF, 0x4B})
  {
    FixedText measure;
    // An unknown type is already done at construction, with no buttons to draw or click.
    DrawnMessageBox box("Text", "Caption", bad, kEditor, kScreen, measure);
    EXPECT_TRUE(box.Done()) << bad;
    EXPECT_EQ(box.Result(), 0) << bad;
    EXPECT_TRUE(box.GetButtons().empty());
  }
}

TEST(DrawnMessageBoxKeys, DefaultButtonFocusMnemonicsAndThePointer)
{
  FixedText measure;
  // The default-button bits pick the focused button; one past the buttons means the first.
  const struct
  {
    int32_t type;
    int32_t focus;
  } defaults[] = {{3, 0}, {0x103, 1}, {0x203, 2}, {0x303, 0}, {0x104, 1}, {0x204, 0}};
  for (const auto& d : defaults)
  {
    DrawnMessageBox box("Q", "C", d.type, kEditor, kScreen, measure);
    EXPECT_EQ(box.Focus(), d.focus) << std::hex << d.type;
  }
  // This box starts focused on the second button: Right moves to the third, Tab wraps to the
  // first, BackTab wraps back to the third, and Left steps to the second again.
  DrawnMessageBox box("Q", "C", M::kYesNoCancel | 0x100, kEditor, kScreen, measure);
  box.KeyPress(M::Key::Right);
  EXPECT_EQ(box.Focus(), 2);
  box.KeyPress(M::Key::Tab);
  EXPECT_EQ(box.Focus(), 0);
  box.KeyPress(M::Key::BackTab);
  EXPECT_EQ(box.Focus(), 2);
  box.KeyPress(M::Key::Left);
  EXPECT_EQ(box.Focus(), 1);
  // No button label starts with q, so the letter is refused and nothing is answered.
  EXPECT_FALSE(box.Letter('q'));
  EXPECT_TRUE(box.KeyPress(M::Key::Enter));
  EXPECT_EQ(box.Result(), M::kAnswerNo);
  EXPECT_FALSE(box.KeyPress(M::Key::Enter)); // answered once only

  DrawnMessageBox letter("Q", "C", M::kYesNo, kEditor, kScreen, measure);
  // An upper-case letter picks the button whose label starts with it.
  EXPECT_TRUE(letter.Letter('Y'));
  EXPECT_EQ(letter.Result(), M::kAnswerYes);
  DrawnMessageBox okOnly("Q", "C", M::kOkCancel, kEditor, kScreen, measure);
  EXPECT_FALSE(okOnly.Letter('o')); // OK and Cancel have no letters

  // A press that leaves its button before the release answers nothing.
  DrawnMessageBox dragged("Q", "C", M::kOkCancel, kEditor, kScreen, measure);
  // Five pixels inside the OK button's corner, offset by the frame to screen coordinates.
  const IRectangle& ok = dragged.GetButtons()[0].rect;
  const int32_t x = dragged.Frame().left + ok.left + 5, y = dragged.Frame().top + ok.top + 5;
  EXPECT_TRUE(dragged.PointerPress(x, y));
  EXPECT_EQ(dragged.Pressed(), 0);
  // Forty pixels up is off the button; the move is still reported as handled.
  EXPECT_TRUE(dragged.PointerMove(x, y - 40));
  dragged.PointerRelease(x, y - 40);
  EXPECT_FALSE(dragged.Done());
  // After the release no button stays pressed.
  EXPECT_EQ(dragged.Pressed(), -1);
  EXPECT_FALSE(dragged.PointerPress(dragged.Frame().left + 2, dragged.Frame().top + 2)); // not on a button
}

TEST(DrawnMessageBoxLayout, WrapsTextAndCentresOnTheEditorOnScreen)
{
  FixedText measure;
  ITextStyle style;
  // 7 pixels a character: 70 pixels hold ten.
  const struct
  {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", {"short"}},
      {"one two three four", {"one two", "three four"}},
      {"first\nsecond\r\n\nafter an empty one", {"first", "second", "", "after an", "empty one"}},
      {"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"tab\there", {"tab here"}},
      {"", {""}},
  };
  // At 7 pixels a character and 70 pixels of width, a line holds ten characters: "one two three"
  // (13) breaks after "two", and "three four" fits exactly at 10.
  for (const auto& c : cases)
    EXPECT_EQ(DrawnMessageBox::Wrap(c.text, 70, style, measure), c.lines) << c.text;

  DrawnMessageBox box("A line of text", "Caption", M::kYesNoCancel, kEditor, kScreen, measure);
  const int32_t w = 3 * M::kButtonWidth + 2 * M::kButtonGap + 2 * M::kMargin;
  // A short text leaves the width to the three buttons, their two gaps and the margins.
  EXPECT_EQ(box.Frame().W(), w);
  // Centred across the editor: its middle is at (100 + 680) / 2.
  EXPECT_EQ(box.Frame().left, (100 + 680 - w) / 2);
  // Centred on the editor, which reaches below the screen: still on the screen.
  EXPECT_EQ(box.Frame().top, (100 + 850 - box.Frame().H()) / 2);
  // Centring on this editor would put the box far past the screen's lower right corner, so it is
  // pushed back until its right and bottom edges meet the screen's.
  DrawnMessageBox low("x", "C", M::kOk, IRectangle(800, 700, 1400, 1400), kScreen, measure);
  EXPECT_EQ(low.Frame().right, 1000);
  EXPECT_EQ(low.Frame().bottom, 800);
  EXPECT_EQ(box.Caption(), "Caption");

  // A long text wraps at the widest line the box allows.
  const std::string words(200, 'w');
  // Two hundred characters with no space must be broken inside the word.
  DrawnMessageBox wide(words.c_str(), "C", M::kOk, kEditor, kScreen, measure);
  ASSERT_GT(wide.Lines().size(), 1u);
  EXPECT_LE(int32_t(wide.Lines()[0].size()) * FixedText::kAdvance, M::kMaxTextWidth);
  // The frame is as wide as the first wrapped line plus both margins.
  EXPECT_EQ(wide.Frame().W(), int32_t(wide.Lines()[0].size()) * FixedText::kAdvance + 2 * M::kMargin);
}

TEST(DrawnMessageBoxLook, TextButtonsAndFocus)
{
  FixedText measure;
  const PopupLook look;
  // The 0x100 bit puts the focus on Cancel, the second button.
  DrawnMessageBox box("Hello", "C", M::kOkCancel | 0x100, kEditor, kScreen, measure, look);
  PIX_MemBitmap bitmap(box.Frame().W(), box.Frame().H());
  // The bitmap is the frame's size, so pixel and text positions below are frame-relative.
  box.Render(&bitmap);
  EXPECT_EQ(PixelAt(&bitmap, 0, 0), look.frame.ToPixel());
  EXPECT_EQ(PixelAt(&bitmap, 5, 5), look.background.ToPixel());
  ASSERT_NE(measure.Find("Hello"), nullptr);
  EXPECT_EQ(measure.Find("Hello")->rect.left, M::kMargin);
  ASSERT_NE(measure.Find("Cancel"), nullptr);
  EXPECT_EQ(measure.Find("Cancel")->align, ITextStyle::kAlignCenter);
  const IRectangle& ok = box.GetButtons()[0].rect;
  const IRectangle& cancel = box.GetButtons()[1].rect;
  // One pixel in from a button's corner is its border, drawn in the separator colour.
  EXPECT_EQ(PixelAt(&bitmap, ok.left + 1, ok.top + 1), look.separator.ToPixel());
  // Only the focused button has the inner ring.
  EXPECT_EQ(PixelAt(&bitmap, cancel.left + 2, cancel.top + 2), look.highlightText.ToPixel());
  // The unfocused OK button has the border colour at the same two-pixel inset.
  EXPECT_EQ(PixelAt(&bitmap, ok.left + 2, ok.top + 2), look.separator.ToPixel());
}

TEST(DrawnTooltipContent, NoTipWithoutVisibleText)
{
  FixedText measure;
  for (const char* empty : {(const char*)nullptr, "", "   ", "\n\t"})
  {
    // Null, empty and blank texts all leave the tip unshown.
    DrawnTooltip tip(empty, 100, 100, kScreen, measure);
    EXPECT_FALSE(tip.Shown()) << (empty ? empty : "null");
    PIX_MemBitmap bitmap(10, 10);
    tip.Render(&bitmap);
    // The same measurer is reused across all four texts, so it must still have drawn nothing after
    // each.
    EXPECT_TRUE(measure.drawn.empty());
  }
}

TEST(DrawnTooltipContent, SizedToTheTextBelowThePointerAndKeptOnTheScreen)
{
  FixedText measure;
  // "Drive" is 35 pixels wide and 13 high, plus a border and padding of 4 a side.
  const int32_t w = 35 + 8, h = 13 + 8;
  const struct
  {
    int32_t x, y;
    IRectangle frame;
  } cases[] = {
      {100, 100, {100, 120, 100 + w, 120 + h}},           // below the pointer
      {990, 100, {1000 - w, 120, 1000, 120 + h}},         // moved in from the right edge
      {100, 790, {100, 790 - h - 1, 100 + w, 790 - 1}},  // no room below: above the pointer
      {-20, -30, {0, 0, w, h}},                           // a pointer off the screen's corner
  };
  for (const auto& c : cases)
  {
    // Below the pointer the frame starts 20 pixels down; at y = 790 that would end at 831, past
    // the screen's 800, so the tip goes above, ending one pixel over the pointer.
    DrawnTooltip tip("Drive", c.x, c.y, kScreen, measure);
    ASSERT_TRUE(tip.Shown());
    EXPECT_EQ(tip.Frame(), c.frame) << c.x << "," << c.y;
  }
  DrawnTooltip lines("two\nlines", 10, 10, kScreen, measure);
  // A line break is shown as a space on one line.
  EXPECT_EQ(lines.Text(), "two lines");

  // Wider than the screen: cut with "..." to fit.
  const IRectangle narrow(0, 0, 100, 100);
  // The narrow screen leaves 100 - 8 = 92 pixels for text; the 26 letters need 182.
  DrawnTooltip longTip("abcdefghijklmnopqrstuvwxyz", 10, 10, narrow, measure);
  ASSERT_TRUE(longTip.Shown());
  EXPECT_EQ(longTip.Text(), "abcdefghij..."); // 13 characters: 91 of the 92 pixels inside
  EXPECT_LE(longTip.Frame().W(), 100);

  const PopupLook look;
  DrawnTooltip tip("Drive", 100, 100, kScreen, measure, look);
  PIX_MemBitmap bitmap(tip.Frame().W(), tip.Frame().H());
  tip.Render(&bitmap);
  EXPECT_EQ(PixelAt(&bitmap, 0, 0), look.frame.ToPixel());
  EXPECT_EQ(PixelAt(&bitmap, 2, 2), look.tooltipBackground.ToPixel());
  ASSERT_NE(measure.Find("Drive"), nullptr);
  // The text rectangle is inset 4 pixels on the left, right and top, and is one line of 13 pixels
  // high.
  EXPECT_EQ(measure.Find("Drive")->rect, IRectangle(4, 4, w - 4, 4 + 13));
}
} // namespace
