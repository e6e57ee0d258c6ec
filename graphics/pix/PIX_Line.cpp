// Clipped lines (plain and antialiased), rectangle outlines, trapezoids and triangles.
#include "graphics/pix/PIX_Draw.h"
#include "graphics/pix/PIX_Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// ---------------------------------------------------------------- PIX_ClipLine

bool PIX_ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height)
{
  // Bits 1 and 2 mark a point left of column 0 or right of column width-1, bits 4 and 8 a point
  // above row 0 or below row height-1; a visible point gets 0.
  auto outcode = [width, height](int32_t x, int32_t y) {
    int code = 0;
    if (x < 0)
      code |= 1;
    if (x >= width)
      code |= 2;
    if (y < 0)
      code |= 4;
    if (y >= height)
      code |= 8;
    return code;
  };

  // Each pass moves one outside end onto the border line of one of its set bits; after 32 passes
  // without settling the segment counts as invisible.
  for (int step = 0; step < 32; ++step)
  {
    const int code1 = outcode(x1, y1);
    const int code2 = outcode(x2, y2);
    if ((code1 | code2) == 0)
      return true;
    // Both ends outside on the same side, so no part of the segment can be visible.
    if (code1 & code2)
      return false;
    // Differences in double cannot overflow as int32 subtraction could. The divisor is never zero:
    // the chosen bit is absent from the other end, so that end lies on another row or column.
    const double dx = double(x2) - double(x1);
    const double dy = double(y2) - double(y1);
    // The first end is clipped while it is outside; only then the second.
    const int code = code1 ? code1 : code2;
    double x;
    double y;
    // The intercept is taken on the last row or column itself, so that the clipped end
    // keeps the line's slope.
    if (code & 8)
    {
      // Example: (0, 0) to (10, 20) with height 10 gives x = trunc(9 x 10 / 20) = 4 on row 9.
      x = x1 + std::trunc((double(height) - 1.0 - y1) * dx / dy);
      y = double(height) - 1.0;
    }
    else if (code & 4)
    {
      x = x1 - std::trunc(y1 * dx / dy);
      y = 0.0;
    }
    else if (code & 2)
    {
      x = double(width) - 1.0;
      y = y1 + std::trunc((double(width) - 1.0 - x1) * dy / dx);
    }
    else
    {
      x = 0.0;
      y = y1 - std::trunc(x1 * dy / dx);
    }
    // The clipped point replaces the end whose code was used; PIX_TruncToInt saturates values that
    // exceed int32.
    if (code == code1)
    {
      x1 = PIX_TruncToInt(x);
      y1 = PIX_TruncToInt(y);
    }
    else
    {
      x2 = PIX_TruncToInt(x);
      y2 = PIX_TruncToInt(y);
    }
  }
  return false;
}

// ---------------------------------------------------------------- PIX_Line

