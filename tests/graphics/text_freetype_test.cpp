// Text without a system text layer: the face fontconfig finds for a family, sized by cell
// height and rendered bi-level by FreeType into the glyph cache, measured and drawn as the
// Windows text layer measures and draws Arial. The editor's font is Arial at 13 and 14
// pixels; Debian's fonts-liberation2 gives it Liberation Sans, which has Arial's metrics.
#include "GraphicsTestSupport.h"

#include "graphics/PIX_CachedFont.h"
#include "graphics/PIX_FreeTypeFont.h"
#include "graphics/pix/PIX_Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace gfxtest;

namespace
{
constexpr PIX_Pixel kWhite = 0xFFFFFFFF;

ITextStyle Arial(int32_t size, int32_t align = ITextStyle::kAlignLeft)
{
  return ITextStyle("Arial", size, IArgbColor(255, 0, 0, 0), align, ITextStyle::kQualityNonAntialiased);
}

class FreeTypeText : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g.CreateDrawBitmaps();
    Clear();
  }
  void TearDown() override { IGraphics::EmptyFontCache(); }
  void Clear() { PIX_FillRect(g.GetDrawBitmap(), 0, 0, g.Width(), g.Height(), kWhite, 1.0f, PIX_BLEND_COPY); }
  // The back buffer's rows from the top, '#' for ink and '.' for background, over the
  // given width.
  std::vector<std::string> Rows(int32_t top, int32_t height, int32_t width)
  {
    std::vector<std::string> rows;
    for (int32_t y = top; y < top + height; ++y)
    {
      std::string row;
      for (int32_t x = 0; x < width; ++x)
        row += (g.Pixel(x, y) & 0xFFFFFF) == (kWhite & 0xFFFFFF) ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }

  TestPlug plug;
  TestGraphics g{&plug, 320, 60};
};

// The cell of each size: the em scaled so that Liberation Sans' Windows ascent and descent
// (1854 and 434 of 2048 units) fill the requested height, in whole pixels per em, one
// fewer where rounding up would make the em's cell taller than asked: the cells the
// Windows text layer gives Arial at these heights (Wine's, with Liberation Sans). Both
// editor sizes are 12 pixels per em.
TEST(FreeTypeFace, ArialIsLiberationSansSizedByItsCellHeight)
{
  struct Case
  {
    int32_t height, ppem, ascent, cell;
  } cases[] = {{13, 12, 11, 14}, {14, 12, 11, 14}, {17, 15, 14, 17}, {18, 16, 14, 17},
               {24, 21, 19, 23}, {33, 29, 26, 32}, {40, 36, 33, 41}, {1, 1, 1, 1}};
  for (const Case& c : cases)
  {
    std::unique_ptr<PIX_FreeTypeFont> font(PIX_FreeTypeFont::Open("Arial", c.height, PIX_FreeTypeFont::kNormal));
    ASSERT_NE(font, nullptr) << c.height;
    EXPECT_EQ(font->Family(), "Liberation Sans");
    EXPECT_EQ(font->Ppem(), c.ppem) << c.height;
    EXPECT_EQ(font->Ascent(), c.ascent) << c.height;
    EXPECT_EQ(font->Height(), c.cell) << c.height;
  }
}

// fontconfig's match stands in for a family that is not installed, and says so; an
// installed family is used as it is, whatever its letter case.
TEST(FreeTypeFace, MissingFamiliesFallBackToTheMatchWithAMessage)
{
  struct Case
  {
    const char* family;
    bool substitute;
    const char* using_; // the family in use, or null for any
  } cases[] = {
      {"Liberation Sans", false, "Liberation Sans"},
      {"liberation SANS", false, "Liberation Sans"},
      {"Liberation Mono", false, "Liberation Mono"},
      {"Arial", true, "Liberation Sans"},
      {"Qx No Such Face", true, nullptr},
      {"", true, nullptr},
  };
  for (const Case& c : cases)
  {
    ::testing::internal::CaptureStderr();
    std::unique_ptr<PIX_FreeTypeFont> font(PIX_FreeTypeFont::Open(c.family, 13, PIX_FreeTypeFont::kNormal));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(font, nullptr) << c.family;
    EXPECT_EQ(font->IsSubstitute(), c.substitute) << c.family;
    EXPECT_FALSE(font->Family().empty()) << c.family;
    if (c.using_)
    {
      EXPECT_EQ(font->Family(), c.using_) << c.family;
    }
    if (c.substitute)
    {
      std::string said = "\"";
      said += c.family;
      said += "\" is not installed";
      EXPECT_NE(log.find(said), std::string::npos) << log;
      EXPECT_NE(log.find(font->Family()), std::string::npos) << log;
    }
    else
      EXPECT_EQ(log, "") << c.family;
  }
}

