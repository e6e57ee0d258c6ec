#include "GraphicsTestSupport.h"

#include "graphics/IControls.h"
#include "graphics/PIX_CachedFont.h"
#include "graphics/pix/PIX_Draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText
#endif

using namespace gfxtest;

namespace
{
class TextTest : public ::testing::Test
{
protected:
  void SetUp() override { g.CreateDrawBitmaps(); }
  void TearDown() override { IGraphics::EmptyFontCache(); }

  TestPlug plug;
  TestGraphics g{&plug, 400, 120};
};

ITextStyle Style(const char* face, int32_t size, int32_t align = ITextStyle::kAlignLeft,
                 IArgbColor colour = IArgbColor(255, 0, 0, 0))
{
  return ITextStyle(face, size, colour, align, ITextStyle::kQualityNonAntialiased);
}

TEST(TextDecoding, Utf8SequencesAndStrayBytes)
{
  struct Case
  {
    const char* bytes;
    size_t length;
    uint32_t code;
    int32_t used;
  } cases[] = {
      {"A", 1, 'A', 1},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"\xE2\x82\xAC", 3, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 4, ' ', 4},    // beyond 16 bits: a space
      {"\xC3"
       "A",
       2, 0xC3, 1},                        // lead without continuation stands for itself
      {"\xE2\x82", 2, 0xE2, 1},            // cut short by the end of the text
      {"\xF0\x9F\x98", 3, 0xF0, 1},
      {"\x80", 1, 0x80, 1},
      {"\xC1\x80", 2, 0xC1, 1},            // overlong lead is no lead
  };
  for (const Case& c : cases)
  {
    // The text sits at the very end of its own buffer so that a read past the end shows.
    std::string copy(c.bytes, c.length);
    auto* bytes = reinterpret_cast<const unsigned char*>(copy.data());
    uint32_t code = 0;
    EXPECT_EQ(PIX_DecodeUtf8(bytes, bytes + c.length, code), c.used) << c.bytes;
    EXPECT_EQ(code, c.code) << c.bytes;
  }
}

TEST(TextPlacement, MeasuredTextFollowsTheAlignment)
{
  struct Case
  {
    IRectangle rect;
    int32_t align, w, h;
    IRectangle want;
  } cases[] = {
      {{100, 10, 300, 40}, ITextStyle::kAlignLeft, 50, 14, {100, 10, 150, 24}},
      {{100, 10, 300, 40}, ITextStyle::kAlignCenter, 50, 14, {175, 10, 225, 24}},
      {{100, 10, 300, 40}, ITextStyle::kAlignRight, 50, 14, {250, 10, 300, 24}},
      {{0, 0, 11, 5}, ITextStyle::kAlignCenter, 5, 3, {3, 0, 8, 3}},      // 5.5 -> 5, 5/2 -> 2
      {{-11, 0, 0, 0}, ITextStyle::kAlignCenter, 3, 1, {-6, 0, -3, 1}},  // -5.5 truncates to -5
      {{10, 20, 30, 40}, ITextStyle::kAlignLeft, 0, 0, {10, 20, 10, 20}},
  };
  for (const Case& c : cases)
  {
    const IRectangle r = IGraphics::PlaceMeasuredText(c.rect, c.align, c.w, c.h);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

TEST_F(TextTest, CacheHoldsOneFontPerFaceSizeStyleAndOrientation)
{
  ITextStyle base = Style("Arial", 12);
  PIX_CachedFont* font = g.GetCachedFont(&base);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(base.cachedFont, font);

  // Quality, colour and alignment are not part of the key; the face is compared as text.
  ITextStyle same = Style("Arial", 12, ITextStyle::kAlignRight, IArgbColor(128, 255, 0, 0));
  same.quality = ITextStyle::kQualityAntialiased;
  EXPECT_EQ(g.GetCachedFont(&same), font);

  ITextStyle bigger = Style("Arial", 13);
  ITextStyle bold = Style("Arial", 12);
  bold.style = ITextStyle::kBold;
  ITextStyle italic = Style("Arial", 12);
  italic.style = ITextStyle::kItalic;
  ITextStyle turned = Style("Arial", 12);
  turned.orientation = 90;
  ITextStyle other = Style("Courier New", 12);
  ITextStyle* distinct[] = {&bigger, &bold, &italic, &turned, &other};
  std::vector<PIX_CachedFont*> fonts{font};
  for (ITextStyle* s : distinct)
  {
    PIX_CachedFont* f = g.GetCachedFont(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), f), 0);
    fonts.push_back(f);
  }
  EXPECT_EQ(IGraphics::FontCacheEntries(), 6);

  // A second editor of the module shares the fonts.
  TestGraphics second(&plug);
  ITextStyle again = Style("Arial", 13);
  EXPECT_EQ(second.GetCachedFont(&again), fonts[1]);
  EXPECT_EQ(IGraphics::FontCacheEntries(), 6);

  IGraphics::EmptyFontCache();
  EXPECT_EQ(IGraphics::FontCacheEntries(), 0);
  EXPECT_EQ(PIX_CachedFont::LiveFonts(), 0);
  EXPECT_EQ(PIX_GetGlyphBitmap(), nullptr);
}

