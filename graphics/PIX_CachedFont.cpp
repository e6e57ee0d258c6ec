/*
 * Draws text either through the system's text drawing on a bitmap's device context or by rendering
 * each character once into an 8-bit coverage mask and blending the masks itself. Glyphs of codes
 * below 128 sit in a fixed table. Other glyphs sit in a heap buffer kept sorted by code and found
 * by binary search. Every mask is appended to one coverage buffer, and each glyph indexes it by a
 * 1-based position. One glyph bitmap serves every font of the module: it is made on first need and
 * deleted when the live-font count falls to zero. DrawText picks the path, aligns text by
 * measuring the same glyphs it then draws, and restores the font's alpha before it returns.
 */
#include "graphics/PIX_CachedFont.h"

#include "graphics/pix/PIX_Combine.h"
#include "graphics/pix/PIX_Draw.h"
#include "graphics/pix/PIX_Surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText
#else
#include "graphics/PIX_FreeTypeFont.h"
#endif

namespace
{
// Shared by every font of the module; text is drawn on the editor thread only.
PIX_SysBitmap* gGlyphBitmap = nullptr;
// Fonts may be made on any thread that first draws a style.
std::atomic<int32_t> gLiveFonts{0};
#if defined(_WIN32)
// -1 until the first text is drawn, then whether the "Software\Wine" key exists.
int gWine = -1;

bool RunsUnderWine()
{
  // The registry is read only on the first call and the answer is kept in gWine. A key that cannot
  // be opened counts as absent.
  if (gWine < 0)
  {
    HKEY key = nullptr;
    gWine = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine", 0, KEY_READ, &key) == ERROR_SUCCESS ? 1 : 0;
    if (key)
      RegCloseKey(key);
  }
  return gWine == 1;
}
#endif

// Continuation bytes have the form 10xxxxxx, which is 0x80 to 0xBF.
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Whether the n bytes after p exist and are all continuation bytes.
bool HasContinuations(const unsigned char* p, const unsigned char* end, int n)
{
  // end - p must exceed n. For example, a two-byte lead at the last byte (end - p == 1, n == 1)
  // fails.
  if (end - p <= n)
    return false;
  for (int i = 1; i <= n; ++i)
    if (!IsContinuation(p[i]))
      return false;
  return true;
}

// Makes the shared glyph bitmap at least size x size; a new or resized one gets white
// text on an opaque black background.
PIX_SysBitmap* GlyphBitmap(int32_t size)
{
  // The first request makes an empty bitmap and registers it with the pixel layer. Later requests
  // only ever enlarge it.
  if (!gGlyphBitmap)
  {
    gGlyphBitmap = new PIX_SysBitmap(0, 0);
    PIX_SetGlyphBitmap(gGlyphBitmap);
  }
  if (gGlyphBitmap->GetWidth() < size || gGlyphBitmap->GetHeight() < size)
  {
    // Each side grows to at least size but never shrinks: a 300x300 bitmap asked for 100 stays
    // 300x300.
    gGlyphBitmap->DoResize(std::max(size, gGlyphBitmap->GetWidth()), std::max(size, gGlyphBitmap->GetHeight()));
#if defined(_WIN32)
    // Colours are set only on a resize. RenderGlyph sets them again before each glyph, because
    // system text may have used this context since.
    if (HDC dc = gGlyphBitmap->GetDC())
    {
      ::SetTextColor(dc, RGB(255, 255, 255));
      ::SetBkColor(dc, RGB(0, 0, 0));
      ::SetBkMode(dc, OPAQUE);
    }
#endif
  }
  return gGlyphBitmap;
}

// Only the alignment bits are kept. A nonzero result makes DrawText measure the text before
// drawing it.
int Align(int32_t format) { return format & (PIX_TEXT_CENTER | PIX_TEXT_RIGHT | PIX_TEXT_VCENTER | PIX_TEXT_BOTTOM); }
} // namespace

