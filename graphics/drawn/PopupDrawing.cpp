/*
 * Connects the popup text interface to the graphics object's text path and supplies the drawing
 * and text helpers the popups share. Measure and Draw pass the style and text straight to the
 * graphics object, and Scale reports the scale it draws at, so that shapes drawn through Fill,
 * Frame and Panel match the text. Those three draw through the scaled raster calls with copy
 * blending. OneLine, KeepOnScreen and the UTF-8 stepping functions only compute values and draw
 * nothing.
 */
#include "graphics/drawn/PopupDrawing.h"

#include "graphics/IGraphics.h"

void GraphicsPopupText::Measure(ITextStyle& style, const char* text, int32_t& width, int32_t& height)
{
  IRectangle rect;
  graphics_.MeasureText(&style, text, &rect);
  // Negative extents from the measure are clamped to 0, so a popup is never sized from a negative
  // width or height.
  width = rect.W() > 0 ? rect.W() : 0;
  height = rect.H() > 0 ? rect.H() : 0;
}

void GraphicsPopupText::Draw(PIX_IBitmap* bitmap, ITextStyle& style, const char* text, const IRectangle& rect)
{
  // A local copy is passed by pointer, so the caller's rectangle is left as it was whatever the
  // text path does with it.
  IRectangle area = rect;
  graphics_.DrawTextInto(bitmap, &style, text, &area, false);
}

DrawScale GraphicsPopupText::Scale() const { return graphics_.GetScale(); }

namespace popup
{
void Fill(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, const IArgbColor& colour)
{
  ScaledFillRect(bitmap, scale, rect, colour.ToPixel(), 1.0f, PIX_BLEND_COPY);
}

void Frame(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, const IArgbColor& colour)
{
  // An empty or inverted rectangle would give a reversed outline, so nothing is drawn.
  if (rect.W() <= 0 || rect.H() <= 0)
    return;
  // Right and bottom are exclusive, so the outline's last column and row are right - 1 and bottom
  // - 1; for example, 0,0,10,5 frames columns 0..9 and rows 0..4.
  ScaledDrawRect(bitmap, scale, rect.left, rect.top, rect.right - 1, rect.bottom - 1, colour.ToPixel(), 1.0f,
                 PIX_BLEND_COPY);
}

void Panel(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t w, int32_t h, const IArgbColor& background,
           const IArgbColor& frame)
{
  // The fill comes first, so the frame is drawn over the panel's edge pixels.
  Fill(bitmap, scale, IRectangle(0, 0, w, h), background);
  Frame(bitmap, scale, IRectangle(0, 0, w, h), frame);
}

std::string OneLine(const char* text)
{
  std::string line(text ? text : "");
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  return line;
}

IRectangle KeepOnScreen(int32_t x, int32_t y, int32_t w, int32_t h, const IRectangle& screen)
{
  // Right and bottom are pulled in first and left and top are enforced last, so a box larger than
  // the screen lines up with the left or top edge; for example, x 900 and w 200 on a 0..1000
  // screen give x 800.
  if (x + w > screen.right)
    x = screen.right - w;
  if (y + h > screen.bottom)
    y = screen.bottom - h;
  if (x < screen.left)
    x = screen.left;
  if (y < screen.top)
    y = screen.top;
  return IRectangle(x, y, x + w, y + h);
}

namespace
{
// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

size_t PreviousCharacter(const std::string& text, size_t offset)
{
  // An offset past the end clamps to the end, and offset 0 has no character before it.
  if (offset > text.size())
    offset = text.size();
  if (offset == 0)
    return 0;
  // Steps onto the last byte before offset and then back over continuation bytes to the lead byte;
  // a two-byte character at bytes 3 and 4 takes offset 5 to 4 and then to 3.
  --offset;
  // At most three continuation bytes belong to one character; more are stray bytes, each
  // a character of its own.
  for (int back = 0; back < 3 && offset > 0 && Continuation(text[offset]); ++back)
    --offset;
  return offset;
}

size_t NextCharacter(const std::string& text, size_t offset)
{
  if (offset >= text.size())
    return text.size();
  ++offset;
  // Skips the lead byte and up to three continuation bytes after it; an offset at or past the end
  // returns the size.
  for (int ahead = 0; ahead < 3 && offset < text.size() && Continuation(text[offset]); ++ahead)
    ++offset;
  return offset;
}
} // namespace popup
