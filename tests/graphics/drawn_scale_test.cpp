// The drawn popups at the editor's scale, drawing through a graphics object's own text (the
// headless one, FreeType's glyphs): each lays out in layout pixels, its bitmap has the
// device size of its layout, its text comes at the scaled font, and positions on the
// screen (the pointer's, its frame's) are device pixels that land on the layout's items.
#include "GraphicsTestSupport.h"

#include "graphics/drawn/DrawnDialogs.h"
#include "graphics/drawn/DrawnMenu.h"
#include "graphics/drawn/DrawnTextEntry.h"
#include "graphics/HostMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace gfxtest;

namespace
{
const IRectangle kScreen(0, 0, 2400, 1600);
constexpr int32_t kPercents[] = {100, 150, 200};

// The module's fonts the popups' text made go at the end of each test, as at an unload.
class DrawnPopupsAtAScale : public ::testing::Test
{
protected:
  void TearDown() override { IGraphics::EmptyFontCache(); }
};

// A graphics object drawing at a scale, and its text as the popups take it.
struct Scaled
{
  explicit Scaled(int32_t percent)
  {
    graphics.SetDrawScale(percent);
    scale = graphics.GetScale();
  }
  TestGraphics graphics{nullptr, 580, 750};
  GraphicsPopupText text{graphics};
  DrawScale scale;
};

// The height of a glyph drawn at 100 %, at most this far from the scaled one's share.
void ExpectScaledHeight(int32_t height, int32_t heightAtOne, const DrawScale& scale, const char* what)
{
  ASSERT_GT(heightAtOne, 4) << what << ": the text shows at 100 %";
  EXPECT_NEAR(double(height), double(heightAtOne) * scale.Factor(), 2.0 + scale.Factor())
      << what << " at " << scale.percent;
}

// Four plain entries and one submenu: "alpha", "beta" (checked), "gamma", "delta", "more".
struct Tree
{
  IMenu top, more;
  Tree()
  {
    top.AddEntry(new IMenuEntry("alpha"));
    top.AddEntry(new IMenuEntry("beta", IMenuEntry::kChecked));
    top.AddEntry(new IMenuEntry("gamma"));
    top.AddEntry(new IMenuEntry("delta"));
    top.AddEntry(new IMenuEntry("more", 0, &more));
    more.AddEntry(new IMenuEntry("one"));
  }
};

TEST_F(DrawnPopupsAtAScale, MenusHaveTheDeviceSizeTheScaledTextAndPickByDevicePositions)
{
  const PopupLook look;
  int32_t glyphAtOne = 0, heightAtOne = 0;
  for (int32_t percent : kPercents)
  {
    SCOPED_TRACE(percent);
    Scaled s(percent);
    Tree tree;
    // The anchor is on the screen, in device pixels.
    const IRectangle anchor(300, 200, 400, 230);
    DrawnMenu menu(&tree.top, anchor, kScreen, s.text, look);
    ASSERT_EQ(menu.NLevels(), 1);
    // A copy: opening the submenu adds a level.
    const DrawnMenu::Level level = menu.GetLevel(0);
    EXPECT_EQ(level.frame.left, anchor.left);
    EXPECT_EQ(level.frame.top, anchor.bottom);
    EXPECT_EQ(level.frame.W(), s.scale.Length(level.width));
    EXPECT_EQ(level.frame.H(), s.scale.Length(level.height));
    // Laid out as at 100 %, but for the text's measure rounded up to a layout pixel.
    if (percent == 100)
      heightAtOne = level.height;
    EXPECT_NEAR(level.height, heightAtOne, 5);

    // The whole of item 3, every device pixel of it, picks item 3: its first and last rows
    // and its middle.
    const IRectangle& third = level.items[2].rect;
    const int32_t x = level.frame.left + s.scale.ToDevice((third.left + third.right) / 2);
    for (int32_t y : {s.scale.ToDevice(third.top), s.scale.ToDevice((third.top + third.bottom) / 2),
                      s.scale.ToDevice(third.bottom) - 1})
    {
      Tree t;
      DrawnMenu picked(&t.top, anchor, kScreen, s.text, look);
      picked.PointerMove(x, level.frame.top + y);
      picked.PointerPress(x, level.frame.top + y);
      picked.PointerRelease(x, level.frame.top + y);
      ASSERT_TRUE(picked.Done()) << "device row " << y;
      EXPECT_EQ(picked.Result(), &t.top);
      EXPECT_EQ(t.top.chosenIndex, 2) << "device row " << y;
    }

    // The submenu opens beside its opener, lined up with it on the device.
    const IRectangle& opener = level.items[4].rect;
    const int32_t oy = level.frame.top + s.scale.ToDevice((opener.top + opener.bottom) / 2);
    menu.PointerMove(x, oy);
    ASSERT_EQ(menu.NLevels(), 2);
    const DrawnMenu::Level& sub = menu.GetLevel(1);
    EXPECT_EQ(sub.frame.left, level.frame.right - s.scale.Length(3));
    EXPECT_EQ(sub.frame.top + s.scale.ToDevice(sub.items[0].rect.top),
              level.frame.top + s.scale.ToDevice(opener.top));
    EXPECT_EQ(menu.LevelAt(sub.frame.right - 1, sub.frame.bottom - 1), 1) << "the submenu's last device pixel";

    PIX_MemBitmap bitmap(level.frame.W(), level.frame.H());
    menu.Render(0, &bitmap);
    // The frame is a line of the scale's width, the panel inside it.
    const int32_t line = s.scale.LineWidth();
    EXPECT_EQ(PixelAt(&bitmap, line - 1, line - 1), look.frame.ToPixel());
    EXPECT_EQ(PixelAt(&bitmap, level.frame.W() - line, level.frame.H() - line), look.frame.ToPixel());
    EXPECT_EQ(PixelAt(&bitmap, line + 1, line + 1), look.background.ToPixel());
    // "gamma"'s glyphs: as high as the scale makes them, within its item's device rows.
    const IRectangle label = s.scale.ToDevice(IRectangle(third.left + 22, third.top, third.right - 18, third.bottom));
    const Box ink = InkIn(&bitmap, label, look.background.ToPixel());
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.top, label.top);
    EXPECT_LE(ink.bottom, label.bottom);
    if (percent == 100)
      glyphAtOne = ink.bottom - ink.top;
    ExpectScaledHeight(ink.bottom - ink.top, glyphAtOne, s.scale, "the label");
    // The check mark of "beta" is drawn at the scale too.
    const IRectangle& beta = level.items[1].rect;
    const Box tick = InkIn(&bitmap, s.scale.ToDevice(IRectangle(beta.left, beta.top, beta.left + 20, beta.bottom)),
                           look.background.ToPixel());
    ASSERT_FALSE(tick.Empty());
    EXPECT_NEAR(tick.right - tick.left, s.scale.Length(10), 2);
  }
}