int32_t PIX_DecodeUtf8(const unsigned char* text, const unsigned char* end, uint32_t& code)
{
  // Two-byte leads are 0xC2-0xDF, three-byte leads 0xE0-0xEF, four-byte leads 0xF0-0xF4. Leads
  // 0xC0, 0xC1 and 0xF5 and up fall through as single bytes.
  const unsigned char c = text[0];
  if (c >= 0xC2 && c <= 0xDF && HasContinuations(text, end, 1))
  {
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    code = uint32_t(c & 0x1F) << 6 | (text[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && HasContinuations(text, end, 2))
  {
    code = uint32_t(c & 0x0F) << 12 | uint32_t(text[1] & 0x3F) << 6 | (text[2] & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && HasContinuations(text, end, 3))
  {
    // Four-byte characters do not fit the 16-bit codes the glyph tables and wide calls use. They
    // draw as a space but still consume all four bytes.
    code = ' ';
    return 4;
  }
  // Because every other byte stands for itself, the caller always advances by at least one byte.
  code = c;
  return 1;
}

int32_t PIX_CachedFont::LiveFonts() { return gLiveFonts; }

PIX_CachedFont::PIX_CachedFont() { ++gLiveFonts; }

PIX_CachedFont::~PIX_CachedFont()
{
#if defined(_WIN32)
  if ((flags_ & PIX_FONT_OWNS_HANDLE) && font_)
    DeleteObject(font_);
#else
  if (flags_ & PIX_FONT_OWNS_HANDLE)
    delete font_;
#endif
  // The last font to go takes the shared glyph bitmap with it. The bitmap is unregistered before
  // it is deleted.
  if (--gLiveFonts == 0)
  {
    PIX_SetGlyphBitmap(nullptr);
    delete gGlyphBitmap;
    gGlyphBitmap = nullptr;
  }
  extraGlyphs_.FreeStorage();
  coverage_.FreeStorage();
}

void PIX_CachedFont::ClearGlyphs()
{
  // Every fixed glyph drops back to position 0 (not rendered) and both buffers are emptied, since
  // masks made with the previous handle no longer apply.
  std::memset(fixedGlyphs_, 0, sizeof fixedGlyphs_);
  extraGlyphs_.Resize(0, true);
  coverage_.Resize(0, true);
}

void PIX_CachedFont::SetFromHFont(PIX_FontHandle font, int32_t flags)
{
#if defined(_WIN32)
  // An owned previous handle is released, unless the same handle is being set again.
  if ((flags_ & PIX_FONT_OWNS_HANDLE) && font_ && font_ != font)
    DeleteObject(font_);
#else
  if ((flags_ & PIX_FONT_OWNS_HANDLE) && font_ != font)
    delete font_;
#endif
  flags_ = flags;
  font_ = font;
  lineHeight_ = 0;
#if defined(_WIN32)
  if (font_)
  {
    // Measuring needs a device context. The shared glyph bitmap, at least 256x256, lends one.
    PIX_SysBitmap* glyphs = GlyphBitmap(256);
    if (HDC dc = glyphs->GetDC())
    {
      HGDIOBJ old = SelectObject(dc, font_);
      TEXTMETRICA metrics{};
      if (GetTextMetricsA(dc, &metrics))
        lineHeight_ = metrics.tmHeight;
      SelectObject(dc, old);
    }
  }
#else
  if (font_)
    lineHeight_ = font_->Height();
#endif
  ClearGlyphs();
}

bool PIX_CachedFont::UsesSystemPath(int32_t format) const
{
#if defined(_WIN32)
  // Lines taller than 255 pixels always take the system path. RenderGlyph renders nothing at 1024
  // and above.
  if (lineHeight_ > 255)
    return true;
  // Otherwise the font must prefer the system path, the registry check must say no, and alpha
  // blending must be off. No flags other than the two known ones may be set. The text must either
  // have no extra line spacing or be single-line, since the system call cannot add lineSpacing_.
  return font_ && (flags_ & PIX_FONT_PREFER_SYSTEM) && !RunsUnderWine() && !(format & PIX_TEXT_USE_ALPHA) &&
         !(flags_ & ~(PIX_FONT_OWNS_HANDLE | PIX_FONT_PREFER_SYSTEM)) &&
         (lineSpacing_ == 0 || (format & PIX_TEXT_SINGLELINE));
#else
  // No system text layer to hand the text to.
  (void)format;
  return false;
#endif
}

PIX_CachedGlyph* PIX_CachedFont::FindGlyph(uint32_t code)
{
  if (code < 128)
    return &fixedGlyphs_[code];
  auto* first = static_cast<PIX_CachedGlyph*>(extraGlyphs_.Get());
  // The buffer holds whole PIX_CachedGlyph records, so the count is the byte size divided by the
  // record size.
  auto* last = first + extraGlyphs_.Size() / int32_t(sizeof(PIX_CachedGlyph));
  auto* found = std::lower_bound(first, last, int32_t(code),
                                 [](const PIX_CachedGlyph& g, int32_t c) { return g.code < c; });
  return found != last && found->code == int32_t(code) ? found : nullptr;
}

const PIX_CachedGlyph* PIX_CachedFont::GetGlyph(uint32_t code)
{
  PIX_CachedGlyph* glyph = FindGlyph(code);
  // Position 0 means not yet rendered, so the glyph is rendered. Position -1 means already tried
  // with nothing to draw, and it is not retried.
  if (!glyph || glyph->position == 0)
  {
    RenderGlyph(code);
    glyph = FindGlyph(code);
  }
  return glyph && glyph->position > 0 ? glyph : nullptr;
}

void PIX_CachedFont::RenderGlyph(uint32_t code)
{
  // At this height the glyph keeps position 0 and GetGlyph returns null.
  if (lineHeight_ >= 1024)
    return;
  // A new code above 127 gets a placeholder record, and the list is re-sorted so FindGlyph's
  // binary search finds it.
  if (!FindGlyph(code))
  {
    const int32_t count = extraGlyphs_.Size() / int32_t(sizeof(PIX_CachedGlyph));
    auto* list = static_cast<PIX_CachedGlyph*>(extraGlyphs_.Resize((count + 1) * int32_t(sizeof(PIX_CachedGlyph)), false));
    if (!list)
      return;
    list[count] = PIX_CachedGlyph{0, 0, 0, 0, int32_t(code), 0};
    std::sort(list, list + count + 1, [](const PIX_CachedGlyph& a, const PIX_CachedGlyph& b) { return a.code < b.code; });
  }
  // Written over the record when rendering yields nothing, so the code is not rendered again.
  const PIX_CachedGlyph nothing{-1, 0, 0, 0, int32_t(code), 0};
  int32_t w = 0, h = 0, boxW = 0;
  // Padding on each side of the pen leaves room for ink that overhangs. It is 2 pixels below
  // height 16, else height/16 + 2; height 40 gives 4.
  const int32_t pad = lineHeight_ < 16 ? 2 : lineHeight_ / 16 + 2;
  // The bitmap is asked to be about two lines square: height 40 asks for 88x88.
  PIX_SysBitmap* glyphs = GlyphBitmap(std::max(lineHeight_, 1) * 2 + 8);
#if defined(_WIN32)
  HDC dc = glyphs->GetDC();
  if (font_ && dc && glyphs->GetBits())
  {
    HGDIOBJ old = SelectObject(dc, font_);
    // Measuring system text may have borrowed this context with other colours.
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, OPAQUE);
    const wchar_t ch = wchar_t(code);
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, &ch, 1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // The measured size is clamped to the bitmap, so the box never runs past its edge.
    const int32_t size = std::min(glyphs->GetWidth(), glyphs->GetHeight());
    w = std::min<int32_t>(r.right - r.left, size);
    h = std::min<int32_t>(r.bottom - r.top, size);
    boxW = std::min(w + 2 * pad, size);
    if (w >= 1 && h >= 1)
    {
      // Pending drawing is flushed before the bits are touched directly. The second flush leaves
      // the drawn glyph in the bits.
      GdiFlush();
      // Only the glyph's box is cleared to opaque black. White on black then leaves the coverage
      // in the colour channels.
      for (int32_t y = 0; y < h; ++y)
        std::fill_n(glyphs->GetBits() + ptrdiff_t(y) * glyphs->GetRowSpan(), boxW, PIX_Pixel(0xFF000000));
      RECT at{pad, 0, pad + w, h};
      ::DrawTextW(dc, &ch, 1, &at, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      GdiFlush();
    }
    SelectObject(dc, old);
  }
#else
  // The pen advance is the box's width, as the system text layer measures a character.
  if (font_ && glyphs->GetBits())
  {
    const int32_t size = std::min(glyphs->GetWidth(), glyphs->GetHeight());
    h = std::min(lineHeight_, size);
    for (int32_t y = 0; y < h; ++y)
      std::fill_n(glyphs->GetBits() + ptrdiff_t(y) * glyphs->GetRowSpan(), size, PIX_Pixel(0xFF000000));
    int32_t advance = 0;
    // The face draws with its pen at pad. Its advance becomes the kept width w.
    if (font_->RenderGlyph(code, glyphs, size, h, pad, advance))
    {
      w = std::min(advance, size);
      boxW = std::min(w + 2 * pad, size);
    }
  }
#endif
  // No font, a failed render or an empty measurement leaves the glyph marked as having nothing to
  // draw.
  if (w < 1 || h < 1)
  {
    *FindGlyph(code) = nothing;
    return;
  }
  // Keep the columns that hold coverage, and at least the pen's advance box.
  const PIX_Pixel* bits = glyphs->GetBits();
  const int32_t span = glyphs->GetRowSpan();
  int32_t first = pad, end = pad + w;
  // The red channel is read as coverage. Ink outside the pen box widens the kept span: ink at
  // column 1 with pad 2 gives first 1 and originOffset 1.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < boxW; ++x)
      if ((bits[ptrdiff_t(y) * span + x] >> 16) & 0xFF)
      {
        first = std::min(first, x);
        end = std::max(end, x + 1);
      }
  end = std::min(end, boxW);
  const int32_t keptW = end - first;
  const int32_t start = coverage_.Size();
  // The new mask is appended after every earlier glyph's coverage.
  auto* cov = static_cast<unsigned char*>(coverage_.Resize(start + keptW * h, false));
  if (!cov)
  {
    *FindGlyph(code) = nothing;
    return;
  }
  // Rows are stored keptW bytes wide. Position start + 1 keeps even the first mask at offset 0
  // distinct from "not rendered".
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < keptW; ++x)
      cov[start + y * keptW + x] = static_cast<unsigned char>((bits[ptrdiff_t(y) * span + first + x] >> 16) & 0xFF);
  *FindGlyph(code) = PIX_CachedGlyph{start + 1, keptW, h, w, int32_t(code), pad - first};
}

bool PIX_CachedFont::DrawGlyph(PIX_IBitmap* bitmap, uint32_t code, int32_t x, int32_t y, const PIX_TextRect& clip)
{
  const PIX_CachedGlyph* glyph = GetGlyph(code);
  PIX_Surface surface;
  if (!glyph || !PIX_OpenSurface(bitmap, surface))
    return false;
  // Converts the pen position to the box's left edge.
  x -= glyph->originOffset;
  if (x >= clip.right || y >= clip.bottom || x + glyph->width <= clip.left || y + glyph->height <= clip.top)
    return false;
  const int32_t x0 = std::max(x, clip.left), x1 = std::min(x + glyph->width, clip.right);
  const int32_t y0 = std::max(y, clip.top), y1 = std::min(y + glyph->height, clip.bottom);
  // Background mode 2 first fills the clipped box with the background colour, without the
  // source-alpha blend.
  if (bkMode_ == 2)
    PIX_FillRect(bitmap, x0, y0, x1 - x0, y1 - y0, bkColor_, alpha_, combineMode_ & ~PIX_BLEND_USE_SOURCE_ALPHA);
  // A weight of 0 means the text is invisible. Only the background may have been drawn.
  const int weight = PIX_AlphaWeight(alpha_);
  if (weight == 0)
    return true;
  const auto* cov = static_cast<const unsigned char*>(coverage_.Get()) + (glyph->position - 1);
  const int op = combineMode_ & 0xFF;
  // Copy moves alpha towards opaque; the other operations take the colour's own alpha.
  const int sa = op == PIX_BLEND_COPY ? 255 : PIX_Channel(textColor_, 3);
  PIX_DispatchMode(op, [&](auto combine) {
    // Coverage 0 is skipped. At full weight, coverage c blends as c + 1 out of 256, so 255 is
    // fully on; otherwise it blends as weight * c / 256.
    for (int32_t row = y0; row < y1; ++row)
    {
      // Each mask row is width bytes long. The offset skips the rows and columns clipped away.
      const unsigned char* c = cov + ptrdiff_t(row - y) * glyph->width + (x0 - x);
      PIX_Pixel* d = surface.At(x0, row);
      for (int32_t col = x0; col < x1; ++col, ++c, ++d)
        if (*c)
          combine(d, textColor_, sa, weight == 256 ? *c + 1 : std::min(256, weight * *c / 256));
    }
  });
  return true;
}

void PIX_CachedFont::LayOutGlyphs(PIX_IBitmap* bitmap, const char* text, int32_t length, int32_t format, int32_t x,
                                  int32_t y, const PIX_TextRect* clip, int32_t& right, int32_t& bottom)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  const int32_t lineStart = x;
  while (p < end)
  {
    uint32_t code = 0;
    p += PIX_DecodeUtf8(p, end, code);
    if (code == '\r')
      continue;
    // Outside single-line text a newline returns to the line's starting x and moves down by line
    // height plus spacing. In single-line text it draws as a space.
    if (code == '\n')
    {
      if (!(format & PIX_TEXT_SINGLELINE))
      {
        x = lineStart;
        y += lineHeight_ + lineSpacing_;
        continue;
      }
      code = ' ';
    }
    const PIX_CachedGlyph* glyph = GetGlyph(code);
    // Codes without a glyph take no room.
    if (!glyph)
      continue;
    if (clip)
    {
      // While drawing, bottom grows only for glyphs that were at least partly inside the clip.
      if (DrawGlyph(bitmap, code, x, y, *clip))
        bottom = std::max(bottom, y + glyph->height);
    }
    else
    {
      // right covers both the pen advance and any ink overhanging past it.
      right = std::max({right, x + glyph->advance, x + glyph->width - glyph->originOffset});
      bottom = std::max(bottom, y + glyph->height);
    }
    x += glyph->advance;
  }
}

int32_t PIX_CachedFont::DrawText(PIX_IBitmap* bitmap, const char* text, int32_t length, PIX_TextRect* rect,
                                 int32_t format)
{
  const bool measure = (format & PIX_TEXT_MEASURE) != 0;
  // Drawing needs a bitmap; measuring does not.
  if ((!bitmap && !measure) || !rect || !text)
    return 0;
  if (length < 0)
    length = int32_t(std::strlen(text));
  // A bitmap without a device context cannot take system text: its glyphs can.
  if (UsesSystemPath(format) && (measure || (bitmap && bitmap->GetDC())))
    return DrawSystemText(bitmap, text, length, rect, format);

  // The measured width and height are written into rect from its left and top, and the height is
  // returned.
  if (measure)
  {
    int32_t right = 0, bottom = 0;
    LayOutGlyphs(nullptr, text, length, format, 0, 0, nullptr, right, bottom);
    rect->right = rect->left + right;
    rect->bottom = rect->top + bottom;
    return bottom;
  }

  const float saved = alpha_;
  // For example, alpha 1.0 with a text-colour alpha of 128 gives about 0.5.
  if (format & PIX_TEXT_USE_ALPHA)
    alpha_ = alpha_ * float(PIX_Channel(textColor_, 3)) / 255.0f;
  if (PIX_AlphaWeight(alpha_) == 0)
  {
    alpha_ = saved;
    return 0;
  }
  int32_t x = rect->left, y = rect->top;
  if (Align(format))
  {
    // Measured by the glyphs that will be drawn, never by the system's text metrics,
    // which may differ from them by a pixel or more.
    int32_t w = 0, h = 0;
    // Only the single-line bit matters to the layout. For example, centring 40 pixels in left 0,
    // right 100 gives x 30.
    LayOutGlyphs(nullptr, text, length, format & PIX_TEXT_SINGLELINE, 0, 0, nullptr, w, h);
    if (format & PIX_TEXT_CENTER)
      x = rect->left + (rect->right - w - rect->left) / 2;
    else if (format & PIX_TEXT_RIGHT)
      x = rect->right - w;
    if (format & PIX_TEXT_VCENTER)
      y = rect->top + (rect->bottom - h - rect->top) / 2;
    else if (format & PIX_TEXT_BOTTOM)
      y = rect->bottom - h;
  }
  // The clip starts as the whole bitmap and is narrowed to rect unless NOCLIP is set.
  PIX_TextRect clip{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  if (!(format & PIX_TEXT_NOCLIP))
  {
    clip.left = std::max(clip.left, rect->left);
    clip.top = std::max(clip.top, rect->top);
    clip.right = std::min(clip.right, rect->right);
    clip.bottom = std::min(clip.bottom, rect->bottom);
  }
  // drawn starts at y, so drawing nothing returns 0. Otherwise the result is the lowest glyph
  // bottom minus y.
  int32_t drawn = y;
  if (clip.left < clip.right && clip.top < clip.bottom)
  {
    int32_t unusedRight = 0;
    LayOutGlyphs(bitmap, text, length, format, x, y, &clip, unusedRight, drawn);
  }
  alpha_ = saved;
  return drawn - y;
}

int32_t PIX_CachedFont::DrawSystemText(PIX_IBitmap* bitmap, const char* text, int32_t length, PIX_TextRect* rect,
                                       int32_t format)
{
#if defined(_WIN32)
  const bool measure = (format & PIX_TEXT_MEASURE) != 0;
  HDC dc = bitmap ? bitmap->GetDC() : nullptr;
  // Measuring without a bitmap borrows the glyph bitmap's context.
  if (!dc && measure)
    dc = GlyphBitmap(256)->GetDC();
  if (!dc)
    return 0;
  // The format bits go straight to the system call. The layer's alpha bit is stripped, and prefix
  // processing is turned off so '&' prints.
  const UINT flags = UINT(format & ~PIX_TEXT_USE_ALPHA) | DT_NOPREFIX;
  RECT r{rect->left, rect->top, rect->right, rect->bottom};

  // Text with UTF-8 sequences goes through the wide-character call; plain bytes as they are.
  bool multiByte = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  // The scan stops at the first multi-byte sequence.
  for (const unsigned char* q = p; q < end && !multiByte;)
  {
    uint32_t code = 0;
    const int32_t n = PIX_DecodeUtf8(q, end, code);
    multiByte = n > 1;
    q += n;
  }
  wchar_t fixed[1024];
  std::vector<wchar_t> heap;
  wchar_t* wide = nullptr;
  int wideLength = 0;
  if (multiByte)
  {
    wideLength = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    if (wideLength > 0)
    {
      // Fewer than 1000 wide characters use the stack array; more use the heap.
      if (wideLength < 1000)
        wide = fixed;
      else
      {
        heap.resize(size_t(wideLength));
        wide = heap.data();
      }
      wideLength = MultiByteToWideChar(CP_UTF8, 0, text, length, wide, wideLength);
    }
    if (wideLength <= 0)
      wide = nullptr; // not convertible: the bytes as they are
  }

  // The channels are passed as 2, 1, 0 to build the system's red, green, blue colour.
  HGDIOBJ old = SelectObject(dc, font_);
  ::SetTextColor(dc, RGB(PIX_Channel(textColor_, 2), PIX_Channel(textColor_, 1), PIX_Channel(textColor_, 0)));
  ::SetBkMode(dc, bkMode_ == 2 ? OPAQUE : TRANSPARENT);
  if (bkMode_ == 2)
    ::SetBkColor(dc, RGB(PIX_Channel(bkColor_, 2), PIX_Channel(bkColor_, 1), PIX_Channel(bkColor_, 0)));
  const int result = wide ? ::DrawTextW(dc, wide, wideLength, &r, flags) : ::DrawTextA(dc, text, length, &r, flags);
  SelectObject(dc, old);
  GdiFlush();
  // When measuring, the system call's computed rectangle is copied back into rect.
  if (measure)
    *rect = PIX_TextRect{r.left, r.top, r.right, r.bottom};
  return result;
#else
  (void)bitmap;
  (void)text;
  (void)length;
  (void)rect;
  (void)format;
  return 0;
#endif
}
