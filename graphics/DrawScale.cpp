/*
 * Maps layout pixels to device pixels and draws the raster layer's shapes through that mapping. At
 * 100 % every drawing function passes its arguments straight to the raster layer. At other scales,
 * points map through ToDevice, and outlines and lines map through LineDevice, so their thickness
 * comes from LineWidth. Filled areas cover whole device spans.
 */
#include "graphics/DrawScale.h"

#include "graphics/pix/PIX_Draw.h"

#include <cmath>

IRectangle DrawScale::ToDevice(const IRectangle& r) const
{
  if (IsOne() || r.Empty())
    return r;
  return IRectangle(ToDevice(r.left), ToDevice(r.top), ToDevice(r.right), ToDevice(r.bottom));
}

// Starts from floor(v * 100 / percent) and steps p until D(p) <= v < D(p + 1). At 150 %, v = 2
// gives p = 1, whose device pixels are [2, 3); v = 1 gives 0, which covers [0, 2).
int32_t DrawScale::ToLayout(int32_t v) const
{
  if (IsOne())
    return v;
  int64_t p = FloorDiv(int64_t(v) * 100, percent);
  auto device = [this](int64_t layout) { return FloorDiv(layout * percent + 50, 100); };
  while (device(p + 1) <= v)
    ++p;
  while (device(p) > v)
    --p;
  return Clamped(p);
}

IRectangle DrawScale::CoveringLayout(const IRectangle& d) const
{
  if (IsOne() || d.Empty())
    return d;
  // Right and bottom are exclusive, so the last covered device pixel is mapped and one added: at
  // 150 %, (2, 0, 3, 1) gives (1, 0, 2, 1).
  return IRectangle(ToLayout(d.left), ToLayout(d.top), ToLayout(d.right - 1) + 1, ToLayout(d.bottom - 1) + 1);
}

int32_t DrawScale::FontSize(int32_t layoutSize) const
{
  return IsOne() ? layoutSize : ToDevice(layoutSize);
}

// Centres the line in the pixel's span. At 200 %, pixel 3 spans [6, 8) and its two-pixel line
// starts at 6. At 150 %, pixel 2 spans [3, 5) and its one-pixel line starts at 3, leaving the
// spare pixel below or to the right.
int32_t DrawScale::LineDevice(int32_t v) const
{
  if (IsOne())
    return v;
  const int32_t start = ToDevice(v);
  const int32_t span = ToDevice(v + 1) - start;
  return start + (span - LineWidth()) / 2;
}

void ScaledFillRect(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, PIX_Pixel colour,
                    float alpha, PIX_BlendMode mode)
{
  const IRectangle d = scale.ToDevice(rect);
  PIX_FillRect(bitmap, d.left, d.top, d.W(), d.H(), colour, alpha, mode);
}

void ScaledDrawRect(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, PIX_Pixel colour, float alpha, PIX_BlendMode mode)
{
  if (scale.IsOne())
  {
    PIX_DrawRect(bitmap, left, top, right - left, bottom - top, colour, alpha, mode);
    return;
  }
  // At 200 % the outline of 0..3 runs from device 0 to 7. The top and bottom bands are rows 0-1
  // and 6-7 across all eight columns, and the side bands fill only rows 2-5, so no corner pixel is
  // drawn twice.
  const int32_t w = scale.LineWidth();
  const int32_t l = scale.LineDevice(left), t = scale.LineDevice(top);
  const int32_t r = scale.LineDevice(right) + w - 1, b = scale.LineDevice(bottom) + w - 1;
  // Bands rather than lines: a band's pixels are each drawn once, as the outline's are at
  // 100 %, so a blend that is not a copy weights them alike. Lines ignore the source-alpha
  // flag, so the bands do too.
  mode &= ~PIX_BLEND_USE_SOURCE_ALPHA;
  PIX_FillRect(bitmap, l, t, r - l + 1, w, colour, alpha, mode);
  PIX_FillRect(bitmap, l, b - w + 1, r - l + 1, w, colour, alpha, mode);
  PIX_FillRect(bitmap, l, t + w, w, b - t + 1 - 2 * w, colour, alpha, mode);
  PIX_FillRect(bitmap, r - w + 1, t + w, w, b - t + 1 - 2 * w, colour, alpha, mode);
}

void DeviceLine(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                PIX_Pixel colour, float alpha, PIX_BlendMode mode, bool antialias)
{
  // Differences taken in 64 bits cannot overflow. A line is flat when it runs at least as far
  // across as down; its copies are then stacked downward rather than sideways.
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const bool flat = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // A thicker line is that many lines side by side across its run.
  for (int32_t k = 0; k < scale.LineWidth(); ++k)
  {
    if (flat)
      PIX_Line(bitmap, x1, y1 + k, x2, y2 + k, colour, alpha, mode, antialias);
    else
      PIX_Line(bitmap, x1 + k, y1, x2 + k, y2, colour, alpha, mode, antialias);
  }
}

void ScaledLine(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                PIX_Pixel colour, float alpha, PIX_BlendMode mode, bool antialias)
{
  if (scale.IsOne())
  {
    PIX_Line(bitmap, x1, y1, x2, y2, colour, alpha, mode, antialias);
    return;
  }
  DeviceLine(bitmap, scale, scale.LineDevice(x1), scale.LineDevice(y1), scale.LineDevice(x2), scale.LineDevice(y2),
             colour, alpha, mode, antialias);
}

void ScaledFillTriangle(PIX_IBitmap* bitmap, const DrawScale& scale, const int32_t x[3], const int32_t y[3],
                        PIX_Pixel colour, float alpha, PIX_BlendMode mode)
{
  if (scale.IsOne())
  {
    PIX_FillTriangle(bitmap, x, y, colour, alpha, mode);
    return;
  }
  // Corners map by ToDevice, not LineDevice, the same way a filled rectangle's edges map.
  const int32_t dx[3] = {scale.ToDevice(x[0]), scale.ToDevice(x[1]), scale.ToDevice(x[2])};
  const int32_t dy[3] = {scale.ToDevice(y[0]), scale.ToDevice(y[1]), scale.ToDevice(y[2])};
  PIX_FillTriangle(bitmap, dx, dy, colour, alpha, mode);
}

void ScaledRoundRect(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, float radius,
                     PIX_Pixel colour, float alpha, PIX_BlendMode mode)
{
  if (scale.IsOne())
  {
    PIX_RoundRect(bitmap, float(rect.left), float(rect.top), float(rect.W()), float(rect.H()), radius, colour, alpha,
                  mode);
    return;
  }
  // The outline's columns and rows as the outline's at 100 % cover them, drawn as rings
  // from the outside in.
  const int32_t w = scale.LineWidth();
  const int32_t l = scale.LineDevice(rect.left), t = scale.LineDevice(rect.top);
  const int32_t r = scale.LineDevice(rect.right) + w - 1, b = scale.LineDevice(rect.bottom) + w - 1;
  const float f = float(scale.Factor());
  for (int32_t k = 0; k < w; ++k)
    PIX_RoundRect(bitmap, float(l + k), float(t + k), float(r - l - 2 * k), float(b - t - 2 * k),
                  radius * f - float(k), colour, alpha, mode);
}
