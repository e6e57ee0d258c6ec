/*
 * Tests the graphics layer's value records: rectangle hit testing, update-overlap checks and
 * union, colour packing, the default text style, strip frame geometry, blend-mode mapping, and
 * menu entry insertion and numbered labels. Each test builds records directly and checks what they
 * return.
 */
#include "graphics/GraphicsRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(GraphicsRecords, RectangleHitDrawAndUnion)
{
  const IRectangle r(10, 10, 20, 20);
  EXPECT_TRUE(r.Contains(10, 10));
  EXPECT_TRUE(r.Contains(19, 19));
  // Right and bottom edges are exclusive, so (10, 10, 20, 20) holds x and y from 10 through 19.
  EXPECT_FALSE(r.Contains(20, 15));
  EXPECT_FALSE(r.Contains(15, 20));
  EXPECT_FALSE(IRectangle().Contains(0, 0));
  // A zero-size rectangle away from the origin still counts as non-empty.
  EXPECT_FALSE(IRectangle(5, 5, 5, 5).Empty());

  const IRectangle update(0, 0, 100, 100);
  EXPECT_TRUE(update.DrawsControl(IRectangle(100, 0, 150, 50)));   // touches the right edge
  EXPECT_FALSE(update.DrawsControl(IRectangle(-50, 0, 0, 50)));    // touches the left edge
  EXPECT_FALSE(IRectangle(0, 0, 580, 750).DrawsControl(IRectangle())); // empty controls never draw

  IRectangle dirty;
  dirty.Unite(IRectangle());
  EXPECT_TRUE(dirty.Empty());
  dirty.Unite(IRectangle(5, 6, 7, 8));
  EXPECT_EQ(dirty, IRectangle(5, 6, 7, 8));
  // Union takes the outer edges: left 1, top 6, right 7, bottom 20. Empty operands leave it
  // unchanged.
  dirty.Unite(IRectangle(1, 9, 3, 20));
  dirty.Unite(IRectangle());
  EXPECT_EQ(dirty, IRectangle(1, 6, 7, 20));
}

TEST(GraphicsRecords, ColoursStylesStripsAndBlends)
{
  const IArgbColor c(0x80, 0x12, 0x34, 0x56);
  EXPECT_EQ(c.ToPixel(), 0x80123456u);
  // The colour ref drops alpha and reverses the channel order.
  EXPECT_EQ(c.ToColorRef(), 0x563412u);
  const ITextStyle def;
  EXPECT_STREQ(def.face, "Verdana");
  EXPECT_EQ(def.size, 12);
  EXPECT_EQ(def.align, ITextStyle::kAlignCenter);
  EXPECT_EQ(def.color.ToPixel(), 0xFF000000u);

  struct Strip
  {
    int height, frames;
    int frameHeight, offsets[3];
  } strips[] = {{300, 3, 100, {0, 100, 200}}, {100, 3, 33, {0, 33, 67}}};
  for (const Strip& s : strips)
  {
    IBitmapStrip strip;
    strip.width = 40;
    strip.height = s.height;
    strip.frameCount = s.frames;
    // The frame height truncates (100 / 3 = 33), but the third frame starts at 67, not 66.
    EXPECT_EQ(strip.FrameHeight(), s.frameHeight);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(strip.FrameOffset(k), s.offsets[k - 1]) << s.height << " " << k;
  }

  // Mode 9 maps the same as mode 0.
  const std::pair<int, uint32_t> modes[] = {{0, 0x10000}, {1, 0}, {2, 0x10001}, {3, 0x10002}, {9, 0x10000}};
  for (auto [mode, pix] : modes)
  {
    const IDrawBlend b(mode, 0.25f);
    EXPECT_EQ(IDrawBlend::PixMode(&b), pix) << mode;
  }
  // A null blend gives mode 0's result at full opacity.
  EXPECT_EQ(IDrawBlend::PixMode(nullptr), 0x10000u);
  EXPECT_EQ(IDrawBlend::PixAlpha(nullptr), 1.0f);
}

TEST(GraphicsRecords, MenusOwnTheirEntriesAndNumberThem)
{
  IMenu menu;
  for (const char* label : {"a", "b", "c"})
    menu.AddEntry(new IMenuEntry(label));
  menu.AddEntry(new IMenuEntry("first"), 0);
  // Index 0 inserts at the front, and an index past the end appends.
  menu.AddEntry(new IMenuEntry("last"), 7);
  ASSERT_EQ(menu.NEntries(), 5);
  EXPECT_STREQ(menu.GetEntry(0)->text.Get(), "first");
  EXPECT_STREQ(menu.GetEntry(4)->text.Get(), "last");
  EXPECT_EQ(menu.chosenIndex, -1);

  for (int i = 0; i < 6; ++i)
    menu.AddEntry(new IMenuEntry("x"));
  GrowString text;
  // Numbers are 1-based. kPrefix2 pads to two digits, while kPrefix1 still prints "10" for the
  // tenth entry.
  menu.numberPrefix = IMenu::kPrefix2;
  menu.GetItemText(0, text);
  EXPECT_STREQ(text.Get(), "01: first");
  menu.GetItemText(9, text);
  EXPECT_STREQ(text.Get(), "10: x");
  menu.numberPrefix = IMenu::kPrefix1;
  menu.GetItemText(9, text);
  EXPECT_STREQ(text.Get(), "10: x");
  menu.numberPrefix = IMenu::kPrefixNone;
  menu.GetItemText(1, text);
  EXPECT_STREQ(text.Get(), "a");
}
} // namespace
