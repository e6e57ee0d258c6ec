// The whole editor at 200 %: each tab, rendered natively on the headless graphics object,
// box-filtered down to 100 % looks like the 100 % render, yet it is not the 100 % render
// with its pixels doubled: text, lines, the curves and the images are drawn at the
// device's own resolution.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Render
{
  int32_t w = 0, h = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int32_t x, int32_t y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

Render Take(gfxtest::TestGraphics& gui)
{
  gui.RenderAll();
  PIX_IBitmap* back = gui.GetDrawBitmap();
  Render r{back->GetWidth(), back->GetHeight(), {}};
  for (int32_t y = 0; y < r.h; ++y)
    for (int32_t x = 0; x < r.w; ++x)
      r.rgb.push_back(gfxtest::PixelAt(back, x, y) & 0xFFFFFFu);
  return r;
}

int Channel(uint32_t p, int c) { return int((p >> (8 * c)) & 0xFF); }

// Two pixels differ when a channel differs by more than a quarter of a step of the
// editor's darkest contrasts: antialiased edges drawn at two resolutions never agree
// exactly.
bool Differs(uint32_t a, uint32_t b)
{
  for (int c = 0; c < 3; ++c)
    if (std::abs(Channel(a, c) - Channel(b, c)) > 48)
      return true;
  return false;
}

uint32_t BoxDown(const Render& r, int32_t x, int32_t y)
{
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c)
  {
    const int sum = Channel(r.At(2 * x, 2 * y), c) + Channel(r.At(2 * x + 1, 2 * y), c) +
                    Channel(r.At(2 * x, 2 * y + 1), c) + Channel(r.At(2 * x + 1, 2 * y + 1), c);
    out |= uint32_t((sum + 2) / 4) << (8 * c);
  }
  return out;
}

TEST(PanelScaleRender, TwiceTheScaleLooksTheSameButIsDrawnAtItsOwnResolution)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  struct Tab
  {
    const char* name;
    void (Quarnix::*show)();
  } tabs[] = {{"plug-in", &Quarnix::ShowPlugInTab}, {"scope", &Quarnix::ShowScopeTab}, {"about", &Quarnix::ShowAboutTab}};
  for (const Tab& tab : tabs)
  {
    SCOPED_TRACE(tab.name);
    (plug.*tab.show)();
    editor.gui->SetDrawScale(100);
    editor.Tick();
    const Render one = Take(*editor.gui);
    editor.gui->SetDrawScale(200);
    editor.Tick();
    const Render two = Take(*editor.gui);
    ASSERT_EQ(one.w, 580);
    ASSERT_EQ(one.h, 750);
    ASSERT_EQ(two.w, 1160);
    ASSERT_EQ(two.h, 1500);

    size_t differing = 0, detailed = 0;
    for (int32_t y = 0; y < one.h; ++y)
      for (int32_t x = 0; x < one.w; ++x)
      {
        differing += Differs(BoxDown(two, x, y), one.At(x, y));
        // A block of four device pixels that are not all alike holds detail a doubled
        // 100 % pixel cannot.
        const uint32_t p = two.At(2 * x, 2 * y);
        detailed += p != two.At(2 * x + 1, 2 * y) || p != two.At(2 * x, 2 * y + 1) || p != two.At(2 * x + 1, 2 * y + 1);
      }
    const double pixels = double(one.w) * double(one.h);
    EXPECT_LT(100.0 * double(differing) / pixels, 5.0) << differing << " pixels differ";
    EXPECT_GT(100.0 * double(detailed) / pixels, 1.0) << detailed << " blocks hold detail";
  }
  editor.gui->SetDrawScale(150);
  editor.Tick();
  const Render oneAndHalf = Take(*editor.gui);
  EXPECT_EQ(oneAndHalf.w, 870);
  EXPECT_EQ(oneAndHalf.h, 1125);
}
} // namespace
