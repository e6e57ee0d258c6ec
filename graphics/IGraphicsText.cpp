// Text drawing of the graphics object and the module-wide font cache. The Windows builds
// make system fonts; elsewhere a font has no system font behind it, so text draws nothing
// and measures as an empty rectangle at the text's anchor, while the cache works alike.
#include "graphics/IGraphics.h"
#include "graphics/ModuleCache.h"

#include "graphics/PIX_CachedFont.h"
#include "graphics/pix/PIX_Combine.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// The text operations are named DrawText; the system's A/W macro must not rename them.
#undef DrawText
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

// The font of the first entry with the style's key, or null. Called under the cache lock.
PIX_CachedFont* FindFont(const ITextStyle& style, const char* face)
{
  for (int i = 0; i < gFontCache.GetCount(); ++i)
  {
    const CachedFontEntry* entry = gFontCache.Get(i);
    if (entry->size == style.size && entry->orientation == style.orientation && entry->style == style.style &&
        std::strcmp(entry->face, face) == 0 && entry->font)
      return entry->font;
  }
  return nullptr;
}

PIX_FontHandle MakeSystemFont(const ITextStyle& style, const char* face)
{
#if defined(_WIN32)
  static const DWORD kQuality[] = {DEFAULT_QUALITY, NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY};
  const DWORD quality = style.quality >= 0 && style.quality <= 3 ? kQuality[style.quality] : DEFAULT_QUALITY;
  // Tenths of a degree; whole turns dropped so that no angle overflows.
  const int angle = int(int64_t(style.orientation) % 360 * 10);
  return CreateFontA(style.size, 0, angle, angle,
                     style.style == ITextStyle::kBold ? FW_BOLD : FW_NORMAL, style.style == ITextStyle::kItalic, FALSE,
                     FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE,
                     face);
#else
  (void)style;
  (void)face;
  return nullptr;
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
  if (!style)
    return nullptr;
  // The style's face need not be terminated within its array.
  char face[36] = {};
  std::memcpy(face, style->face, strnlen(style->face, sizeof style->face));
  {
    MutexLock lock(gFontCacheLock);
    if (PIX_CachedFont* font = FindFont(*style, face))
      return style->cachedFont = font;
  }

  PIX_FontHandle handle = MakeSystemFont(*style, face);
#if defined(_WIN32)
  if (!handle)
    return nullptr;
#endif
  auto* font = new PIX_CachedFont();
  font->SetFromHFont(handle, PIX_FONT_OWNS_HANDLE | PIX_FONT_PREFER_SYSTEM);

  MutexLock lock(gFontCacheLock);
  // Another thread may have made the same key meanwhile: keep one font per key.
  if (PIX_CachedFont* earlier = FindFont(*style, face))
  {
    delete font;
    return style->cachedFont = earlier;
  }
  auto* entry = new CachedFontEntry{style->size, style->orientation, style->style, {}, font};
  std::memcpy(entry->face, face, sizeof face);
  gFontCache.Add(entry);
  return style->cachedFont = font;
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
  PIX_CachedFont* font = style->cachedFont ? style->cachedFont : GetCachedFont(style);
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
    *rect = PlaceMeasuredText(*rect, style->align, size.right - size.left, size.bottom - size.top);
    return true;
  }
  PIX_TextRect area{rect->left, rect->top, rect->right, rect->bottom};
  font->DrawText(target, text, -1, &area, format);
  return true;
}
