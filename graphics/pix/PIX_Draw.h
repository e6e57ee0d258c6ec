// The raster layer's drawing operations. None of them reports anything: a missing bitmap,
// a bitmap without pixels, a weight of 0 or an empty clipped area draws nothing.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"
#include "graphics/pix/PIX_Combine.h"

// ---- Area operations

// Copies or blends srcRect {left, top, right, bottom} of src (null: all of it) onto dest
// with its top-left at (x, y).
void PIX_Blit(PIX_IBitmap* dest, PIX_IBitmap* src, int32_t x, int32_t y, const int32_t* srcRect, float alpha,
              PIX_BlendMode mode);

// Fills the clipped rectangle with the colour. With PIX_BLEND_USE_SOURCE_ALPHA the alpha is
// scaled by the colour's alpha first.
void PIX_FillRect(PIX_IBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, PIX_Pixel colour, float alpha,
                  PIX_BlendMode mode);

// The text renderer's shared glyph bitmap, which PIX_Blur softens. The text layer owns it
// and registers it here (null when it has none).
void PIX_SetGlyphBitmap(PIX_IBitmap* bitmap);
PIX_IBitmap* PIX_GetGlyphBitmap();

// Blurs the top-left width x height of the shared glyph bitmap in place.
void PIX_Blur(int32_t width, int32_t height);
// The same on any bitmap.
void PIX_BlurBitmap(PIX_IBitmap* bitmap, int32_t width, int32_t height);

// ---- Lines, rectangles and triangles

// Clips the segment to columns 0..width-1 and rows 0..height-1 in place; false when
// nothing of it is visible.
bool PIX_ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height);

// Both end points are drawn. The source-alpha flag is ignored: only the line's alpha counts.
void PIX_Line(PIX_IBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, PIX_Pixel colour, float alpha,
              PIX_BlendMode mode, bool antialias);

// The outline of columns x..x+w and rows y..y+h as four plain lines.
void PIX_DrawRect(PIX_IBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, PIX_Pixel colour, float alpha,
                  PIX_BlendMode mode);

// Rows topY..bottomY between two straight edges, both edges included; the two x of an end
// may come in either order.
void PIX_FillTrapezoid(PIX_IBitmap* bitmap, int32_t topX1, int32_t topX2, int32_t topY, int32_t bottomX1,
                       int32_t bottomX2, int32_t bottomY, PIX_Pixel colour, float alpha, PIX_BlendMode mode);

void PIX_FillTriangle(PIX_IBitmap* bitmap, const int32_t x[3], const int32_t y[3], PIX_Pixel colour, float alpha,
                      PIX_BlendMode mode);

// ---- Circles, arcs and rounded rectangles

// The antialiased outline of radius r around (cx, cy).
void PIX_Circle(PIX_IBitmap* bitmap, float cx, float cy, float r, PIX_Pixel colour, float alpha, PIX_BlendMode mode);

// Angles in radians run clockwise from 12 o'clock: angle t is (cx + r sin t, cy - r cos t).
void PIX_Arc(PIX_IBitmap* bitmap, float cx, float cy, float r, float angle1, float angle2, PIX_Pixel colour,
             float alpha, PIX_BlendMode mode);

void PIX_RoundRect(PIX_IBitmap* bitmap, float x, float y, float w, float h, float radius, PIX_Pixel colour,
                   float alpha, PIX_BlendMode mode);

// Draws the hand-made coverage mask of a circle of radius 1.5, 2, 2.5, 3, 3.5 or 4; false
// for any other radius.
bool PIX_DrawSmallCircle(PIX_IBitmap* bitmap, float cx, float cy, float r, PIX_Pixel colour, float alpha,
                         PIX_BlendMode mode);

// Tints the 8-bit coverage mask with the colour and blends it at (x, y).
void PIX_DrawAlphaMask(PIX_IBitmap* bitmap, int32_t x, int32_t y, PIX_Pixel colour, const uint8_t* mask,
                       int32_t maskWidth, int32_t maskRowStep, int32_t maskHeight, float alpha, PIX_BlendMode mode);
