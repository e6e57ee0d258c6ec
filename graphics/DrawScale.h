// The editor is laid out in layout pixels and drawn at a scale of 100, 150 or 200 device
// pixels per 100 layout pixels. Layout pixel p covers device pixels [D(p), D(p + 1)) with
// D(p) = floor(p * percent / 100 + 0.5), so that rectangles that tile in layout units tile
// on the device too, and every operation here draws at 100 % exactly what the raster
// layer's own call draws. Controls, hit tests and mouse positions stay in layout pixels;
// only the bitmaps a window shows are in device pixels.
#pragma once

#include "graphics/GraphicsRecords.h"
#include "graphics/pix/PIX_Bitmap.h"

#include <cmath>
#include <cstdint>

struct DrawScale
{
  // The scales the editor's images and text are drawn at.
  static constexpr int32_t kDrawnPercents[3] = {100, 150, 200};

  int32_t percent = 100;

  DrawScale() = default;
  explicit DrawScale(int32_t p) : percent(Nearest(p)) {}

  // The drawn scale nearest to percent (ties go to the larger one); below 100 gives 100,
  // above 200 gives 200, and anything that is not a number gives 100. Inline, like
  // ToDevice: the plug-in base and the bindings size the editor without linking the
  // graphics library.
  static int32_t Nearest(double percent)
  {
    if (!std::isfinite(percent) || percent < 125.0)
      return 100;
    return percent < 175.0 ? 150 : 200;
  }
  static bool IsDrawn(int32_t p) { return p == 100 || p == 150 || p == 200; }
  // The same for a host's factor (1.0 = 100 %).
  static int32_t NearestToFactor(double factor) { return Nearest(factor * 100.0); }

  bool IsOne() const { return percent == 100; }
  double Factor() const { return double(percent) / 100.0; }

  // Layout to device: D(v).
  int32_t ToDevice(int32_t v) const { return Clamped(FloorDiv(int64_t(v) * percent + 50, 100)); }
  IRectangle ToDevice(const IRectangle& r) const;
  // The device width of a layout length starting at 0 (an image's, a window's).
  int32_t Length(int32_t layout) const { return ToDevice(layout); }
  // Device to layout: the layout pixel whose device pixels hold v.
  int32_t ToLayout(int32_t v) const;
  // The smallest layout rectangle whose device pixels cover r (a window's exposed area).
  IRectangle CoveringLayout(const IRectangle& deviceRect) const;
  // A font size in device pixels.
  int32_t FontSize(int32_t layoutSize) const;
  // floor(n / d) for d > 0, whatever the sign of n.
  static int64_t FloorDiv(int64_t n, int64_t d)
  {
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
  }
  static int32_t Clamped(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v)); }

  // The width in device pixels of a one-pixel line: 1 up to 150 %, 2 at 200 %.
  int32_t LineWidth() const { return percent >= 200 ? 2 : 1; }
  // The device position of a layout pixel's line: the first of its LineWidth() device
  // pixels, centred in the pixel's device span.
  int32_t LineDevice(int32_t v) const;
};

// ---- The raster layer's shapes in layout pixels

void ScaledFillRect(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, PIX_Pixel colour,
                    float alpha, PIX_BlendMode mode);
// The outline of columns left..right and rows top..bottom (both ends included, as the
// raster layer's rectangle outline draws them), LineWidth() device pixels thick.
void ScaledDrawRect(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, PIX_Pixel colour, float alpha, PIX_BlendMode mode);
// A line between the layout pixels (x1, y1) and (x2, y2), both drawn, LineWidth() device
// pixels thick.
void ScaledLine(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                PIX_Pixel colour, float alpha, PIX_BlendMode mode, bool antialias);
// The same between device pixels a caller computed itself (a curve sampled at the
// device's resolution), LineWidth() device pixels thick.
void DeviceLine(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                PIX_Pixel colour, float alpha, PIX_BlendMode mode, bool antialias);
void ScaledFillTriangle(PIX_IBitmap* bitmap, const DrawScale& scale, const int32_t x[3], const int32_t y[3],
                        PIX_Pixel colour, float alpha, PIX_BlendMode mode);
// The rounded outline of columns left..right and rows top..bottom (both included), as the
// raster layer's rounded rectangle draws rect's left, top, width and height.
void ScaledRoundRect(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, float radius,
                     PIX_Pixel colour, float alpha, PIX_BlendMode mode);
