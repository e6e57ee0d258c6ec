// Blit, rectangle fill and blur, and the row addressing every drawing operation uses.
#include "graphics/pix/PIX_Draw.h"
#include "graphics/pix/PIX_Surface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Fills a surface with the bitmap's rows, failing on a null bitmap, missing bits, a span that is
// not positive, or an empty size; when logical is true a flipped bitmap is addressed from its last
// stored row backwards, so row 0 is always the top row.
bool OpenRows(PIX_IBitmap* bitmap, PIX_Surface& out, bool logical)
{
  if (!bitmap)
    return false;
  PIX_Pixel* bits = bitmap->GetBits();
  const int32_t span = bitmap->GetRowSpan();
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  if (!bits || span <= 0 || width < 1 || height < 1)
    return false;
  out.width = width;
  out.height = height;
  if (logical && bitmap->IsFlipped())
  {
    // With height 4 and span 8, row0 is bits + 24 and step -8, so logical row 3 is stored row 0.
    out.row0 = bits + ptrdiff_t(height - 1) * span;
    out.step = -ptrdiff_t(span);
  }
  else
  {
    out.row0 = bits;
    out.step = span;
  }
  return true;
}

// The bitmap PIX_Blur works on; it is set only through PIX_SetGlyphBitmap.
PIX_IBitmap* g_glyphBitmap = nullptr;
} // namespace

bool PIX_OpenSurface(PIX_IBitmap* bitmap, PIX_Surface& out) { return OpenRows(bitmap, out, true); }

bool PIX_OpenStoredSurface(PIX_IBitmap* bitmap, PIX_Surface& out) { return OpenRows(bitmap, out, false); }

