// Placeholder for the text layer: until fonts and the glyph cache exist, text draws
// nothing and measures nothing, and no style gets a font. The text layer replaces this
// file with the real DrawText and GetCachedFont.
#include "graphics/IGraphics.h"

bool IGraphics::DrawText(ITextStyle*, const char*, IRectangle*, bool)
{
  return false;
}

PIX_CachedFont* IGraphics::GetCachedFont(ITextStyle*)
{
  return nullptr;
}
