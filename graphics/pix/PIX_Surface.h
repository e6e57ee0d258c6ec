// Row addressing and per-pixel plotting shared by the drawing operations (not part of the
// layer's interface).
#pragma once

#include "graphics/pix/PIX_Combine.h"

#include <cstddef>

// A bitmap's pixels addressed by (x, y). step is negative when rows are walked from the
// last stored row backwards.
struct PIX_Surface
{
  PIX_Pixel* row0 = nullptr;
  ptrdiff_t step = 0;
  int32_t width = 0;
  int32_t height = 0;

  PIX_Pixel* Row(int32_t y) const { return row0 + ptrdiff_t(y) * step; }
  PIX_Pixel* At(int32_t x, int32_t y) const { return Row(y) + x; }
};

// Logical rows, top first, whatever the storage order. False when there is nothing to
// draw on (no bitmap, no pixels, an empty size or a row span of 0).
bool PIX_OpenSurface(PIX_IBitmap* bitmap, PIX_Surface& out);
// Stored rows as they lie in memory, for operations that mirror y themselves.
bool PIX_OpenStoredSurface(PIX_IBitmap* bitmap, PIX_Surface& out);

// A shape's colour and mode: the colour's red, green and blue are the source and its alpha
// the alpha channel's source value. The source-alpha flag plays no part.
struct PIX_Paint
{
  int op;
  PIX_Pixel colour;
  int alpha;

  PIX_Paint(PIX_Pixel c, PIX_BlendMode mode) : op(mode & 0xFF), colour(c), alpha(PIX_Channel(c, 3)) {}

  bool Draws() const { return op <= PIX_BLEND_HSVADJUST; }

  void Plot(PIX_Pixel* d, int v) const { PIX_CombineByMode(op, d, colour, alpha, v); }

  // The whole-pixel plot of plain lines: in copy mode full weight writes the colour and
  // weight 128 averages each byte exactly.
  void PlotWhole(PIX_Pixel* d, int v) const
  {
    if (op != PIX_BLEND_COPY)
      Plot(d, v);
    else if (v == 256)
      *d = colour;
    else if (v == 128)
      *d = (colour & *d) + (((colour ^ *d) >> 1) & PIX_MASK_HALF);
    else
      Plot(d, v);
  }
};

// Where a shape draws and how: false from Open when it would draw nothing (no pixels, a
// mode that draws nothing, a weight of 0).
struct PIX_ShapeTarget
{
  PIX_Surface surface;
  PIX_Paint paint{0, 0};
  int weight = 0;

  bool Open(PIX_IBitmap* bitmap, PIX_Pixel colour, float alpha, PIX_BlendMode mode, bool storedRows = false)
  {
    paint = PIX_Paint(colour, mode);
    weight = PIX_AlphaWeight(alpha);
    const bool opened = storedRows ? PIX_OpenStoredSurface(bitmap, surface) : PIX_OpenSurface(bitmap, surface);
    return opened && paint.Draws() && weight != 0;
  }
};

// Clamps a wide intermediate into the int32 range.
inline int32_t PIX_ClampToInt(int64_t v)
{
  return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Copy mode fills whole pixels without channel arithmetic at the weights 256, 128, 64 and
// 192 (the colour's alpha byte treated like the others). Used by the rectangle fill and
// the trapezoid rows.
inline bool PIX_IsShortcutWeight(int w) { return w == 256 || w == 128 || w == 64 || w == 192; }
void PIX_FillRowShortcut(PIX_Pixel* row, int32_t count, PIX_Pixel colour, int w);