TEST(FreeTypeFace, HeightsOutsideTheCacheMakeNoFace)
{
  for (int32_t height : {0, -13, 1024, INT32_MAX, INT32_MIN})
    EXPECT_EQ(PIX_FreeTypeFont::Open("Arial", height, PIX_FreeTypeFont::kNormal), nullptr) << height;
  EXPECT_EQ(PIX_FreeTypeFont::Open(nullptr, 13, PIX_FreeTypeFont::kNormal), nullptr);
}

// On a machine without fonts no face is made, which is said once per font, and text draws
// and measures nothing. Run in a process of its own, whose fontconfig reads a
// configuration that names no font folder.
TEST(FreeTypeFaceDeathTest, WithoutFontsTextIsEmptyAndSaysWhy)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config = ::testing::TempDir() + "qx-no-fonts.conf";
  {
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  }
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        std::unique_ptr<PIX_FreeTypeFont> face(PIX_FreeTypeFont::Open("Arial", 13, PIX_FreeTypeFont::kNormal));
        TestPlug plug;
        TestGraphics g(&plug, 100, 40);
        g.CreateDrawBitmaps();
        ITextStyle style = Arial(13);
        IRectangle r(10, 10, 90, 30);
        const bool drew = g.DrawText(&style, "Quarnix", &r, false);
        const bool measured = g.MeasureText(&style, "Quarnix", &r);
        IGraphics::EmptyFontCache();
        std::exit(!face && drew && measured && r.W() == 0 && InkBox(g.GetDrawBitmap(), 0).Empty() ? 3 : 1);
      },
      ::testing::ExitedWithCode(3), "no font found for \"Arial\": text is not drawn");
  std::remove(config.c_str());
}

// Advance widths of Liberation Sans (Arial's): in font units, and in whole pixels at the
// editor's sizes (13 and 14 pixels, both 12 pixels per em) and at 17 pixels (15 per em) as
// the Windows text layer measures them (Wine's, with Liberation Sans): the width scaled
// to a 64th of a pixel and rounded, then rounded to the pixel, whatever the hinting does
// to the glyph ('m' at 17 pixels is 12.495 pixels wide, and advances by 13).
struct Advance
{
  char c;
  int units, editor, at17;
};
const Advance kAdvances[] = {
    {' ', 569, 3, 4},   {'a', 1139, 7, 8},  {'e', 1139, 7, 8}, {'i', 455, 3, 3},  {'l', 455, 3, 3},
    {'m', 1706, 10, 13}, {'n', 1139, 7, 8},  {'o', 1139, 7, 8}, {'r', 682, 4, 5},  {'s', 1024, 6, 8},
    {'u', 1139, 7, 8},  {'x', 1024, 6, 8},  {'A', 1366, 8, 10}, {'H', 1479, 9, 11}, {'Q', 1593, 9, 12},
    {'W', 1933, 11, 14}, {'0', 1139, 7, 8},  {'1', 1139, 7, 8}, {'-', 682, 4, 5},  {'.', 569, 3, 4},
    {':', 569, 3, 4},   {'%', 1821, 11, 13}, {'T', 1251, 7, 9}, {'z', 1024, 6, 8},
};

int AdvanceAt(const Advance& a, int32_t size) { return size == 17 ? a.at17 : a.editor; }

TEST_F(FreeTypeText, GlyphsAdvanceByTheWindowsWidths)
{
  for (const int32_t size : {13, 14, 17})
  {
    ITextStyle style = Arial(size);
    PIX_CachedFont* font = g.GetCachedFont(&style);
    ASSERT_NE(font, nullptr);
    const double ppem = size == 17 ? 15.0 : 12.0;
    for (const Advance& a : kAdvances)
    {
      const int want = AdvanceAt(a, size);
      EXPECT_NEAR(want, a.units * ppem / 2048.0, 0.51) << a.c; // the table is the face's
      const PIX_CachedGlyph* glyph = font->GetGlyph(uint32_t(a.c));
      ASSERT_NE(glyph, nullptr) << a.c;
      EXPECT_EQ(glyph->advance, want) << size << " '" << a.c << "'";
    }
  }
}

