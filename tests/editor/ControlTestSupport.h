// Helpers for testing the curve editor and the scope controls on their own: mouse
// buttons, image strips without pixels (only their size counts) and the back buffer's
// pixels.
#pragma once

#include "graphics/GraphicsTestSupport.h"

#include <algorithm>

namespace ctltest
{
inline const IMouseModifiers kLeft{true, false, false, false, false};
inline const IMouseModifiers kRight{false, true, false, false, false};
inline const IMouseModifiers kNoButton{};

inline IBitmapStrip Strip(int32_t width, int32_t height, int32_t frames = 1)
{
  IBitmapStrip s;
  s.width = width;
  s.height = height;
  s.frameCount = frames;
  return s;
}

// A 580 x 750 back buffer that the test can clear and read.
class BufferGraphics : public gfxtest::TestGraphics
{
public:
  explicit BufferGraphics(IEffectBase* plug) : TestGraphics(plug, 580, 750) { CreateDrawBitmaps(); }

  PIX_Pixel Pixel(int32_t x, int32_t y)
  {
    PIX_IBitmap* b = GetDrawBitmap();
    const int32_t row = b->IsFlipped() ? b->GetHeight() - 1 - y : y;
    return b->GetBits()[size_t(row) * size_t(b->GetRowSpan()) + size_t(x)];
  }
  // Red, green and blue only.
  uint32_t Rgb(int32_t x, int32_t y) { return Pixel(x, y) & 0xFFFFFFu; }
  // Opaque black everywhere, then every control painted.
  void Repaint()
  {
    PIX_IBitmap* b = GetDrawBitmap();
    std::fill(b->GetBits(), b->GetBits() + size_t(b->GetRowSpan()) * size_t(b->GetHeight()), PIX_Pixel(0xFF000000));
    Draw(IRectangle(0, 0, 580, 750));
  }
};
} // namespace ctltest
