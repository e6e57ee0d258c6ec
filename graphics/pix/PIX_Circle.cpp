// Antialiased circle outlines, the small-circle masks, arcs and rounded rectangles.
#include "graphics/pix/PIX_Draw.h"
#include "graphics/pix/PIX_Surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Beyond these a circle is no longer a drawing: the outline loop runs about r / sqrt(2)
// steps, and centres must stay far inside the int range once rounded.
constexpr float kMaxRadius = 32768.0f;
constexpr float kMaxCentre = 1.0e9f;
// Angles beyond this have lost the precision to mean a particular point.
constexpr float kMaxAngle = 65536.0f;

constexpr float kTwoPi = 6.2831855f;
constexpr double kQuarterTurn = 1.5707963705062866;

bool IsDrawableCircle(float cx, float cy, float r)
{
  return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r >= 0.0f && r <= kMaxRadius &&
         std::fabs(cx) <= kMaxCentre && std::fabs(cy) <= kMaxCentre;
}

// Half-open rectangle of pixels the outline may touch; unchecked when the whole circle is
// known to lie inside the bitmap.
struct ClipBox
{
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool check;
};

// The outline: the four axis points split by the radius' fraction, then one octant with
// one square root per step, mirrored eight ways.
void DrawOutline(const PIX_Surface& s, float cx, float cy, float r, const PIX_Paint& paint, int w,
                 const ClipBox& box)
{
  const int32_t xc = int32_t(std::trunc(cx + 0.5f));
  const int32_t yc = int32_t(std::trunc(cy + 0.5f));
  const int32_t ri = int32_t(std::trunc(r));
  auto plot = [&](int32_t x, int32_t y, int v) {
    if (box.check && (x < box.left || x >= box.right || y < box.top || y >= box.bottom))
      return;
    paint.Plot(s.At(x, y), v);
  };

  const int outerAxis = int(std::trunc((r - std::floor(r)) * float(w)));
  const int innerAxis = w - outerAxis;
  plot(xc, yc - ri - 1, outerAxis);
  plot(xc, yc + ri + 1, outerAxis);
  plot(xc - ri - 1, yc, outerAxis);
  plot(xc + ri + 1, yc, outerAxis);
  plot(xc, yc - ri, innerAxis);
  plot(xc, yc + ri, innerAxis);
  plot(xc - ri, yc, innerAxis);
  plot(xc + ri, yc, innerAxis);

  // Each step plots its eight outer and eight inner points; where the step's mirrored
  // points fall on the same pixels as its first ones (next to the 45-degree diagonal),
  // those pixels are plotted once, so that the outline keeps its eight-fold symmetry
  // without any pixel weighing double.
  const float r2 = r * r;
  for (int32_t k = 1;; ++k)
  {
    const double f = std::sqrt(double(r2) - double(k) * double(k));
    if (std::isnan(f) || int32_t(std::trunc(f + 0.5)) < k)
      break;
    const int32_t fi = int32_t(std::trunc(f));
    const int outer = int(std::trunc((f - std::floor(f)) * w));
    const int inner = w - outer;
    plot(xc - k, yc - fi - 1, outer);
    plot(xc + k, yc - fi - 1, outer);
    plot(xc - k, yc + fi + 1, outer);
    plot(xc + k, yc + fi + 1, outer);
    plot(xc - fi, yc - k, inner);
    plot(xc + fi, yc - k, inner);
    plot(xc - k, yc + fi, inner);
    plot(xc + k, yc + fi, inner);
    if (fi + 1 != k)
    {
      plot(xc - fi - 1, yc - k, outer);
      plot(xc + fi + 1, yc - k, outer);
      plot(xc - fi - 1, yc + k, outer);
      plot(xc + fi + 1, yc + k, outer);
    }
    if (fi != k)
    {
      plot(xc - k, yc - fi, inner);
      plot(xc + k, yc - fi, inner);
      plot(xc - fi, yc + k, inner);
      plot(xc + fi, yc + k, inner);
    }
  }
}

// ---- the small-circle masks, rows top to bottom

const uint8_t kMask15[] = {79, 255, 255, 79, 255, 15, 15, 255, 255, 15, 15, 255, 79, 255, 255, 79};

const uint8_t kMask20[] = {15,  191, 255, 191, 15,  191, 209, 79,  209, 191, 255, 79, 0,
                           79,  255, 191, 209, 79,  209, 191, 15,  191, 255, 191, 15};

const uint8_t kMask25[] = {15,  191, 255, 255, 191, 15,  191, 209, 79, 79, 209, 191,
                           255, 79,  0,   0,   79,  255, 255, 79,  0,  0,  79,  255,
                           191, 209, 79,  79,  209, 191, 15,  191, 255, 255, 191, 15};