namespace
{
// Copy mode's whole-pixel forms for straight lines at the alphas 1.0, 0.5, 0.25 and 0.75.
bool IsStraightShortcut(float alpha) { return alpha == 1.0f || alpha == 0.5f || alpha == 0.25f || alpha == 0.75f; }

PIX_Pixel StraightShortcut(float alpha, PIX_Pixel c, PIX_Pixel d)
{
  if (alpha == 1.0f)
    return c;
  if (alpha == 0.5f)
    return PIX_MixHalf(c, d);
  if (alpha == 0.25f)
    return PIX_MixQuarter(c, d);
  return PIX_MixThreeQuarters(c, d);
}

// Expects already clipped ends. Walks from the smaller to the larger coordinate, one pixel per
// step along a row or s.step per step down a column; a single point (both differences 0) also
// lands here.
void DrawStraight(const PIX_Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const PIX_Paint& paint,
                  float alpha, int w)
{
  const bool horizontal = y1 == y2;
  const int32_t from = horizontal ? std::min(x1, x2) : std::min(y1, y2);
  const int32_t to = horizontal ? std::max(x1, x2) : std::max(y1, y2);
  PIX_Pixel* p = horizontal ? s.At(from, y1) : s.At(x1, from);
  const ptrdiff_t step = horizontal ? 1 : s.step;
  const bool shortcut = paint.op == PIX_BLEND_COPY && IsStraightShortcut(alpha);
  for (int32_t i = from; i <= to; ++i, p += step)
  {
    if (shortcut)
      *p = StraightShortcut(alpha, paint.colour, *p);
    else
      paint.PlotWhole(p, w);
  }
}

// The caller guarantees |dx| = |dy| = n, so each step p += sx + sy moves one column and one row at
// once.
void DrawDiagonal(const PIX_Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const PIX_Paint& paint,
                  float alpha, int w, bool antialias)
{
  const int32_t n = std::abs(x2 - x1);
  const ptrdiff_t sx = x2 > x1 ? 1 : -1;
  const ptrdiff_t sy = y2 > y1 ? s.step : -s.step;
  PIX_Pixel* p = s.At(x1, y1);
  if (!antialias)
  {
    for (int32_t k = 0; k <= n; ++k, p += sx + sy)
      paint.PlotWhole(p, w);
    return;
  }
  // Three quarters on the point, a quarter on each neighbour towards the second end.
  const PIX_Pixel c = paint.colour;
  // At copy with alpha 1 the three-quarter and quarter shares come from the whole-pixel shifts;
  // otherwise they come from the weights below, e.g. w 256 gives 192 on the point and 64 on each
  // side.
  const bool shifts = paint.op == PIX_BLEND_COPY && alpha == 1.0f;
  const int wPoint = w * 3 / 4;
  const int wSide = w / 4;
  for (int32_t k = 0; k <= n; ++k, p += sx + sy)
  {
    if (shifts)
      *p = PIX_MixThreeQuarters(c, *p);
    else
      paint.Plot(p, wPoint);
    // The last point gets no neighbours: they would lie beyond the second end.
    if (k == n)
      break;
    if (shifts)
    {
      p[sx] = PIX_MixQuarter(c, p[sx]);
      p[sy] = PIX_MixQuarter(c, p[sy]);
    }
    else
    {
      paint.Plot(p + sx, wSide);
      paint.Plot(p + sy, wSide);
    }
  }
}

// Any other slope, drawn from both ends at once in 16.16 steps along the major axis.
void DrawSloped(const PIX_Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const PIX_Paint& paint, int w,
                bool antialias)
{
  // a is the major axis coordinate, b the minor; the caller excludes equal and zero differences,
  // so |b2 - b1| < length.
  const bool xMajor = std::abs(y2 - y1) < std::abs(x2 - x1);
  int32_t a1 = xMajor ? x1 : y1;
  int32_t b1 = xMajor ? y1 : x1;
  int32_t a2 = xMajor ? x2 : y2;
  int32_t b2 = xMajor ? y2 : x2;
  if (a1 > a2)
  {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int32_t length = a2 - a1;
  const int32_t dir = b2 > b1 ? 1 : -1;
  // Minor advance per major step in 16.16, always below 65536; e.g. length 4 and minor rise 1 give
  // u = 16384.
  const int u = int(std::trunc(double(std::abs(b2 - b1)) / double(length) * 65536.0));
  // Pixels drawn as pairs from both ends; length 4 covers 5 pixels, so count 2 plus the middle one
  // below.
  const int32_t count = (length + 1) / 2;
  auto at = [&](int32_t a, int32_t b) { return xMajor ? s.At(a, b) : s.At(b, a); };

  // The start and the end move in step, the end mirroring the start; acc gathers the
  // 16.16 minor fraction and both take a minor step when it reaches the threshold.
  struct Ends
  {
    int32_t startA, startB, endA, endB, dir, u, acc;
    void Advance(int threshold)
    {
      // Plain lines pass 32768, so the minor step falls at the half; e.g. u 16384 steps on the
      // second pass and leaves acc at -32768. Antialiased lines pass 65536.
      if (acc + u >= threshold)
      {
        startB += dir;
        endB -= dir;
        acc += u - 65536;
      }
      else
      {
        acc += u;
      }
      ++startA;
      --endA;
    }
  } e{a1, b1, a2, b2, dir, u, 0};

  if (!antialias)
  {
    for (int32_t i = 0; i < count; ++i)
    {
      paint.PlotWhole(at(e.startA, e.startB), w);
      paint.PlotWhole(at(e.endA, e.endB), w);
      e.Advance(32768);
    }
    // With an even length the two ends meet on one middle pixel still undrawn.
    if (length % 2 == 0)
      paint.PlotWhole(at(e.startA, e.startB), w);
    return;
  }

  // Both end pixels get the full weight; the walk resumes one pixel inwards with acc already
  // holding one step.
  paint.Plot(at(e.startA, e.startB), w);
  paint.Plot(at(e.endA, e.endB), w);
  ++e.startA;
  --e.endA;
  e.acc = u;
  int main = 0;
  int side = 0;
  // fr = acc >> 8 (0..255) splits the weight between the pixel on the line and its minor
  // neighbour; e.g. acc 16384 gives fr 64, main 191 and side 64 at w 256.
  auto weigh = [&]() {
    const int fr = e.acc >> 8;
    main = w == 256 ? 255 - fr : ((255 - fr) * w) >> 8;
    side = w == 256 ? fr : (w * fr) >> 8;
  };
  for (int32_t i = 1; i < count; ++i)
  {
    weigh();
    paint.Plot(at(e.startA, e.startB), main);
    paint.Plot(at(e.startA, e.startB + dir), side);
    paint.Plot(at(e.endA, e.endB), main);
    paint.Plot(at(e.endA, e.endB - dir), side);
    e.Advance(65536);
  }
  if (length % 2 == 0)
  {
    weigh();
    paint.Plot(at(e.startA, e.startB), main);
    paint.Plot(at(e.startA, e.startB + dir), side);
  }
}

// y mirrored for a bitmap stored bottom-up; the shapes then address stored rows.
int32_t StoredY(PIX_IBitmap* bitmap, const PIX_Surface& s, int32_t y)
{
  // The sum is formed in int64 so height - 1 - y cannot overflow before it is clamped.
  return bitmap->IsFlipped() ? PIX_ClampToInt(int64_t(s.height) - 1 - y) : y;
}
} // namespace

void PIX_Line(PIX_IBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, PIX_Pixel colour, float alpha,
              PIX_BlendMode mode, bool antialias)
{
  PIX_ShapeTarget t;
  if (!t.Open(bitmap, colour, alpha, mode, true))
    return;
  // Rows are mirrored before clipping, because clipping and drawing work on stored rows.
  y1 = StoredY(bitmap, t.surface, y1);
  y2 = StoredY(bitmap, t.surface, y2);
  if (!PIX_ClipLine(x1, y1, x2, y2, t.surface.width, t.surface.height))
    return;
  const int32_t dx = std::abs(x2 - x1);
  const int32_t dy = std::abs(y2 - y1);
  if (dx == 0 || dy == 0)
    DrawStraight(t.surface, x1, y1, x2, y2, t.paint, alpha, t.weight);
  else if (dx == dy)
    DrawDiagonal(t.surface, x1, y1, x2, y2, t.paint, alpha, t.weight, antialias);
  else
    DrawSloped(t.surface, x1, y1, x2, y2, t.paint, t.weight, antialias);
}

void PIX_DrawRect(PIX_IBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, PIX_Pixel colour, float alpha,
                  PIX_BlendMode mode)
{
  // x + w in int64 and clamped; the outline spans w + 1 columns and h + 1 rows, each corner drawn
  // twice.
  const int32_t right = PIX_ClampToInt(int64_t(x) + w);
  const int32_t bottom = PIX_ClampToInt(int64_t(y) + h);
  PIX_Line(bitmap, x, y, right, y, colour, alpha, mode, false);
  PIX_Line(bitmap, right, y, right, bottom, colour, alpha, mode, false);
  PIX_Line(bitmap, right, bottom, x, bottom, colour, alpha, mode, false);
  PIX_Line(bitmap, x, bottom, x, y, colour, alpha, mode, false);
}

// ---------------------------------------------------------------- trapezoids and triangles

namespace
{
// One edge of a trapezoid stepping down in 16.16: the fraction accumulates the step's
// magnitude and the integer part moves x in the step's direction.
struct TrapezoidEdge
{
  int64_t x;
  int64_t step;
  int64_t fraction = 0;