// Only the weights 256, 128, 64 and 192 draw: 256 stores the colour and the others mix it with
// each existing pixel; any other weight leaves the row untouched, so callers check
// PIX_IsShortcutWeight first.
void PIX_FillRowShortcut(PIX_Pixel* row, int32_t count, PIX_Pixel colour, int w)
{
  switch (w)
  {
  case 256:
    std::fill(row, row + count, colour);
    break;
  case 128:
    for (int32_t i = 0; i < count; ++i)
      row[i] = PIX_MixHalf(colour, row[i]);
    break;
  case 64:
    for (int32_t i = 0; i < count; ++i)
      row[i] = PIX_MixQuarter(colour, row[i]);
    break;
  case 192:
    for (int32_t i = 0; i < count; ++i)
      row[i] = PIX_MixThreeQuarters(colour, row[i]);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------- PIX_Blit

namespace
{
// Both surfaces are opened logically; destX/destY and srcX/srcY are the matching top-left corners,
// and width and height give the common size.
struct BlitArea
{
  PIX_Surface dest;
  PIX_Surface src;
  int32_t destX;
  int32_t destY;
  int32_t srcX;
  int32_t srcY;
  int32_t width;
  int32_t height;

  // f(destination pixel, source pixel) over the whole area.
  template <class F>
  void ForEach(F f) const
  {
    for (int32_t j = 0; j < height; ++j)
    {
      // Rows are addressed through At for each line, so padded and flipped surfaces work alike.
      PIX_Pixel* d = dest.At(destX, destY + j);
      const PIX_Pixel* s = src.At(srcX, srcY + j);
      for (int32_t i = 0; i < width; ++i)
        f(d + i, s[i]);
    }
  }
};

// A negative start becomes 0 and the other side moves forward by as much.
void MoveToZero(int64_t& start, int64_t& other)
{
  // With start -3 and other 10 this gives start 0 and other 13.
  if (start < 0)
  {
    other -= start;
    start = 0;
  }
}

// The clipped area of a blit; false when nothing is left of it.
bool ClipBlit(PIX_IBitmap* dest, PIX_IBitmap* src, int32_t x, int32_t y, const int32_t* srcRect, BlitArea& area)
{
  // 64-bit so that far-off positions and rectangles cannot overflow.
  const int64_t srcWidth = src->GetWidth();
  const int64_t srcHeight = src->GetHeight();
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = srcWidth;
  int64_t bottom = srcHeight;
  int64_t dx = x;
  int64_t dy = y;
  if (srcRect)
  {
    left = srcRect[0];
    top = srcRect[1];
    // srcRect holds left, top, right and bottom, with right and bottom exclusive and capped to the
    // source size.
    right = std::min<int64_t>(srcRect[2], srcWidth);
    bottom = std::min<int64_t>(srcRect[3], srcHeight);
    // A rectangle reaching left of or above the source moves the destination instead.
    MoveToZero(left, dx);
    MoveToZero(top, dy);
  }
  // A destination left of or above the bitmap enters the source further in.
  MoveToZero(dx, left);
  MoveToZero(dy, top);
  const int64_t destWidth = dest->GetWidth();
  const int64_t destHeight = dest->GetHeight();
  // A destination past the right or bottom edge leaves nothing.
  if (dx >= destWidth || dy >= destHeight)
    return false;
  // With a source 100 wide and x -10, dx becomes 0 and left 10; a destination 50 wide gives
  // min(100, 10 + 50 - 0) - 10 = 50.
  const int64_t width = std::min(right, left + destWidth - dx) - left;
  const int64_t height = std::min(bottom, top + destHeight - dy) - top;
  if (width <= 0 || height <= 0)
    return false;
  // The surfaces are opened only after clipping has left something to draw.
  if (!PIX_OpenSurface(dest, area.dest) || !PIX_OpenSurface(src, area.src))
    return false;
  area.destX = int32_t(dx);
  area.destY = int32_t(dy);
  area.srcX = int32_t(left);
  area.srcY = int32_t(top);
  area.width = int32_t(width);
  area.height = int32_t(height);
  return true;
}

int SourceAlpha(PIX_Pixel s) { return PIX_Channel(s, 3); }
} // namespace

void PIX_Blit(PIX_IBitmap* dest, PIX_IBitmap* src, int32_t x, int32_t y, const int32_t* srcRect, float alpha,
              PIX_BlendMode mode)
{
  // Alpha 0 draws nothing in any mode, channel copy included.
  if (!dest || !src || alpha == 0.0f)
    return;
  BlitArea area;
  if (!ClipBlit(dest, src, x, y, srcRect, area))
    return;

  // A low byte of 0xF0 or more is a channel copy, which ignores alpha; bits 2 and 3 choose the
  // destination byte and bits 0 and 1 the source byte, so 0xF0 | (3 << 2) | 1 copies the green
  // byte into the alpha byte.
  const int op = mode & 0xFF;
  if (op >= PIX_BLEND_CHANNEL_COPY)
  {
    const int destShift = 8 * ((mode >> 2) & 3);
    const int srcShift = 8 * (mode & 3);
    const PIX_Pixel keep = ~(PIX_Pixel(0xFF) << destShift);
    area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { *d = (*d & keep) | ((s >> srcShift) & 0xFF) << destShift; });
    return;
  }

  // Keeps the operation and the source-alpha flag and drops every other bit.
  const int kind = mode & (0xFF | PIX_BLEND_USE_SOURCE_ALPHA);
  if (kind == PIX_BLEND_COPY && alpha == 1.0f)
  {
    for (int32_t j = 0; j < area.height; ++j)
      std::memcpy(area.dest.At(area.destX, area.destY + j), area.src.At(area.srcX, area.srcY + j),
                  size_t(area.width) * sizeof(PIX_Pixel));
    return;
  }
  // Exactly half alpha takes the cheaper half mix.
  if (kind == PIX_BLEND_COPY && alpha == 0.5f)
  {
    area.ForEach([](PIX_Pixel* d, PIX_Pixel s) { *d = PIX_MixHalf(*d, s); });
    return;
  }

  // Alpha becomes an integer weight; a weight that rounds to 0 draws nothing.
  const int w = PIX_AlphaWeight(alpha);
  if (w == 0)
    return;
  switch (kind)
  {
  case PIX_BLEND_COPY:
  case PIX_BLEND_ADD:
  case PIX_BLEND_DODGE:
  case PIX_BLEND_MULTIPLY:
  case PIX_BLEND_OVERLAY:
  case PIX_BLEND_HSVADJUST:
    // PIX_DispatchMode picks the combine function once, so the pixel loop holds no switch; each
    // pixel gets its own alpha and the shared weight.
    PIX_DispatchMode(kind, [&](auto combine) {
      area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { combine(d, s, SourceAlpha(s), w); });
    });
    break;
  case PIX_BLEND_COPY | PIX_BLEND_USE_SOURCE_ALPHA:
    // At full weight the unweighted variant is used.
    if (w == 256)
      area.ForEach([](PIX_Pixel* d, PIX_Pixel s) { PIX_CombineCopySourceAlpha(d, s, SourceAlpha(s)); });
    else
      area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { PIX_CombineCopySourceAlphaWeighted(d, s, SourceAlpha(s), w); });
    break;
  case PIX_BLEND_ADD | PIX_BLEND_USE_SOURCE_ALPHA:
    area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { PIX_CombineAddSourceAlpha(d, s, SourceAlpha(s), w); });
    break;
  case PIX_BLEND_DODGE | PIX_BLEND_USE_SOURCE_ALPHA:
    area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { PIX_CombineDodgeSourceAlpha(d, s, SourceAlpha(s), w); });
    break;
  case PIX_BLEND_MULTIPLY | PIX_BLEND_USE_SOURCE_ALPHA:
    area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) { PIX_CombineMultiplySourceAlpha(d, s, SourceAlpha(s), w); });
    break;
  case PIX_BLEND_OVERLAY | PIX_BLEND_USE_SOURCE_ALPHA:
  // These two scale the weight by each pixel's alpha through PIX_SourceAlphaWeight and hand
  // PIX_CombineByMode the bare operation.
  case PIX_BLEND_HSVADJUST | PIX_BLEND_USE_SOURCE_ALPHA:
    area.ForEach([=](PIX_Pixel* d, PIX_Pixel s) {
      const int sa = SourceAlpha(s);
      PIX_CombineByMode(kind & 0xFF, d, s, sa, PIX_SourceAlphaWeight(w, sa));
    });
    break;
  // Any other operation or flag combination draws nothing.
  default:
    break;
  }
}