const uint8_t kMask30[] = {0,   143, 255, 255, 255, 143, 0,   143, 255, 97,  64,  97,  255,
                           143, 255, 112, 0,   0,   0,   112, 255, 255, 48,  0,   0,   0,
                           48,  255, 255, 112, 0,   0,   0,   112, 255, 143, 255, 97,  64,
                           97,  255, 143, 0,   143, 255, 255, 255, 143, 0};

const uint8_t kMask35[] = {0,   79,  222, 255, 255, 222, 79,  0,   79,  255, 176, 64,  64,  176, 255, 79,
                           222, 176, 0,   0,   0,   0,   176, 222, 255, 64,  0,   0,   0,   0,   64,  255,
                           255, 64,  0,   0,   0,   0,   64,  255, 222, 176, 0,   0,   0,   0,   176, 222,
                           79,  255, 176, 64,  64,  176, 255, 79,  0,   79,  222, 255, 255, 222, 79,  0};

const uint8_t kMask40[] = {0,   31,  176, 255, 255, 255, 176, 31,  0,   31,  240, 209, 79,  64,  79,  209, 240,
                           31,  176, 209, 15,  0,   0,   0,   15,  209, 176, 255, 79,  0,   0,   0,   0,   0,
                           79,  255, 255, 48,  0,   0,   0,   0,   0,   48,  255, 255, 79,  0,   0,   0,   0,
                           0,   79,  255, 176, 209, 15,  0,   0,   0,   15,  209, 176, 31,  240, 209, 79,  64,
                           79,  209, 240, 31,  0,   31,  176, 255, 255, 255, 176, 31,  0};

struct SmallCircleMask
{
  float radius;
  int32_t size;
  const uint8_t* coverage;
};

const SmallCircleMask kSmallCircles[] = {
    {1.5f, 4, kMask15}, {2.0f, 5, kMask20}, {2.5f, 6, kMask25},
    {3.0f, 7, kMask30}, {3.5f, 8, kMask35}, {4.0f, 9, kMask40},
};
} // namespace

void PIX_DrawAlphaMask(PIX_IBitmap* bitmap, int32_t x, int32_t y, PIX_Pixel colour, const uint8_t* mask,
                       int32_t maskWidth, int32_t maskRowStep, int32_t maskHeight, float alpha, PIX_BlendMode mode)
{
  PIX_ShapeTarget t;
  if (!mask || !t.Open(bitmap, colour, alpha, mode))
    return;
  const PIX_Surface& s = t.surface;
  // A mask starting left of or above the bitmap is entered at the matching offset.
  const int64_t firstCol = std::max<int64_t>(0, -int64_t(x));
  const int64_t firstRow = std::max<int64_t>(0, -int64_t(y));
  const int64_t endCol = std::min<int64_t>(maskWidth, int64_t(s.width) - x);
  const int64_t endRow = std::min<int64_t>(maskHeight, int64_t(s.height) - y);
  for (int64_t j = firstRow; j < endRow; ++j)
  {
    const uint8_t* coverage = mask + j * maskRowStep;
    PIX_Pixel* row = s.Row(int32_t(y + j));
    for (int64_t i = firstCol; i < endCol; ++i)
      if (coverage[i] != 0)
        t.paint.Plot(row + (x + i), t.weight * coverage[i] / 256);
  }
}

bool PIX_DrawSmallCircle(PIX_IBitmap* bitmap, float cx, float cy, float r, PIX_Pixel colour, float alpha,
                         PIX_BlendMode mode)
{
  for (const SmallCircleMask& m : kSmallCircles)
  {
    if (r != m.radius)
      continue;
    if (!std::isfinite(cx) || !std::isfinite(cy))
      return false;
    // trunc, not floor: the mask's corner is taken towards zero.
    PIX_DrawAlphaMask(bitmap, PIX_TruncToInt(cx - r), PIX_TruncToInt(cy - r), colour, m.coverage, m.size, m.size,
                      m.size, alpha, mode);
    return true;
  }
  return false;
}

void PIX_Circle(PIX_IBitmap* bitmap, float cx, float cy, float r, PIX_Pixel colour, float alpha, PIX_BlendMode mode)
{
  PIX_Surface s;
  if (!PIX_OpenSurface(bitmap, s) || !IsDrawableCircle(cx, cy, r))
    return;
  const int32_t x = int32_t(std::trunc(cx));
  const int32_t y = int32_t(std::trunc(cy));
  const int32_t ri = int32_t(std::trunc(r));
  if (x + ri < -2 || y + ri < -2 || x - ri > s.width + 2 || y - ri > s.height + 2)
    return;
  PIX_ShapeTarget t;
  if (PIX_DrawSmallCircle(bitmap, cx, cy, r, colour, alpha, mode) || !t.Open(bitmap, colour, alpha, mode))
    return;
  const bool inside = cx - r - 2 >= 0 && cy - r - 2 >= 0 && cx + r + 2 < float(s.width) && cy + r + 2 < float(s.height);
  DrawOutline(s, cx, cy, r, t.paint, t.weight, ClipBox{0, 0, s.width, s.height, !inside});
}

