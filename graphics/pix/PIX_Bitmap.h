// The raster layer's pixel format, blend-mode word and 32-bit bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

// A<<24 | R<<16 | G<<8 | B with straight alpha; in memory the bytes lie B, G, R, A.
using PIX_Pixel = uint32_t;

// The low byte selects the operation; PIX_BLEND_USE_SOURCE_ALPHA weights by the
// source's own alpha where an operation supports it; all other bits are ignored.
using PIX_BlendMode = int32_t;

constexpr PIX_BlendMode PIX_BLEND_COPY = 0;
constexpr PIX_BlendMode PIX_BLEND_ADD = 1;
constexpr PIX_BlendMode PIX_BLEND_DODGE = 2;
constexpr PIX_BlendMode PIX_BLEND_MULTIPLY = 3;
constexpr PIX_BlendMode PIX_BLEND_OVERLAY = 4;
constexpr PIX_BlendMode PIX_BLEND_HSVADJUST = 5;
// 0xF0 | (destination channel << 2) | source channel: the blit copies one byte channel.
constexpr PIX_BlendMode PIX_BLEND_CHANNEL_COPY = 0xF0;
constexpr PIX_BlendMode PIX_BLEND_USE_SOURCE_ALPHA = 0x10000;

// The largest width or height a bitmap accepts. Sizes come from image headers too, and
// width x height x 4 must stay far inside what an allocation (and an int32 row offset)
// can hold.
constexpr int32_t PIX_MAX_BITMAP_SIZE = 16384;

#if defined(_WIN32)
struct HDC__;
struct HBITMAP__;
using PIX_DC = HDC__*;
#else
using PIX_DC = void*;
#endif

class PIX_IBitmap
{
public:
  virtual ~PIX_IBitmap() = default;

  // First pixel of the first stored row; null when there is no storage.
  virtual PIX_Pixel* GetBits() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  // Pixels (not bytes) from one stored row to the next.
  virtual int32_t GetRowSpan() = 0;
  // Stored bottom-up: logical row 0 is the last stored row.
  virtual bool IsFlipped() { return false; }
  virtual bool Resize(int32_t width, int32_t height) = 0;
  virtual PIX_DC GetDC() { return nullptr; }
  virtual intptr_t Extended(int32_t /*id*/, void* /*data*/) { return 0; }
};

// A bitmap on the heap whose rows start on 64-byte boundaries and whose storage only
// ever grows, so that repeated resizes seldom reallocate.
class PIX_MemBitmap : public PIX_IBitmap
{
public:
  PIX_MemBitmap() = default;
  PIX_MemBitmap(int32_t width, int32_t height) { DoResize(width, height); }
  ~PIX_MemBitmap() override;
  PIX_MemBitmap(const PIX_MemBitmap&) = delete;
  PIX_MemBitmap& operator=(const PIX_MemBitmap&) = delete;

  PIX_Pixel* GetBits() override;
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetRowSpan() override { return (width_ + mask_) & ~mask_; }
  bool Resize(int32_t width, int32_t height) override { return DoResize(width, height); }

  // False only when the size is already the one asked for.
  bool DoResize(int32_t width, int32_t height);
  int64_t AllocatedBytes() const { return allocated_; }

private:
  void FreeStorage();

  void* raw_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int64_t allocated_ = 0;
  int32_t mask_ = 3;
};

// A bitmap whose pixels the platform can draw text into and copy to a window: on Windows
// a top-down 32-bit DIB section selected into a memory device context of its own,
// elsewhere a heap buffer with the same row span rules and no drawing context.
class PIX_SysBitmap : public PIX_IBitmap
{
public:
  PIX_SysBitmap(int32_t width, int32_t height);
  ~PIX_SysBitmap() override;
  PIX_SysBitmap(const PIX_SysBitmap&) = delete;
  PIX_SysBitmap& operator=(const PIX_SysBitmap&) = delete;

  PIX_Pixel* GetBits() override { return pixels_; }
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetRowSpan() override { return rowSpan_; }
  bool Resize(int32_t width, int32_t height) override { return DoResize(width, height); }
  PIX_DC GetDC() override;

  bool DoResize(int32_t width, int32_t height);

private:
  bool CreatePlatformBitmap();
  void ReleasePlatformBitmap();

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool hasContext_ = false;
  PIX_Pixel* pixels_ = nullptr;
  int32_t rowSpan_ = 0;
  int32_t allocHeight_ = 0;
#if defined(_WIN32)
  PIX_DC dc_ = nullptr;
  HBITMAP__* bitmap_ = nullptr;
  void* previousBitmap_ = nullptr;
#else
  PIX_Pixel* buffer_ = nullptr;
#endif
};