TEST_F(TextTest, StyleKeepsItsFontAndFullWidthFacesAreRead)
{
  ITextStyle style = Style("Arial", 12);
  IRectangle r(0, 0, 100, 20);
  ASSERT_TRUE(g.DrawText(&style, "x", &r, false));
  PIX_CachedFont* first = style.cachedFont;
  ASSERT_NE(first, nullptr);
  style.size = 30; // too late: the style's font stays
  ASSERT_TRUE(g.DrawText(&style, "x", &r, false));
  EXPECT_EQ(style.cachedFont, first);
  EXPECT_EQ(IGraphics::FontCacheEntries(), 1);

  // A face filling the whole array without a terminator is read only within it.
  ITextStyle wide = Style("Arial", 12);
  std::memset(wide.face, 'F', sizeof wide.face);
  ITextStyle wideAgain = wide;
  EXPECT_EQ(g.GetCachedFont(&wide), g.GetCachedFont(&wideAgain));
}

TEST_F(TextTest, EmptyTextDrawsNothingAndSucceeds)
{
  ITextStyle style = Style("Arial", 12);
  IRectangle r(1, 2, 3, 4);
  EXPECT_TRUE(g.DrawText(&style, "", &r, false));
  EXPECT_TRUE(g.DrawText(&style, nullptr, &r, true));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
  EXPECT_EQ(style.cachedFont, nullptr);
  EXPECT_EQ(IGraphics::FontCacheEntries(), 0);
}

// ---- The text and glyph paths: the system's and its glyphs under Windows (and Wine
// without a display), FreeType's glyphs elsewhere

std::vector<PIX_Pixel> Rgb(PIX_IBitmap* b)
{
  std::vector<PIX_Pixel> out;
  for (int32_t y = 0; y < b->GetHeight(); ++y)
    for (int32_t x = 0; x < b->GetWidth(); ++x)
      out.push_back(PixelAt(b, x, y) & 0xFFFFFF);
  return out;
}

constexpr PIX_Pixel kWhite = 0xFFFFFFFF;

class DrawnText : public TextTest
{
protected:
  void SetUp() override
  {
    TextTest::SetUp();
    Clear();
  }
  void Clear() { PIX_FillRect(g.GetDrawBitmap(), 0, 0, g.Width(), g.Height(), kWhite, 1.0f, PIX_BLEND_COPY); }
  PIX_IBitmap* Back() { return g.GetDrawBitmap(); }
};