TEST_F(DrawnPopupsAtAScale, MessageBoxesCentreTheirDeviceSizeAndAnswerDevicePresses)
{
  const PopupLook look;
  const IRectangle owner(100, 100, 100 + 1160, 100 + 1500);
  int32_t glyphAtOne = 0;
  for (int32_t percent : kPercents)
  {
    SCOPED_TRACE(percent);
    Scaled s(percent);
    DrawnMessageBox box("Save the curve?", "Quarnix", DrawnMessageBox::kYesNoCancel, owner, kScreen, s.text, look);
    const IRectangle frame = box.Frame();
    const std::vector<DrawnMessageBox::Button>& buttons = box.GetButtons();
    ASSERT_EQ(buttons.size(), 3u);
    // As wide as its buttons and margins, in device pixels, centred over the editor.
    using M = DrawnMessageBox;
    const int32_t w = 3 * M::kButtonWidth + 2 * M::kButtonGap + 2 * M::kMargin;
    EXPECT_EQ(frame.W(), s.scale.Length(w));
    EXPECT_EQ(frame.left, (owner.left + owner.right - frame.W()) / 2);
    EXPECT_EQ(frame.top, (owner.top + owner.bottom - frame.H()) / 2);
    EXPECT_EQ(frame.H(), s.scale.Length(buttons[0].rect.bottom + DrawnMessageBox::kMargin));

    PIX_MemBitmap bitmap(frame.W(), frame.H());
    box.Render(&bitmap);
    const Box ink = InkIn(&bitmap, s.scale.ToDevice(IRectangle(DrawnMessageBox::kMargin, DrawnMessageBox::kMargin,
                                                                w - DrawnMessageBox::kMargin, buttons[0].rect.top)),
                          look.background.ToPixel());
    ASSERT_FALSE(ink.Empty());
    if (percent == 100)
      glyphAtOne = ink.bottom - ink.top;
    ExpectScaledHeight(ink.bottom - ink.top, glyphAtOne, s.scale, "the message");
    // The pressed button's last device pixel still is the button.
    const IRectangle& no = buttons[1].rect;
    const int32_t x = frame.left + s.scale.ToDevice(no.right) - 1, y = frame.top + s.scale.ToDevice(no.bottom) - 1;
    EXPECT_TRUE(box.PointerPress(x, y));
    box.PointerRelease(x, y);
    EXPECT_EQ(box.Result(), DrawnMessageBox::kAnswerNo);
  }
}

