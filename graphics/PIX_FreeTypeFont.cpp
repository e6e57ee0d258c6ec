#include "graphics/PIX_FreeTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace
{
// Where the face of a family lives: its file and its index in the file.
struct FaceFile
{
  std::string path;
  int index = 0;
  std::string family;
};

// fontconfig's best match for the family and style; empty path when it has none.
FaceFile MatchFace(const char* family, int32_t style)
{
  FaceFile found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return found;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & PIX_FreeTypeFont::kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & PIX_FreeTypeFont::kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Scalable faces only: the glyphs are rendered at any cell height.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcResult result = FcResultNoMatch;
  FcPattern* match = nullptr;
  if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern))
  {
    FcDefaultSubstitute(pattern);
    match = FcFontMatch(nullptr, pattern, &result);
  }
  FcPatternDestroy(pattern);
  if (!match)
    return found;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
  {
    found.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
      found.index = index;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      found.family = reinterpret_cast<const char*>(name);
  }
  FcPatternDestroy(match);
  return found;
}

// fontconfig sets up its default configuration once per process; the first call from two
// threads at once must not race.
bool FontconfigReady()
{
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = FcInit() == FcTrue; });
  return ready;
}

// 26.6 fixed point, rounded to whole pixels.
int32_t RoundPixels(FT_Long value) { return int32_t((value + 32) >> 6); }

// Ors the bi-level bitmap into the target as white, with its top-left at (x, y), clipped to
// width x height of the target.
void CopyMono(const FT_Bitmap& mono, PIX_IBitmap* target, int32_t width, int32_t height, int32_t x, int32_t y)
{
  PIX_Pixel* bits = target->GetBits();
  const int32_t span = target->GetRowSpan();
  width = std::min(width, target->GetWidth());
  height = std::min(height, target->GetHeight());
  for (int32_t row = 0; row < int32_t(mono.rows); ++row)
  {
    const int32_t ty = y + row;
    if (ty < 0 || ty >= height)
      continue;
    const unsigned char* line = mono.buffer + ptrdiff_t(row) * mono.pitch;
    for (int32_t col = 0; col < int32_t(mono.width); ++col)
    {
      const int32_t tx = x + col;
      if (tx >= 0 && tx < width && (line[col >> 3] & (0x80 >> (col & 7))))
        bits[ptrdiff_t(ty) * span + tx] = 0xFFFFFFFF;
    }
  }
}
} // namespace

PIX_FreeTypeFont* PIX_FreeTypeFont::Open(const char* family, int32_t height, int32_t style)
{
  if (!family || height < 1 || height > 1023)
    return nullptr;
  if (!FontconfigReady())
  {
    std::fprintf(stderr, "Quarnix: fontconfig cannot be set up: text is not drawn\n");
    return nullptr;
  }
  const FaceFile file = MatchFace(family, style);
  if (file.path.empty())
  {
    std::fprintf(stderr, "Quarnix: no font found for \"%s\": text is not drawn\n", family);
    return nullptr;
  }

  std::unique_ptr<PIX_FreeTypeFont> font(new PIX_FreeTypeFont());
  // A library of its own per font: faces may be made on any thread that first draws a
  // style, and a FreeType library is not to be shared across threads unguarded.
  if (FT_Init_FreeType(&font->library_) != 0 ||
      FT_New_Face(font->library_, file.path.c_str(), file.index, &font->face_) != 0 || !FT_IS_SCALABLE(font->face_))
  {
    std::fprintf(stderr, "Quarnix: the font file %s for \"%s\" cannot be read: text is not drawn\n",
                 file.path.c_str(), family);
    return nullptr;
  }
  FT_Face face = font->face_;
  font->family_ = file.family.empty() && face->family_name ? face->family_name : file.family;
  font->substitute_ = FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family),
                                         reinterpret_cast<const FcChar8*>(font->family_.c_str())) != 0;
  if (font->substitute_)
    std::fprintf(stderr, "Quarnix: font \"%s\" is not installed: using \"%s\" (%s)\n", family,
                 font->family_.c_str(), file.path.c_str());

  // The height is the cell: the em is scaled so that the Windows ascent and descent fill
  // it, as the Windows text layer sizes a font by cell height, to whole pixels per em,
  // one fewer where the rounding up would make the em's own cell taller than asked.
  // Faces without those metrics take their typographic ones.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  FT_Long winAscent = face->ascender, winDescent = -face->descender;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
  {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  const FT_Long units = winAscent + winDescent > 0 ? winAscent + winDescent : face->units_per_EM;
  const FT_Long em = face->units_per_EM;
  FT_Long ppem = (FT_Long(height) * em + units / 2) / units;
  if (ppem > 1 && (ppem * units + em / 2) / em > height)
    --ppem;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max<FT_Long>(ppem, 1))) != 0)
    return nullptr;
  const FT_Fixed scale = face->size->metrics.y_scale;
  font->ppem_ = face->size->metrics.y_ppem;
  font->ascent_ = RoundPixels(FT_MulFix(winAscent, scale));
  font->descent_ = RoundPixels(FT_MulFix(winDescent, scale));
  return font.release();
}

PIX_FreeTypeFont::~PIX_FreeTypeFont()
{
  if (face_)
    FT_Done_Face(face_);
  if (library_)
    FT_Done_FreeType(library_);
}

bool PIX_FreeTypeFont::RenderGlyph(uint32_t code, PIX_IBitmap* target, int32_t width, int32_t height, int32_t penX,
                                   int32_t& advance)
{
  advance = 0;
  // A character the face lacks shows as its missing-glyph box, as on Windows.
  const FT_UInt index = FT_Get_Char_Index(face_, code);
  if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
    return false;
  const FT_GlyphSlot slot = face_->glyph;
  // The advance is the face's own width scaled to 26.6 pixels and then rounded, as the
  // Windows text layer spaces characters, not the one the hinting sets (up to a pixel off).
  FT_Fixed units = 0;
  if (FT_Get_Advance(face_, index, FT_LOAD_NO_SCALE, &units) != 0)
    units = 0;
  advance = RoundPixels(FT_MulFix(units, face_->size->metrics.x_scale));
  if (target && target->GetBits() && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
    CopyMono(slot->bitmap, target, width, height, penX + slot->bitmap_left, ascent_ - slot->bitmap_top);
  return true;
}