TEST_F(DrawnText, TextLandsInsideItsRectangleByAlignment)
{
  const IRectangle rect(100, 20, 300, 60);
  int32_t widths[3] = {};
  for (int32_t align : {ITextStyle::kAlignLeft, ITextStyle::kAlignCenter, ITextStyle::kAlignRight})
  {
    Clear();
    ITextStyle style = Style("Arial", 16, align);
    IRectangle r = rect;
    ASSERT_TRUE(g.DrawText(&style, "Quarnix", &r, false));
    const Box ink = InkBox(Back(), kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LE(ink.bottom, rect.top + 24); // from the top, one line
    widths[align] = ink.right - ink.left;
    if (align == ITextStyle::kAlignLeft)
      EXPECT_LE(ink.left, rect.left + 3);
    else if (align == ITextStyle::kAlignRight)
      EXPECT_GE(ink.right, rect.right - 3);
    else
      EXPECT_NEAR((ink.left + ink.right) / 2.0, (rect.left + rect.right) / 2.0, 3.0);
  }
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(widths[0], widths[2]);
}

TEST_F(DrawnText, MeasuringDrawsNothingAndBoundsTheDrawnText)
{
  for (int32_t align : {ITextStyle::kAlignLeft, ITextStyle::kAlignCenter, ITextStyle::kAlignRight})
  {
    Clear();
    ITextStyle style = Style("Arial", 16, align);
    IRectangle measured(100, 20, 300, 60);
    ASSERT_TRUE(g.MeasureText(&style, "Measure me", &measured));
    EXPECT_TRUE(InkBox(Back(), kWhite).Empty());
    EXPECT_EQ(measured.top, 20);
    EXPECT_GT(measured.W(), 20);
    EXPECT_GE(measured.H(), 10);

    IRectangle r(100, 20, 300, 60);
    ASSERT_TRUE(g.DrawText(&style, "Measure me", &r, false));
    const Box ink = InkBox(Back(), kWhite);
    EXPECT_GE(ink.left, measured.left - 1);
    EXPECT_LE(ink.right, measured.right + 1);
    EXPECT_LE(ink.bottom, measured.bottom + 1);
  }
}

TEST_F(DrawnText, TranslucentTextBlendsAtItsAlpha)
{
  // Black on white at alpha 255 inks fully; at 128 a fully covered pixel lands half way.
  ITextStyle opaque = Style("Arial", 20);
  ITextStyle half = Style("Arial", 20, ITextStyle::kAlignLeft, IArgbColor(128, 0, 0, 0));
  int darkest[2] = {};
  ITextStyle* styles[] = {&opaque, &half};
  for (int i = 0; i < 2; ++i)
  {
    Clear();
    IRectangle r(10, 10, 300, 60);
    ASSERT_TRUE(g.DrawText(styles[i], "HHH", &r, false));
    darkest[i] = 255;
    for (PIX_Pixel p : Rgb(Back()))
      darkest[i] = std::min(darkest[i], int(p & 0xFF));
  }
  EXPECT_EQ(darkest[0], 0);
  // Weight trunc(128 / 255 x 256) = 128 gives w = 128 x 255 / 256 = 127: 255 x 129 / 256.
  EXPECT_EQ(darkest[1], 128);
}

TEST_F(DrawnText, ExtremeAnglesStillMakeFonts)
{
  for (int32_t angle : {INT32_MAX, INT32_MIN, 3600})
  {
    ITextStyle turned = Style("Arial", 14);
    turned.orientation = angle;
    EXPECT_NE(g.GetCachedFont(&turned), nullptr) << angle;
  }
  EXPECT_EQ(IGraphics::FontCacheEntries(), 3);
}

#if defined(_WIN32)
bool WineKeyExists()
{
  HKEY key = nullptr;
  const bool found = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine", 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (key)
    RegCloseKey(key);
  return found;
}

TEST_F(DrawnText, PathChoiceFollowsTheWineKeyAlphaAndHeight)
{
  ITextStyle small = Style("Arial", 14);
  ITextStyle huge = Style("Arial", 300);
  PIX_CachedFont* s = g.GetCachedFont(&small);
  PIX_CachedFont* h = g.GetCachedFont(&huge);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_GT(h->GetLineHeight(), 255);
  EXPECT_EQ(s->UsesSystemPath(PIX_TEXT_NOCLIP), !WineKeyExists());
  EXPECT_FALSE(s->UsesSystemPath(PIX_TEXT_NOCLIP | PIX_TEXT_USE_ALPHA));
  EXPECT_TRUE(h->UsesSystemPath(PIX_TEXT_NOCLIP | PIX_TEXT_USE_ALPHA));

  // The tall font draws through the system and still inside its rectangle.
  TestGraphics tall(&plug, 500, 400);
  tall.CreateDrawBitmaps();
  PIX_FillRect(tall.GetDrawBitmap(), 0, 0, 500, 400, kWhite, 1.0f, PIX_BLEND_COPY);
  IRectangle r(50, 20, 450, 380);
  ASSERT_TRUE(tall.DrawText(&huge, "I", &r, false));
  const Box ink = InkBox(tall.GetDrawBitmap(), kWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 50);
  EXPECT_LE(ink.right, 450);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 380);
  IRectangle m(50, 20, 450, 380);
  ASSERT_TRUE(tall.MeasureText(&huge, "I", &m));
  EXPECT_GE(m.H(), 250);
}
#endif