TEST_F(DrawnPopupsAtAScale, TheEntrysSelectionCaretAndTextMeetOnTheDevice)
{
  const ITextStyle style;
  const PIX_Pixel ink = style.entryForeground.ToPixel(), paper = style.entryBackground.ToPixel();
  int32_t glyphAtOne = 0;
  for (int32_t percent : kPercents)
  {
    SCOPED_TRACE(percent);
    Scaled s(percent);
    const IRectangle box = DrawnTextEntry::BoxOver(IRectangle(100, 200, 260, 218));
    DrawnTextEntry entry("1234", box, style, 20, s.text);
    PIX_MemBitmap bitmap(s.scale.Length(box.W()), s.scale.Length(box.H()));
    // Opened with the text selected: the selection covers the text's device columns.
    entry.Render(&bitmap);
    const int32_t start = s.scale.ToDevice(entry.XOf(0)), end = s.scale.ToDevice(entry.XOf(4));
    const int32_t middle = bitmap.GetHeight() / 2;
    EXPECT_EQ(PixelAt(&bitmap, start, middle), ink);
    EXPECT_EQ(PixelAt(&bitmap, end - 1, middle), ink);
    EXPECT_EQ(PixelAt(&bitmap, end + 1, middle), paper);
    EXPECT_EQ(PixelAt(&bitmap, start - 1, middle), paper);

    // The caret after the text, and the text's glyphs just left of it.
    entry.KeyPress(DrawnTextEntry::Key::End, false);
    entry.Render(&bitmap);
    const int32_t caret = s.scale.LineDevice(entry.XOf(4));
    for (int32_t k = 0; k < s.scale.LineWidth(); ++k)
      EXPECT_EQ(PixelAt(&bitmap, caret + k, middle), ink) << "the caret's column " << k;
    const Box text = InkIn(&bitmap, IRectangle(0, 0, caret, bitmap.GetHeight()), paper);
    ASSERT_FALSE(text.Empty());
    EXPECT_LE(text.right, caret);
    EXPECT_GE(text.right, caret - 2 * s.scale.Length(1) - 1) << "the caret ends the text";
    EXPECT_GE(text.left, s.scale.ToDevice(entry.XOf(0)) - 1) << "the text starts where the entry puts it";
    EXPECT_LE(text.left, s.scale.ToDevice(entry.XOf(0) + 2));
    if (percent == 100)
      glyphAtOne = text.bottom - text.top;
    ExpectScaledHeight(text.bottom - text.top, glyphAtOne, s.scale, "the digits");
    // The caret spans the line's device rows, no more.
    const Box caretInk = InkIn(&bitmap, IRectangle(caret, 0, caret + 1, bitmap.GetHeight()), paper);
    EXPECT_LE(caretInk.top, text.top);
    EXPECT_GE(caretInk.bottom, text.bottom);
  }
}

TEST_F(DrawnPopupsAtAScale, TheTipHasTheDeviceSizeBelowTheScaledPointer)
{
  const PopupLook look;
  int32_t widthAtOne = 0;
  for (int32_t percent : kPercents)
  {
    SCOPED_TRACE(percent);
    Scaled s(percent);
    DrawnTooltip tip("Drive", 500, 400, kScreen, s.text, look);
    ASSERT_TRUE(tip.Shown());
    EXPECT_EQ(tip.Frame().left, 500);
    EXPECT_EQ(tip.Frame().top, 400 + s.scale.Length(DrawnTooltip::kPointerHeight));
    if (percent == 100)
      widthAtOne = tip.Frame().W();
    EXPECT_NEAR(tip.Frame().W(), widthAtOne * s.scale.Factor(), 4.0 * s.scale.Factor());
    PIX_MemBitmap bitmap(tip.Frame().W(), tip.Frame().H());
    tip.Render(&bitmap);
    const int32_t line = s.scale.LineWidth();
    EXPECT_EQ(PixelAt(&bitmap, line - 1, line - 1), look.frame.ToPixel());
    EXPECT_EQ(PixelAt(&bitmap, line, line), look.tooltipBackground.ToPixel());
    const Box text = InkIn(&bitmap, IRectangle(line, line, tip.Frame().W() - line, tip.Frame().H() - line),
                           look.tooltipBackground.ToPixel());
    ASSERT_FALSE(text.Empty());
    EXPECT_LE(text.right, tip.Frame().W() - line) << "the text fits the tip";
  }
}
} // namespace