// Measured text is as wide as its advances (no glyph of these reaches past its advance)
// and one cell high, placed by the alignment; drawn text stays inside what was measured.
TEST_F(FreeTypeText, MeasuresKnownStringsByTheirAdvances)
{
  const char* const texts[] = {"-0.000 %", "0.0 Hz", "Waveform", "Amount", "Sample Rate: 44100", "Quarnix"};
  for (const int32_t size : {13, 14})
    for (const char* text : texts)
    {
      int32_t want = 0;
      bool known = true;
      for (const char* p = text; *p; ++p)
      {
        const Advance* found = nullptr;
        for (const Advance& a : kAdvances)
          if (a.c == *p)
            found = &a;
        if (!found)
        {
          // Characters outside the table: the cache's own glyph.
          ITextStyle style = Arial(size);
          const PIX_CachedGlyph* glyph = g.GetCachedFont(&style)->GetGlyph(uint32_t(*p));
          known = known && glyph != nullptr;
          want += glyph ? glyph->advance : 0;
        }
        else
          want += AdvanceAt(*found, size);
      }
      ASSERT_TRUE(known) << text;
      for (const int32_t align : {ITextStyle::kAlignLeft, ITextStyle::kAlignCenter, ITextStyle::kAlignRight})
      {
        ITextStyle style = Arial(size, align);
        IRectangle r(20, 10, 300, 50);
        ASSERT_TRUE(g.MeasureText(&style, text, &r));
        EXPECT_EQ(r.W(), want) << size << " " << text;
        EXPECT_EQ(r.H(), 14) << size << " " << text;
        EXPECT_EQ(r.top, 10);

        // Centred text is placed by halving the free width when drawn and by halving the
        // text's when measured, which part by a pixel for odd widths.
        const int32_t slack = align == ITextStyle::kAlignCenter ? 1 : 0;
        Clear();
        IRectangle drawn(20, 10, 300, 50);
        ASSERT_TRUE(g.DrawText(&style, text, &drawn, false));
        const Box ink = InkBox(g.GetDrawBitmap(), kWhite);
        ASSERT_FALSE(ink.Empty()) << text;
        EXPECT_GE(ink.left, r.left - slack) << size << " " << text;
        EXPECT_LE(ink.right, r.right + slack) << size << " " << text;
        EXPECT_GE(ink.top, r.top) << size << " " << text;
        EXPECT_LE(ink.bottom, r.bottom) << size << " " << text;
      }
    }
}

// The glyphs as drawn at both editor sizes (the same 12 pixels per em): bi-level (only the
// background and the text colour), the baseline at the ascent (11) below the cell's top,
// each glyph where its bearing puts it and the next one an advance further.
TEST_F(FreeTypeText, DrawsBiLevelGlyphsOnTheBaseline)
{
  const std::vector<std::string> cell = {
      "....................", //
      "....................", //
      ".#.....#............", //
      ".#.....#............", //
      ".#.....#..#####.....", //
      ".#.....#..#..##.....", //
      ".#######..#...#.....", //
      ".#.....#..#...#.....", //
      ".#.....#..#...#.....", //
      ".#.....#..#..##.....", //
      ".#.....#..###.#.....", // the baseline is below this row
      "..............#.....", //
      "..........####......", //
      "....................", //
  };
  for (const int32_t size : {13, 14})
  {
    Clear();
    ITextStyle style = Arial(size);
    IRectangle r(0, 5, 300, 50);
    ASSERT_TRUE(g.DrawText(&style, "Hg", &r, false));
    EXPECT_EQ(Rows(5, int32_t(cell.size()), 20), cell) << size;
    EXPECT_TRUE(Rows(0, 5, 300) == Rows(45, 5, 300)) << "nothing above the cell";
    for (int32_t y = 0; y < g.Height(); ++y)
      for (int32_t x = 0; x < g.Width(); ++x)
        ASSERT_TRUE(g.Rgb(x, y) == 0xFFFFFF || g.Rgb(x, y) == 0) << x << "," << y;
  }
}

TEST_F(FreeTypeText, StylesPickTheirFacesAndBadSizesDrawNothing)
{
  // Bold and italic faces of the family draw differently from the regular one.
  ITextStyle regular = Arial(14), bold = Arial(14), italic = Arial(14);
  bold.style = ITextStyle::kBold;
  italic.style = ITextStyle::kItalic;
  std::vector<std::vector<std::string>> drawn;
  for (ITextStyle* s : {&regular, &bold, &italic})
  {
    Clear();
    IRectangle r(0, 0, 300, 40);
    ASSERT_TRUE(g.DrawText(s, "Quarnix", &r, false));
    drawn.push_back(Rows(0, 20, 80));
  }
  EXPECT_NE(drawn[0], drawn[1]);
  EXPECT_NE(drawn[0], drawn[2]);
  EXPECT_NE(drawn[1], drawn[2]);

  // A size no face is made for still gives a font, which draws and measures nothing.
  for (const int32_t size : {0, -14, 5000})
  {
    Clear();
    ITextStyle style = Arial(size);
    IRectangle r(10, 10, 300, 50);
    EXPECT_TRUE(g.DrawText(&style, "Quarnix", &r, false)) << size;
    EXPECT_TRUE(InkBox(g.GetDrawBitmap(), kWhite).Empty()) << size;
    IRectangle m(10, 10, 300, 50);
    EXPECT_TRUE(g.MeasureText(&style, "Quarnix", &m)) << size;
    EXPECT_EQ(m.W(), 0) << size;
    EXPECT_EQ(m.H(), 0) << size;
  }
}
} // namespace
