// The editor at 150 and 200 %: layout pixels to device pixels and back, the raster shapes
// in layout pixels, and the graphics object's images, rectangles and text at a scale.
#include "GraphicsTestSupport.h"

#include "graphics/DrawScale.h"
#include "graphics/pix/PIX_Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace gfxtest;

namespace
{


TEST(DrawScaleMapping, NearestDrawnScale)
{
  const struct
  {
    double factor;
    int32_t percent;
  } cases[] = {
      {1.0, 100},  {0.5, 100}, {-2.0, 100}, {1.24, 100}, {1.25, 150}, {1.5, 150},
      {1.74, 150}, {1.75, 200}, {2.0, 200}, {2.6, 200},  {3.0, 200},  {40.0, 200},
      {std::numeric_limits<double>::quiet_NaN(), 100}, {std::numeric_limits<double>::infinity(), 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DrawScale::NearestToFactor(c.factor), c.percent) << c.factor;
  EXPECT_EQ(DrawScale(151).percent, 150);
}

// Every device pixel belongs to exactly one layout pixel, the layout pixels tile the
// device without gaps, and a device rectangle's covering layout rectangle is the smallest
// that covers it.
TEST(DrawScaleMapping, LayoutAndDevicePixelsTileEachOther)
{
  for (int32_t percent : {100, 150, 200})
  {
    const DrawScale s(percent);
    EXPECT_EQ(s.Length(580), (580 * percent) / 100);
    EXPECT_EQ(s.Length(750), (750 * percent) / 100);
    for (int32_t p = -20; p < 40; ++p)
    {
      const int32_t span = s.ToDevice(p + 1) - s.ToDevice(p);
      EXPECT_GE(span, 1) << percent << " " << p;
      EXPECT_LE(span, (percent + 99) / 100) << percent << " " << p;
    }
    for (int32_t d = -30; d < 60; ++d)
    {
      const int32_t p = s.ToLayout(d);
      EXPECT_LE(s.ToDevice(p), d) << percent << " " << d;
      EXPECT_LT(d, s.ToDevice(p + 1)) << percent << " " << d;
    }
    const IRectangle device(3, 5, 17, 9);
    const IRectangle cover = s.CoveringLayout(device);
    const IRectangle back = s.ToDevice(cover);
    EXPECT_LE(back.left, device.left);
    EXPECT_LE(back.top, device.top);
    EXPECT_GE(back.right, device.right);
    EXPECT_GE(back.bottom, device.bottom);
    EXPECT_GT(s.ToDevice(cover.left + 1), device.left);
    EXPECT_LT(s.ToDevice(cover.right - 1), device.right);
  }
}

// At 100 % each shape is the raster layer's own; at 200 % an outline is two device pixels
// thick over the device pixels of the layout outline, and a fill covers exactly the device
// pixels of the layout rectangle.
TEST(DrawScaleShapes, OutlinesAndFillsCoverTheDevicePixelsOfTheirLayoutPixels)
{
  const PIX_Pixel ink = 0xFF2040FFu;
  {
    PIX_MemBitmap mine(30, 30), theirs(30, 30);
    Clear(&mine);
    Clear(&theirs);
    ScaledDrawRect(&mine, DrawScale(100), 3, 4, 20, 11, ink, 0.5f, PIX_BLEND_USE_SOURCE_ALPHA);
    PIX_DrawRect(&theirs, 3, 4, 17, 7, ink, 0.5f, PIX_BLEND_USE_SOURCE_ALPHA);
    const int32_t xs[3] = {2, 20, 9}, ys[3] = {1, 7, 25};
    ScaledFillTriangle(&mine, DrawScale(100), xs, ys, ink, 1.0f, PIX_BLEND_COPY);
    PIX_FillTriangle(&theirs, xs, ys, ink, 1.0f, PIX_BLEND_COPY);
    ScaledLine(&mine, DrawScale(100), 0, 29, 29, 13, ink, 0.7f, PIX_BLEND_COPY, true);
    PIX_Line(&theirs, 0, 29, 29, 13, ink, 0.7f, PIX_BLEND_COPY, true);
    ScaledRoundRect(&mine, DrawScale(100), IRectangle(1, 1, 28, 28), 3.0f, ink, 1.0f, PIX_BLEND_COPY);
    PIX_RoundRect(&theirs, 1.0f, 1.0f, 27.0f, 27.0f, 3.0f, ink, 1.0f, PIX_BLEND_COPY);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x)
        ASSERT_EQ(PixelAt(&mine, x, y), PixelAt(&theirs, x, y)) << x << "," << y;
  }
  const DrawScale two(200);
  PIX_MemBitmap b(40, 40);
  Clear(&b);
  ScaledDrawRect(&b, two, 2, 3, 10, 8, ink, 1.0f, PIX_BLEND_COPY);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
    {
      const int32_t lx = x / 2, ly = y / 2;
      const bool onOutline = lx >= 2 && lx <= 10 && ly >= 3 && ly <= 8 && (lx == 2 || lx == 10 || ly == 3 || ly == 8);
      ASSERT_EQ(PixelAt(&b, x, y), onOutline ? ink : 0u) << x << "," << y;
    }
  Clear(&b);
  ScaledFillRect(&b, DrawScale(150), IRectangle(1, 1, 5, 3), ink, 1.0f, PIX_BLEND_COPY);
  const IRectangle d = DrawScale(150).ToDevice(IRectangle(1, 1, 5, 3));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(PixelAt(&b, x, y), d.Contains(x, y) ? ink : 0u) << x << "," << y;
}

class ScaledGraphics : public ::testing::Test
{
protected:
  // The module's caches go as an unload empties them, fonts first.
  void TearDown() override
  {
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
};

TEST_F(ScaledGraphics, TheBackBufferTakesTheDeviceSizeAndEveryControlRepaints)
{
  TestPlug plug;
  TestGraphics g(&plug, 58, 75);
  g.CreateDrawBitmaps();
  auto* control = new DrawFn(IRectangle(0, 0, 10, 10), [](IGraphics*) {});
  g.AttachControl(control);
  g.RenderAll();
  ASSERT_FALSE(control->IsDirty());
  g.SetDrawScale(210);
  EXPECT_EQ(g.GetScale().percent, 200);
  EXPECT_EQ(g.Width(), 58);
  EXPECT_EQ(g.DeviceWidth(), 116);
  EXPECT_EQ(g.GetDrawBitmap()->GetWidth(), 116);
  EXPECT_EQ(g.GetDrawBitmap()->GetHeight(), 150);
  EXPECT_TRUE(control->IsDirty());
  g.SetDrawScale(150);
  EXPECT_EQ(g.GetDrawBitmap()->GetWidth(), 87);
  EXPECT_EQ(g.GetDrawBitmap()->GetHeight(), 113);
}

// A strip of two 4 x 4 frames, drawn at 200 %: from the module's 200 % image when it has
// one of the right size, else from the 100 % pixels repeated; never from the next frame,
// and clipped to the device pixels of the layout area being painted.
TEST_F(ScaledGraphics, StripsDrawFromTheImageOfTheScale)
{
  std::vector<uint32_t> small(32), large(8 * 16);
  for (uint32_t i = 0; i < small.size(); ++i)
    small[i] = 0xFF000000u | (i + 1);
  for (uint32_t i = 0; i < large.size(); ++i)
    large[i] = 0xFF100000u | (i + 1);
  const IDrawBlend copy(IDrawBlend::kBlendClobber);
  const IRectangle dest(10, 10, 14, 14);

  enum class Source { kScaled, kRepeated };
  const struct
  {
    const char* name;
    std::vector<unsigned char> scaledPng; // empty: the module has none
    Source expected;
  } cases[] = {
      {"drawn", EncodePng(8, 16, large), Source::kScaled},
      {"missing", {}, Source::kRepeated},
      {"wrong size", EncodePng(8, 14, std::vector<uint32_t>(8 * 14, 0xFFFFFFFFu)), Source::kRepeated},
  };
  for (const auto& c : cases)
  {
    IGraphics::EmptyBitmapCache();
    TestPlug plug;
    TestGraphics g(&plug, 30, 30);
    g.images[9100] = EncodePng(4, 8, small);
    if (!c.scaledPng.empty())
      g.images[IGraphics::ScaledResourceId(9100, 200)] = c.scaledPng;
    g.SetDrawScale(200);
    g.CreateDrawBitmaps();
    const IBitmapStrip strip = g.LoadBitmapStrip(9100, "frames.png", 2);
    for (const IRectangle& update : {IRectangle(0, 0, 30, 30), IRectangle(11, 12, 13, 30)})
    {
      PIX_IBitmap* back = g.GetDrawBitmap();
      Clear(back);
      g.DeleteAllControls();
      g.AttachControl(new DrawFn(IRectangle(0, 0, 30, 30), [&](IGraphics* gr) {
        EXPECT_TRUE(gr->DrawBitmap(strip, dest, 0, strip.FrameOffset(2), &copy));
      }));
      g.Draw(update);
      for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x)
        {
          const int32_t lx = x / 2, ly = y / 2;
          const bool inside = lx >= std::max(dest.left, update.left) && lx < std::min(dest.right, update.right) &&
                              ly >= std::max(dest.top, update.top) && ly < std::min(dest.bottom, update.bottom);
          uint32_t expected = 0;
          if (inside && c.expected == Source::kScaled)
            expected = large[size_t((y - 20 + 8) * 8 + (x - 20))];
          else if (inside)
            expected = small[size_t((ly - 10 + 4) * 4 + (lx - 10))];
          ASSERT_EQ(PixelAt(back, x, y), expected) << c.name << " " << x << "," << y;
        }
    }
  }
}

// Text at 200 % is drawn with a font of twice the size, not the 100 % glyphs enlarged, and
// measures about as large in layout pixels as at 100 %.
TEST_F(ScaledGraphics, TextIsDrawnAtTheScaledSizeAndMeasuredInLayoutPixels)
{
  TestPlug plug;
  ITextStyle style("Arial", 14, IArgbColor(255, 0, 0, 0), ITextStyle::kAlignLeft, ITextStyle::kQualityAntialiased);
  int32_t inkHeight[2] = {0, 0};
  IRectangle measured[2];
  int i = 0;
  for (int32_t percent : {100, 200})
  {
    TestGraphics g(&plug, 120, 40);
    g.SetDrawScale(percent);
    g.CreateDrawBitmaps();
    Clear(g.GetDrawBitmap(), 0xFFFFFFFFu);
    measured[i] = IRectangle(5, 5, 5, 5);
    ASSERT_TRUE(g.MeasureText(&style, "Quarnix Hg", &measured[i]));
    IRectangle r(5, 5, 115, 35);
    ASSERT_TRUE(g.DrawText(&style, "Quarnix Hg", &r, false));
    const Box ink = InkBox(g.GetDrawBitmap(), 0xFFFFFFFFu);
    ASSERT_FALSE(ink.Empty()) << percent;
    inkHeight[i] = ink.bottom - ink.top;
    ++i;
  }
  EXPECT_NEAR(measured[1].W(), measured[0].W(), 3);
  EXPECT_NEAR(measured[1].H(), measured[0].H(), 2);
  const double ratio = double(inkHeight[1]) / double(inkHeight[0]);
  EXPECT_GT(ratio, 1.75);
  EXPECT_LT(ratio, 2.25);
}
} // namespace