// ---------------------------------------------------------------- PIX_FillRect

void PIX_FillRect(PIX_IBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, PIX_Pixel colour, float alpha,
                  PIX_BlendMode mode)
{
  if (!bitmap)
    return;
  // With the flag, the colour's alpha byte scales alpha; 0.5 with byte 255 stays 0.5, and with
  // byte 0 it becomes 0, so nothing is drawn.
  if (mode & PIX_BLEND_USE_SOURCE_ALPHA)
    alpha = alpha * (float(PIX_Channel(colour, 3)) / 255.0f);
  PIX_Surface s;
  if (alpha == 0.0f || !PIX_OpenSurface(bitmap, s))
    return;

  int64_t left = x;
  int64_t top = y;
  int64_t width = w;
  int64_t height = h;
  // A rectangle starting left of the bitmap loses the part outside; x -5 and w 20 give left 0 and
  // width 15.
  if (left < 0)
  {
    width += left;
    left = 0;
  }
  if (width < 1 || left >= s.width)
    return;
  if (top < 0)
  {
    height += top;
    top = 0;
  }
  if (height < 1 || top >= s.height)
    return;
  // Rows and columns are capped at the bitmap's bottom and right edges.
  const int32_t rows = int32_t(std::min<int64_t>(s.height - top, height));
  const int32_t cols = int32_t(std::min<int64_t>(s.width - left, width));

  const int op = mode & 0xFF;
  const int weight = PIX_AlphaWeight(alpha);
  // Copy at one of the four shortcut weights fills rows without a combine function.
  if (op == PIX_BLEND_COPY && PIX_IsShortcutWeight(weight))
  {
    for (int32_t j = 0; j < rows; ++j)
      PIX_FillRowShortcut(s.At(int32_t(left), int32_t(top) + j), cols, colour, weight);
    return;
  }
  // Any operation above PIX_BLEND_HSVADJUST, channel copy included, draws nothing here.
  if (weight == 0 || op > PIX_BLEND_HSVADJUST)
    return;
  // The weight stands in for the source alpha, so the alpha byte moves towards the weight.
  PIX_DispatchMode(op, [&](auto combine) {
    for (int32_t j = 0; j < rows; ++j)
    {
      PIX_Pixel* row = s.At(int32_t(left), int32_t(top) + j);
      for (int32_t i = 0; i < cols; ++i)
        combine(row + i, colour, weight, weight);
    }
  });
}

