// Text drawing of the graphics object and the module-wide font cache. The Windows builds
// make system fonts; elsewhere a font is the FreeType face fontconfig finds for the
// style, and where none can be opened at all the font has nothing behind it: its text
// draws nothing and measures as an empty rectangle at the text's anchor.
#include "graphics/IGraphics.h"
#include "graphics/ModuleCache.h"

#include "graphics/PIX_CachedFont.h"
#include "graphics/pix/PIX_Combine.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText
#else
#include "graphics/PIX_FreeTypeFont.h"
#endif

namespace
{
struct CachedFontEntry
{
  int32_t size;
  int32_t orientation;
  int32_t style;
  char face[36];
  PIX_CachedFont* font; // owned
};

Mutex gFontCacheLock;
TypedPtrList<CachedFontEntry> gFontCache;

// The font of the first entry with the style's key at the size, or null. Called under the
// cache lock.
PIX_CachedFont* FindFont(const ITextStyle& style, int32_t size, const char* face)
{
  for (int i = 0; i < gFontCache.GetCount(); ++i)
  {
    const CachedFontEntry* entry = gFontCache.Get(i);
    if (entry->size == size && entry->orientation == style.orientation && entry->style == style.style &&
        std::strcmp(entry->face, face) == 0 && entry->font)
      return entry->font;
  }
  return nullptr;
}

PIX_FontHandle MakeSystemFont(const ITextStyle& style, int32_t size, const char* face)
{
#if defined(_WIN32)
  static const DWORD kQuality[] = {DEFAULT_QUALITY, NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY};
  const DWORD quality = style.quality >= 0 && style.quality <= 3 ? kQuality[style.quality] : DEFAULT_QUALITY;
  // Tenths of a degree; whole turns dropped so that no angle overflows.
  const int angle = int(int64_t(style.orientation) % 360 * 10);
  return CreateFontA(size, 0, angle, angle,
                     style.style == ITextStyle::kBold ? FW_BOLD : FW_NORMAL, style.style == ITextStyle::kItalic, FALSE,
                     FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE,
                     face);
#else
  // The face is upright whatever the orientation: the editor sets all of its text level.
  const int32_t faceStyle = style.style == ITextStyle::kBold     ? PIX_FreeTypeFont::kBold
                            : style.style == ITextStyle::kItalic ? PIX_FreeTypeFont::kItalic
                                                                 : PIX_FreeTypeFont::kNormal;
  return PIX_FreeTypeFont::Open(face, size, faceStyle);
#endif
}
} // namespace

void IGraphics::EmptyFontCache()
{
  EmptyModuleCache(gFontCacheLock, gFontCache, &CachedFontEntry::font);
}

int32_t IGraphics::FontCacheEntries()
{
  MutexLock lock(gFontCacheLock);
  return gFontCache.GetCount();
}

PIX_CachedFont* IGraphics::GetCachedFont(ITextStyle* style)
{
  return style ? (style->cachedFont = FontAt(*style, style->size)) : nullptr;
}

PIX_CachedFont* IGraphics::FontAt(const ITextStyle& style, int32_t size)
{
  // The style's face need not be terminated within its array.
  char face[36] = {};
  std::memcpy(face, style.face, strnlen(style.face, sizeof style.face));
  {
    MutexLock lock(gFontCacheLock);
    if (PIX_CachedFont* font = FindFont(style, size, face))
      return font;
  }

  PIX_FontHandle handle = MakeSystemFont(style, size, face);
#if defined(_WIN32)
  if (!handle)
    return nullptr;
#endif
  auto* font = new PIX_CachedFont();
  font->SetFromHFont(handle, PIX_FONT_OWNS_HANDLE | PIX_FONT_PREFER_SYSTEM);

  MutexLock lock(gFontCacheLock);
  // Another thread may have made the same key meanwhile: keep one font per key.
  if (PIX_CachedFont* earlier = FindFont(style, size, face))
  {
    delete font;
    return earlier;
  }
  auto* entry = new CachedFontEntry{size, style.orientation, style.style, {}, font};
  std::memcpy(entry->face, face, sizeof face);
  gFontCache.Add(entry);
  return font;
}

IRectangle IGraphics::PlaceMeasuredText(const IRectangle& rect, int32_t align, int32_t w, int32_t h)
{
  IRectangle out = rect;
  out.bottom = rect.top + h;
  if (align == ITextStyle::kAlignCenter)
  {
    out.left = int32_t((double(rect.left) + double(rect.right)) * 0.5) - w / 2;
    out.right = out.left + w;
  }
  else if (align == ITextStyle::kAlignRight)
    out.left = rect.right - w;
  else
    out.right = rect.left + w;
  return out;
}

bool IGraphics::DrawText(ITextStyle* style, const char* text, IRectangle* rect, bool measure)
{
  return DrawTextInto(drawBitmap_, style, text, rect, measure);
}

bool IGraphics::DrawTextInto(PIX_IBitmap* target, ITextStyle* style, const char* text, IRectangle* rect, bool measure)
{
  if (!text || !*text)
    return true;
  if (!style || !rect)
    return false;
  // At 100 % the style keeps its font; at another scale the font of the scaled size comes
  // from the cache each time, so that the style still serves editors at other scales.
  PIX_CachedFont* font = scale_.IsOne() ? (style->cachedFont ? style->cachedFont : GetCachedFont(style))
                                        : FontAt(*style, scale_.FontSize(style->size));
  if (!font)
    return false;
  const IArgbColor& c = style->color;
  font->SetTextColor(PIX_MakePixel(c.alpha, c.red, c.green, c.blue));

  int32_t format = PIX_TEXT_NOCLIP;
  if (style->align == ITextStyle::kAlignCenter)
    format |= PIX_TEXT_CENTER;
  else if (style->align == ITextStyle::kAlignRight)
    format |= PIX_TEXT_RIGHT;
  if (c.alpha != 255)
    format |= PIX_TEXT_USE_ALPHA;

  if (measure)
  {
    PIX_TextRect size;
    font->DrawText(target, text, -1, &size, format | PIX_TEXT_MEASURE);
    // The measured device size in layout pixels, rounded up so that the text fits.
    const int32_t w = size.right - size.left, h = size.bottom - size.top;
    const int32_t p = scale_.percent;
    *rect = PlaceMeasuredText(*rect, style->align, (w * 100 + p - 1) / p, (h * 100 + p - 1) / p);
    return true;
  }
  const IRectangle d = scale_.ToDevice(*rect);
  PIX_TextRect area{d.left, d.top, d.right, d.bottom};
  font->DrawText(target, text, -1, &area, format);
  return true;
}
