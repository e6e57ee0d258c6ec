// The text layer's font: draws text through the system's text drawing straight into a
// bitmap's device context, or renders each character once into a coverage mask (a glyph)
// and blends the masks itself. Fonts live in the graphics object's module-wide cache.
// Without a system text layer (Linux) the glyphs come from FreeType and text always takes
// the glyph path.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"
#include "core/Records.h"

#include <cstdint>

#if defined(_WIN32)
// The system's font handle type, declared as the system's headers do, so that this header
// needs no system header.
struct HFONT__;
using PIX_FontHandle = HFONT__*;
#else
class PIX_FreeTypeFont;
using PIX_FontHandle = PIX_FreeTypeFont*;
#endif

// Format bits of PIX_CachedFont::DrawText: the system's text format flags as published,
// plus one of the text layer's own.
constexpr int32_t PIX_TEXT_CENTER = 0x1;
constexpr int32_t PIX_TEXT_RIGHT = 0x2;
constexpr int32_t PIX_TEXT_VCENTER = 0x4;
constexpr int32_t PIX_TEXT_BOTTOM = 0x8;
constexpr int32_t PIX_TEXT_SINGLELINE = 0x20;
constexpr int32_t PIX_TEXT_NOCLIP = 0x100;
constexpr int32_t PIX_TEXT_MEASURE = 0x400;
constexpr int32_t PIX_TEXT_NOPREFIX = 0x800;
// Blend the text by the text colour's alpha.
constexpr int32_t PIX_TEXT_USE_ALPHA = 0x40000000;

// Font flags.
constexpr int32_t PIX_FONT_OWNS_HANDLE = 0x200;
constexpr int32_t PIX_FONT_PREFER_SYSTEM = 0x400;

struct PIX_TextRect
{
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// One character of UTF-8 text: lead bytes with their continuation bytes give the 16-bit
// code (four-byte sequences, beyond 16 bits, give a space); any other byte, also a lead
// byte whose continuation bytes are missing, stands for itself. Never reads at or past
// end. Returns the number of bytes consumed (at least 1).
int32_t PIX_DecodeUtf8(const unsigned char* text, const unsigned char* end, uint32_t& code);

struct PIX_CachedGlyph
{
  int32_t position;     // 1-based offset of the first coverage byte; 0 not rendered; -1 nothing to draw
  int32_t width;        // of the coverage box
  int32_t height;
  int32_t advance;      // pen advance in pixels
  int32_t code;         // the sort key of the extra glyphs
  int32_t originOffset; // how far the box starts left of the pen position
};

class PIX_IFont
{
public:
  virtual ~PIX_IFont() = default;
  virtual void SetFromHFont(PIX_FontHandle font, int32_t flags) = 0;
  virtual PIX_Pixel SetTextColor(PIX_Pixel colour) = 0;
  virtual PIX_Pixel SetBkColor(PIX_Pixel colour) = 0;
  virtual PIX_Pixel SetEffectColor(PIX_Pixel colour) = 0;
  virtual int32_t SetBkMode(int32_t mode) = 0;
  virtual void SetCombineMode(PIX_BlendMode mode, float alpha) = 0;
  virtual int32_t DrawText(PIX_IBitmap* bitmap, const char* text, int32_t length, PIX_TextRect* rect,
                           int32_t format) = 0;
  virtual PIX_Pixel GetTextColor() = 0;
  virtual PIX_FontHandle GetHFont() = 0;
  virtual int32_t GetLineHeight() = 0;
};

class PIX_CachedFont : public PIX_IFont
{
public:
  PIX_CachedFont();
  ~PIX_CachedFont() override;
  PIX_CachedFont(const PIX_CachedFont&) = delete;
  PIX_CachedFont& operator=(const PIX_CachedFont&) = delete;

  void SetFromHFont(PIX_FontHandle font, int32_t flags) override;
  PIX_Pixel SetTextColor(PIX_Pixel colour) override { return Swap(textColor_, colour); }
  PIX_Pixel SetBkColor(PIX_Pixel colour) override { return Swap(bkColor_, colour); }
  PIX_Pixel SetEffectColor(PIX_Pixel colour) override { return Swap(effectColor_, colour); }
  int32_t SetBkMode(int32_t mode) override { return Swap(bkMode_, mode); }
  void SetCombineMode(PIX_BlendMode mode, float alpha) override
  {
    combineMode_ = mode;
    alpha_ = alpha;
  }
  // Draws (or with PIX_TEXT_MEASURE measures into rect) length bytes of UTF-8 text, all
  // of it up to the terminator when length is negative. Returns the text's height.
  int32_t DrawText(PIX_IBitmap* bitmap, const char* text, int32_t length, PIX_TextRect* rect,
                   int32_t format) override;
  PIX_Pixel GetTextColor() override { return textColor_; }
  PIX_FontHandle GetHFont() override { return font_; }
  int32_t GetLineHeight() override { return lineHeight_; }
  // Blends the glyph of code with its pen position at (x, y), inside clip.
  virtual bool DrawGlyph(PIX_IBitmap* bitmap, uint32_t code, int32_t x, int32_t y, const PIX_TextRect& clip);

  // Whether text in this format goes through the system's text drawing (else the glyphs).
  bool UsesSystemPath(int32_t format) const;
  // The glyph of code, rendered first when it was not yet; null when it has none.
  const PIX_CachedGlyph* GetGlyph(uint32_t code);

  // Number of live fonts in the module (the shared bitmaps exist while it is above 0).
  static int32_t LiveFonts();

private:
  template <class T>
  static T Swap(T& field, T value)
  {
    const T previous = field;
    field = value;
    return previous;
  }
  PIX_CachedGlyph* FindGlyph(uint32_t code);
  void RenderGlyph(uint32_t code);
  void ClearGlyphs();
  int32_t DrawSystemText(PIX_IBitmap* bitmap, const char* text, int32_t length, PIX_TextRect* rect, int32_t format);
  // The glyph layout: measures (draw false) or blends every character from (x, y).
  // Returns the widest line end (measure) and the lowest glyph bottom.
  void LayOutGlyphs(PIX_IBitmap* bitmap, const char* text, int32_t length, int32_t format, int32_t x, int32_t y,
                    const PIX_TextRect* clip, int32_t& right, int32_t& bottom);

  PIX_Pixel textColor_ = 0;
  PIX_Pixel bkColor_ = 0xFFFFFFFF;
  PIX_Pixel effectColor_ = 0xFFFFFFFF;
  int32_t bkMode_ = 1;
  PIX_BlendMode combineMode_ = 0;
  float alpha_ = 1.0f;
  int32_t flags_ = 0;
  int32_t lineHeight_ = 0;
  int32_t lineSpacing_ = 0;
  PIX_CachedGlyph fixedGlyphs_[128] = {};
  HeapBuffer extraGlyphs_{4096};
  HeapBuffer coverage_{65536};
  PIX_FontHandle font_ = nullptr;
};