  TrapezoidEdge(int64_t top, int64_t bottom, double perRow) : x(top)
  {
    const double limit = double(1 << 29);
    // step is the x change per row in 16.16. Limiting it to 2^29 in magnitude keeps |step| x rows
    // within int64 when Advance skips many rows.
    step = int64_t(std::trunc(std::clamp(double(bottom - top) * perRow, -limit, limit)));
  }

  void Advance(int64_t rows)
  {
    // The magnitude accumulates so both directions truncate alike. Example: x from 0 to 10 over 4
    // rows gives step 163840; the first row adds 2 with 32768 left, the second adds 3, reaching 5.
    fraction += (step < 0 ? -step : step) * rows;
    const int64_t whole = fraction >> 16;
    x += step < 0 ? -whole : whole;
    fraction &= 0xFFFF;
  }
};

void FillTrapezoidOn(const PIX_Surface& s, int64_t topX1, int64_t topX2, int64_t topY, int64_t bottomX1,
                     int64_t bottomX2, int64_t bottomY, const PIX_Paint& paint, int w)
{
  if (topY > bottomY)
  {
    std::swap(topX1, bottomX1);
    std::swap(topX2, bottomX2);
    std::swap(topY, bottomY);
  }
  int64_t topLeft = std::min(topX1, topX2);
  int64_t topRight = std::max(topX1, topX2);
  int64_t bottomLeft = std::min(bottomX1, bottomX2);
  int64_t bottomRight = std::max(bottomX1, bottomX2);
  // Wholly left, right, above or below the bitmap: nothing to draw.
  if ((topRight < 0 && bottomRight < 0) || (topLeft >= s.width && bottomLeft >= s.width) || bottomY < 0 ||
      topY >= s.height)
    return;
  // When both ends lie at or past a border that edge becomes vertical on it; each row is clamped
  // to the border anyway, so the spans stay the same.
  if (topLeft <= 0 && bottomLeft <= 0)
    topLeft = bottomLeft = 0;
  if (topRight >= s.width - 1 && bottomRight >= s.width - 1)
    topRight = bottomRight = s.width - 1;

  // A single-row trapezoid has no slope; both edges stay at their top x.
  const double perRow = bottomY == topY ? 0.0 : 65536.0 / double(bottomY - topY);
  TrapezoidEdge left(topLeft, bottomLeft, perRow);
  TrapezoidEdge right(topRight, bottomRight, perRow);
  int64_t y = topY;
  // Rows above the bitmap are skipped in one Advance per edge.
  if (y < 0)
  {
    left.Advance(-y);
    right.Advance(-y);
    y = 0;
  }
  const int64_t lastRow = std::min<int64_t>(bottomY, s.height - 1);
  const bool shortcut = paint.op == PIX_BLEND_COPY && PIX_IsShortcutWeight(w);
  for (; y <= lastRow; ++y)
  {
    const int64_t from = std::max<int64_t>(left.x, 0);
    // The right edge is inclusive, hence the + 1.
    const int64_t to = std::min<int64_t>(right.x + 1, s.width);
    if (from < to)
    {
      PIX_Pixel* row = s.At(int32_t(from), int32_t(y));
      const int32_t count = int32_t(to - from);
      if (shortcut)
        PIX_FillRowShortcut(row, count, paint.colour, w);
      else
        for (int32_t i = 0; i < count; ++i)
          paint.Plot(row + i, w);
    }
    left.Advance(1);
    right.Advance(1);
  }
}
} // namespace

void PIX_FillTrapezoid(PIX_IBitmap* bitmap, int32_t topX1, int32_t topX2, int32_t topY, int32_t bottomX1,
                       int32_t bottomX2, int32_t bottomY, PIX_Pixel colour, float alpha, PIX_BlendMode mode)
{
  PIX_ShapeTarget t;
  if (t.Open(bitmap, colour, alpha, mode))
    FillTrapezoidOn(t.surface, topX1, topX2, topY, bottomX1, bottomX2, bottomY, t.paint, t.weight);
}

namespace
{
struct Vertex
{
  int64_t x;
  int64_t y;
};

// The next vertex of an edge leaving vertex `from`: among the later vertices on another
// row, the smallest slope for the left edge and the largest for the right, the later one
// on a tie. -1 when there is none.
int NextVertex(const Vertex (&v)[3], int from, bool leftEdge)
{
  int best = -1;
  float bestSlope = 0.0f;
  for (int i = from + 1; i < 3; ++i)
  {
    if (v[i].y == v[from].y)
      continue;
    // Single precision slope; the float compare decides which later vertex each edge heads for.
    const float slope = float(v[i].x - v[from].x) / float(v[i].y - v[from].y);
    if (best < 0 || (leftEdge ? slope <= bestSlope : slope >= bestSlope))
    {
      best = i;
      bestSlope = slope;
    }
  }
  return best;
}

struct TriangleEdge
{
  int upper;
  int next;
  bool leftEdge;