void PIX_Arc(PIX_IBitmap* bitmap, float cx, float cy, float r, float angle1, float angle2, PIX_Pixel colour,
             float alpha, PIX_BlendMode mode)
{
  if (!bitmap || !IsDrawableCircle(cx, cy, r) || !std::isfinite(angle1) || !std::isfinite(angle2) ||
      std::fabs(angle1) > kMaxAngle || std::fabs(angle2) > kMaxAngle)
    return;
  if (angle1 > angle2)
    std::swap(angle1, angle2);
  if (angle2 - angle1 >= kTwoPi)
  {
    PIX_Circle(bitmap, cx, cy, r, colour, alpha, mode);
    return;
  }
  // Bring the span near zero so that the pieces below start from a small angle.
  if (angle2 >= kTwoPi)
  {
    const float moved = std::fmod(angle2, kTwoPi);
    angle1 += moved - angle2;
    angle2 = moved;
  }
  else if (angle1 <= -kTwoPi)
  {
    const float moved = std::fmod(angle1, kTwoPi);
    angle2 += moved - angle1;
    angle1 = moved;
  }

  PIX_ShapeTarget t;
  if (!t.Open(bitmap, colour, alpha, mode))
    return;
  const PIX_Surface& s = t.surface;

  // The arc is cut at every quarter turn; each piece draws the whole outline clipped to the
  // box between its two rounded end points. Raising by a whole turn keeps the angles
  // positive, so floor gives the quadrant.
  const int32_t xc = int32_t(std::trunc(cx + 0.5f));
  const int32_t yc = int32_t(std::trunc(cy + 0.5f));
  const double first = double(angle1) + 4.0 * kQuarterTurn;
  const double last = double(angle2) + 4.0 * kQuarterTurn;
  auto endPoint = [&](double angle, int32_t& x, int32_t& y) {
    x = PIX_TruncToInt(double(cx) + double(r) * std::sin(angle) + 0.5);
    y = PIX_TruncToInt(double(cy) - double(r) * std::cos(angle) + 0.5);
  };
  double start = first;
  for (double quadrant = std::floor(first / kQuarterTurn); start < last; quadrant += 1.0)
  {
    const double end = std::min(last, (quadrant + 1.0) * kQuarterTurn);
    if (end <= start)
      continue;
    int32_t xa, ya, xb, yb;
    endPoint(start, xa, ya);
    endPoint(end, xb, yb);
    const auto [minX, maxX] = std::minmax(xa, xb);
    const auto [minY, maxY] = std::minmax(ya, yb);
    ClipBox box;
    box.left = std::max(minX, 0);
    box.top = std::max(minY, 0);
    box.right = int32_t(std::min<int64_t>(int64_t(maxX) + (maxX != xc ? 1 : 0) + 1, s.width));
    box.bottom = int32_t(std::min<int64_t>(int64_t(maxY) + (maxY != yc ? 1 : 0) + 1, s.height));
    box.check = true;
    if (box.left < box.right && box.top < box.bottom)
      DrawOutline(s, cx, cy, r, t.paint, t.weight, box);
    start = end;
  }
}

void PIX_RoundRect(PIX_IBitmap* bitmap, float x, float y, float w, float h, float radius, PIX_Pixel colour,
                   float alpha, PIX_BlendMode mode)
{
  if (!bitmap || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite(radius))
    return;
  auto t = [](float v) { return PIX_TruncToInt(v); };
  const float m = std::floor(std::min(radius, std::min(w / 2.0f, h / 2.0f)));
  if (m < 2.0f)
  {
    PIX_DrawRect(bitmap, t(x), t(y), t(w), t(h), colour, alpha, mode);
    return;
  }
  PIX_Line(bitmap, t(x + m), t(y), t(x + w - m), t(y), colour, alpha, mode, true);
  PIX_Line(bitmap, t(x + m - 1.0f), t(y + h), t(x + w - m), t(y + h), colour, alpha, mode, true);
  PIX_Line(bitmap, t(x + w), t(y + m), t(x + w), t(y + h - m), colour, alpha, mode, true);
  PIX_Line(bitmap, t(x), t(y + m - 1.0f), t(x), t(y + h - m), colour, alpha, mode, true);
  PIX_Arc(bitmap, x + m, y + m, m, -1.5707964f, 0.0f, colour, alpha, mode);
  PIX_Arc(bitmap, x + w - m, y + m, m, 0.0f, 1.5707964f, colour, alpha, mode);
  PIX_Arc(bitmap, x + w - m, y + h - m, m, 1.5707964f, 3.1415927f, colour, alpha, mode);
  PIX_Arc(bitmap, x + m, y + h - m, m, 3.1415927f, 4.712389f, colour, alpha, mode);
}