// Draws through the font directly, into a bitmap of the back buffer's size.
class GlyphPath : public DrawnText
{
protected:
  void SetUp() override
  {
    DrawnText::SetUp();
    ITextStyle style = Style("Arial", 16);
    font = g.GetCachedFont(&style);
    ASSERT_NE(font, nullptr);
    font->SetTextColor(0xFF000000);
  }
  // Black text into a white bitmap through the glyphs (the translucency bit forces them).
  std::vector<PIX_Pixel> Draw(const char* text, int32_t x, int32_t y, int32_t format = 0, bool clear = true)
  {
    if (clear)
      Clear();
    PIX_TextRect r{x, y, 400, 120};
    font->DrawText(Back(), text, -1, &r, format | PIX_TEXT_USE_ALPHA);
    return Rgb(Back());
  }
  PIX_CachedFont* font = nullptr;
};

TEST_F(GlyphPath, LinesBreakAtLineFeedsOneLineHeightApart)
{
  const auto twoLines = Draw("A\r\nB", 20, 10);
  Draw("A", 20, 10);
  const auto separate = Draw("B", 20, 10 + font->GetLineHeight(), 0, false);
  EXPECT_EQ(twoLines, separate);
  // Single-line text turns the line feed into a space.
  EXPECT_EQ(Draw("A\nB", 20, 10, PIX_TEXT_SINGLELINE), Draw("A B", 20, 10));
}

TEST_F(GlyphPath, FourByteCharactersDrawAsSpaces)
{
  EXPECT_EQ(Draw("A\xF0\x9F\x98\x80"
                 "B",
                 20, 10),
            Draw("A B", 20, 10));
  EXPECT_NE(Draw("AxB", 20, 10), Draw("A B", 20, 10));
}

TEST_F(GlyphPath, ClipsToTheRectangleUnlessToldNotTo)
{
  Clear();
  PIX_TextRect r{50, 20, 70, 30}; // narrower and lower than the text
  font->DrawText(Back(), "Wide clipped text", -1, &r, PIX_TEXT_USE_ALPHA);
  Box ink = InkBox(Back(), kWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 50);
  EXPECT_LE(ink.right, 70);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 30);

  Clear();
  font->DrawText(Back(), "Wide clipped text", -1, &r, PIX_TEXT_USE_ALPHA | PIX_TEXT_NOCLIP);
  ink = InkBox(Back(), kWhite);
  EXPECT_GT(ink.right, 90);

  // A rectangle wholly outside the bitmap draws nothing.
  Clear();
  PIX_TextRect outside{500, 0, 600, 30};
  EXPECT_EQ(font->DrawText(Back(), "Text", -1, &outside, PIX_TEXT_USE_ALPHA), 0);
  EXPECT_TRUE(InkBox(Back(), kWhite).Empty());
}