// ---------------------------------------------------------------- PIX_Blur

void PIX_SetGlyphBitmap(PIX_IBitmap* bitmap) { g_glyphBitmap = bitmap; }

PIX_IBitmap* PIX_GetGlyphBitmap() { return g_glyphBitmap; }

void PIX_Blur(int32_t width, int32_t height) { PIX_BlurBitmap(g_glyphBitmap, width, height); }

void PIX_BlurBitmap(PIX_IBitmap* bitmap, int32_t width, int32_t height)
{
  PIX_Surface s;
  if (!PIX_OpenSurface(bitmap, s))
    return;
  // Only the top-left width x height region is blurred, capped to the bitmap.
  const int32_t w = std::min(width, s.width);
  const int32_t h = std::min(height, s.height);
  // The edge cases below assume at least two rows and two columns.
  if (w < 2 || h < 2)
    return;

  // The unblurred copies of the last two rows: the row above must be read as it was.
  constexpr int32_t kStackWidth = 1024;
  // Up to 1024 pixels the two saved rows live on the stack; a wider region tries the heap, and a
  // failed allocation leaves saved null.
  PIX_Pixel stackRows[2][kStackWidth];
  std::unique_ptr<PIX_Pixel[]> heapRows;
  PIX_Pixel* saved[2] = {nullptr, nullptr};
  if (w <= kStackWidth)
  {
    saved[0] = stackRows[0];
    saved[1] = stackRows[1];
  }
  else
  {
    heapRows.reset(new (std::nothrow) PIX_Pixel[size_t(w) * 2]);
    if (heapRows)
    {
      saved[0] = heapRows.get();
      saved[1] = heapRows.get() + w;
    }
  }

  for (int32_t y = 0; y < h; ++y)
  {
    PIX_Pixel* row = s.Row(y);
    const bool firstRow = y == 0;
    const bool lastRow = y == h - 1;
    // The last row, and every row when no copy could be had, sees the row above blurred.
    const PIX_Pixel* above = firstRow ? nullptr : (lastRow || !saved[0]) ? s.Row(y - 1) : saved[(y - 1) & 1];
    const PIX_Pixel* below = lastRow ? nullptr : s.Row(y + 1);
    // The row is saved before it is overwritten, into the buffer chosen by row parity, so the next
    // row reads it unblurred; the last row has no next row and needs no copy.
    if (saved[0] && !lastRow)
      std::memcpy(saved[y & 1], row, size_t(w) * sizeof(PIX_Pixel));

    // left holds the previous pixel's original value, because row[x - 1] has already been
    // overwritten; right is still unblurred.
    PIX_Pixel left = 0;
    for (int32_t x = 0; x < w; ++x)
    {
      const PIX_Pixel c = row[x];
      const bool firstCol = x == 0;
      const bool lastCol = x == w - 1;
      const PIX_Pixel right = lastCol ? 0 : row[x + 1];
      const PIX_Pixel horizontal = firstCol ? right : left;
      const PIX_Pixel vertical = firstRow ? below[x] : above[x];
      // The weights always sum to one: inside, 1/2 + 4 x 1/8; on an edge, the missing neighbour's
      // share goes to the opposite one, giving 1/2 + 1/4 + 1/8 + 1/8; in a corner, 1/2 + 1/4 +
      // 1/4.
      PIX_Pixel out = PIX_Half(c);
      if ((firstRow || lastRow) && (firstCol || lastCol))
        out += PIX_Quarter(horizontal) + PIX_Quarter(vertical);
      else if (firstRow || lastRow)
        out += PIX_Quarter(vertical) + PIX_Eighth(left) + PIX_Eighth(right);
      else if (firstCol || lastCol)
        out += PIX_Quarter(horizontal) + PIX_Eighth(above[x]) + PIX_Eighth(below[x]);
      else
        out += PIX_Eighth(left) + PIX_Eighth(right) + PIX_Eighth(above[x]) + PIX_Eighth(below[x]);
      left = c;
      row[x] = out;
    }
  }
}
