// A font without a system text layer: the face fontconfig finds for a family name, sized
// and rendered by FreeType as the Windows text layer sizes and renders its fonts, so that
// the glyph cache gets the same cells from it: the requested height is the cell height
// (ascent plus descent, from the face's Windows metrics), and glyphs are bi-level.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"

#include <cstdint>
#include <string>

// FreeType's handle types, declared as its headers do, so that this header needs none.
struct FT_LibraryRec_;
struct FT_FaceRec_;

class PIX_FreeTypeFont
{
public:
  enum Style : int32_t { kNormal = 0, kBold = 1, kItalic = 2 };

  // The face fontconfig matches to the family and style at the cell height in pixels, or
  // null when no face could be opened at all (no fonts installed, a height below 1 or
  // above 1023). A family that is not installed takes fontconfig's match for it, and says
  // so once on the standard error stream, the host's log.
  static PIX_FreeTypeFont* Open(const char* family, int32_t height, int32_t style);
  ~PIX_FreeTypeFont();
  PIX_FreeTypeFont(const PIX_FreeTypeFont&) = delete;
  PIX_FreeTypeFont& operator=(const PIX_FreeTypeFont&) = delete;

  // Cell height: the ascent above the baseline plus the descent below it.
  int32_t Height() const { return ascent_ + descent_; }
  int32_t Ascent() const { return ascent_; }
  // The family of the face in use, and whether it stands in for a family not installed.
  const std::string& Family() const { return family_; }
  bool IsSubstitute() const { return substitute_; }
  // Pixels per em the face was scaled to.
  int32_t Ppem() const { return ppem_; }

  // Renders the character with its pen at (penX, 0) of the cell whose top row is the
  // target's row 0: covered pixels white, the rest left as they are, everything outside
  // width x height of the target clipped. Gives its advance in whole pixels; false when
  // the face has no glyph for it (nothing is drawn then).
  bool RenderGlyph(uint32_t code, PIX_IBitmap* target, int32_t width, int32_t height, int32_t penX,
                   int32_t& advance);

private:
  PIX_FreeTypeFont() = default;

  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t ppem_ = 0;
  std::string family_;
  bool substitute_ = false;
};