TEST_F(GlyphPath, VerticalAlignmentPlacesTheMeasuredBlock)
{
  PIX_TextRect size;
  font->DrawText(nullptr, "Hg", -1, &size, PIX_TEXT_MEASURE | PIX_TEXT_USE_ALPHA);
  const int32_t h = size.bottom;
  ASSERT_GT(h, 0);
  struct Case
  {
    int32_t format;
    int32_t top; // where the block starts in the rectangle (20, 10, 200, 110)
  } cases[] = {{0, 10}, {PIX_TEXT_VCENTER, 10 + (100 - h) / 2}, {PIX_TEXT_BOTTOM, 110 - h}};
  Draw("Hg", 20, 10);
  const Box reference = InkBox(Back(), kWhite);
  for (const Case& c : cases)
  {
    Clear();
    PIX_TextRect r{20, 10, 200, 110};
    font->DrawText(Back(), "Hg", -1, &r, c.format | PIX_TEXT_USE_ALPHA);
    const Box ink = InkBox(Back(), kWhite);
    EXPECT_EQ(ink.top - reference.top, c.top - 10) << c.format;
    EXPECT_EQ(ink.left, reference.left) << c.format;
  }
}

TEST_F(GlyphPath, FullCoverageLandsOnTheTextColourAndOpaqueBoxesFillFirst)
{
  // Non-antialiased glyphs cover a pixel fully or not at all: at full weight every pixel
  // is either the background or exactly the text colour, made opaque.
  const PIX_Pixel background = 0x00336699, colour = 0x80C86400;
  PIX_FillRect(Back(), 0, 0, 400, 120, background, 1.0f, PIX_BLEND_COPY);
  font->SetTextColor(colour);
  PIX_TextRect r{20, 10, 400, 120};
  font->DrawText(Back(), "Wave", -1, &r, 0);
  int inked = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 400; ++x)
    {
      const PIX_Pixel p = PixelAt(Back(), x, y);
      if (p != background)
      {
        EXPECT_EQ(p, 0xFFC86400) << x << "," << y;
        ++inked;
      }
    }
  EXPECT_GT(inked, 20);

  // An opaque background fills each glyph's box, also a space's, before the glyph.
  font->SetBkMode(2);
  font->SetBkColor(0xFF00FF00);
  Clear();
  PIX_TextRect space{20, 10, 400, 120};
  font->DrawText(Back(), " ", -1, &space, 0);
  font->SetBkMode(1);
  const Box box = InkBox(Back(), kWhite);
  ASSERT_FALSE(box.Empty());
  EXPECT_EQ(PixelAt(Back(), box.left, box.top) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(box.top, 10);
  EXPECT_LE(box.bottom - box.top, font->GetLineHeight());
}

TEST_F(GlyphPath, GlyphsAreRenderedOnceAndFoundByCode)
{
  const uint32_t codes[] = {0x20AC, 0xE9, 0x3A9, 'A', 0xE9};
  for (uint32_t code : codes)
  {
    const PIX_CachedGlyph* glyph = font->GetGlyph(code);
    ASSERT_NE(glyph, nullptr) << code;
    EXPECT_EQ(uint32_t(glyph->code), code);
    EXPECT_GT(glyph->advance, 0);
  }
  // Later insertions keep every earlier glyph findable, at its first rendering, and
  // drawing the same text again gives the same pixels.
  const int32_t euroPosition = font->GetGlyph(0x20AC)->position;
  for (uint32_t code = 0x400; code < 0x420; ++code)
    font->GetGlyph(code);
  EXPECT_EQ(font->GetGlyph(0x20AC)->position, euroPosition);
  const auto first = Draw("\xC3\xA9t\xC3\xA9", 20, 10);
  EXPECT_EQ(Draw("\xC3\xA9t\xC3\xA9", 20, 10), first);
}