  // The edge's x on row y, from its upper vertex in single precision.
  int64_t XAt(const Vertex (&v)[3], int64_t y) const
  {
    const Vertex& a = v[upper];
    // Before the upper vertex, or with no next vertex, the edge stays at its upper x; past the
    // next vertex it stays there too.
    if (next < 0 || y <= a.y)
      return a.x;
    const Vertex& b = v[next];
    if (y >= b.y)
      return b.x;
    const float offset = float(b.x - a.x) / float(b.y - a.y) * float(y - a.y);
    return a.x + int64_t(std::trunc(std::clamp(offset, -1e15f, 1e15f)));
  }
};
} // namespace

void PIX_FillTriangle(PIX_IBitmap* bitmap, const int32_t x[3], const int32_t y[3], PIX_Pixel colour, float alpha,
                      PIX_BlendMode mode)
{
  PIX_ShapeTarget t;
  if (!x || !y || !t.Open(bitmap, colour, alpha, mode, true))
    return;
  const PIX_Surface& s = t.surface;

  Vertex v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = {x[i], StoredY(bitmap, s, y[i])};
  // Sorted top to bottom, left to right within a row.
  std::sort(v, v + 3, [](const Vertex& a, const Vertex& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });

  // All three on one row: after the sort v[0] is the leftmost and v[2] the rightmost.
  if (v[0].y == v[2].y)
  {
    if (v[0].y >= 0 && v[0].y < s.height)
      FillTrapezoidOn(s, v[0].x, v[2].x, v[0].y, v[0].x, v[2].x, v[0].y, t.paint, t.weight);
    return;
  }

  // With a flat top the right edge starts at v[1], the right vertex of that row, and the left edge
  // at v[0].
  const int rightStart = v[1].y == v[0].y ? 1 : 0;
  TriangleEdge left{0, NextVertex(v, 0, true), true};
  TriangleEdge right{rightStart, NextVertex(v, rightStart, false), false};
  int64_t row = v[0].y;
  while (left.next >= 0 || right.next >= 0)
  {
    // A band runs down to the nearer of the two edges' next vertices.
    int64_t end = INT64_MAX;
    for (const TriangleEdge* e : {&left, &right})
      if (e->next >= 0)
        end = std::min(end, v[e->next].y);
    FillTrapezoidOn(s, left.XAt(v, row), right.XAt(v, row), row, left.XAt(v, end), right.XAt(v, end), end, t.paint,
                    t.weight);
    // The band's last row belongs to it: an edge ending there moves on below it.
    for (TriangleEdge* e : {&left, &right})
    {
      if (e->next >= 0 && v[e->next].y == end)
      {
        e->upper = e->next;
        e->next = NextVertex(v, e->upper, e->leftEdge);
      }
    }
    // The next band starts one row below, so the shared row is filled once.
    row = end + 1;
  }
}