TEST_F(GlyphPath, WithoutADeviceContextTextIsStillDrawn)
{
  PIX_MemBitmap plain(120, 40);
  PIX_FillRect(&plain, 0, 0, 120, 40, kWhite, 1.0f, PIX_BLEND_COPY);
  PIX_TextRect r{0, 0, 120, 40};
  font->DrawText(&plain, "Text", -1, &r, 0);
  EXPECT_FALSE(InkBox(&plain, kWhite).Empty());
}
} // namespace

namespace
{
TEST_F(TextTest, CaptionShowsTheParameterTextAndItsLabel)
{
  plug.GetParam(1)->InitDouble("Gain", 0.25, 0.0, 1.0, 0.01, "dB");
  plug.GetParam(2)->InitDouble("Mode", 1.0, 0.0, 2.0, 1.0, "steps");
  plug.GetParam(2)->SetDisplayText(1, "Soft");
  struct Case
  {
    int32_t param;
    bool showLabel;
    const char* want;
  } cases[] = {
      {1, true, "0.25 dB"},
      {1, false, "0.25"},
      {2, true, "Soft "}, // a value with a text of its own takes no unit
      {2, false, "Soft"},
      {99, true, ""},     // no such parameter: nothing to show
  };
  for (const Case& c : cases)
  {
    ICaptionControl caption(&plug, IRectangle(10, 10, 110, 30), c.param, Style("Arial", 12), c.showLabel);
    // A caption shows the value the editor gave it.
    if (const ParamRecord* p = plug.GetParam(c.param))
      caption.TakeValueFromPlugIn(p->GetNormalized());
    EXPECT_TRUE(caption.Draw(&g));
    EXPECT_STREQ(caption.GetText(), c.want);
  }
  // The text follows the value the editor passes on from the parameter.
  ICaptionControl caption(&plug, IRectangle(10, 10, 110, 30), 2, Style("Arial", 12), false);
  plug.GetParam(2)->Set(2.0);
  caption.TakeValueFromPlugIn(plug.GetParam(2)->GetNormalized());
  caption.Draw(&g);
  EXPECT_STREQ(caption.GetText(), "2");
}

TEST_F(TextTest, CaptionPressesChangeNothing)
{
  plug.GetParam(1)->InitDouble("Gain", 0.25, 0.0, 1.0, 0.01, "dB");
  ICaptionControl caption(&plug, IRectangle(10, 10, 110, 30), 1, Style("Arial", 12), true);
  caption.TakeValueFromPlugIn(0.25);
  caption.SetClean();
  IMouseModifiers left, right;
  left.left = true;
  right.right = true;
  caption.OnMouseDown(20, 20, &left);
  caption.OnMouseDown(20, 20, &right);
  caption.OnMouseDblClick(20, 20, &left);
  EXPECT_DOUBLE_EQ(caption.GetValue(), 0.25);
  EXPECT_TRUE(plug.sent.empty());
  EXPECT_TRUE(plug.begun.empty());
}

TEST_F(TextTest, TextControlDrawsItsTextInItsStyle)
{
  ITextControl empty(&plug, IRectangle(0, 0, 50, 20), Style("Arial", 12), "");
  EXPECT_TRUE(empty.Draw(&g));
  EXPECT_EQ(IGraphics::FontCacheEntries(), 0); // nothing drawn, no font made

  ITextControl label(&plug, IRectangle(100, 20, 300, 60), Style("Arial", 16, ITextStyle::kAlignCenter), "In-Vol");
  EXPECT_STREQ(label.GetText(), "In-Vol");
  PIX_FillRect(g.GetDrawBitmap(), 0, 0, g.Width(), g.Height(), 0xFFFFFFFF, 1.0f, PIX_BLEND_COPY);
  EXPECT_TRUE(label.Draw(&g));
  EXPECT_NE(label.TextStyle().cachedFont, nullptr);
  Box ink = InkBox(g.GetDrawBitmap(), 0xFFFFFFFF);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 300);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 200.0, 3.0);
}
} // namespace
