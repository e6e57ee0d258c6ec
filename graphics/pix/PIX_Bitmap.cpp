/*
 * Implements the two bitmap kinds: a heap bitmap whose block is kept and only enlarged across
 * resizes, and a system bitmap backed by a DIB section in its own memory DC on Windows or by a
 * zeroed heap buffer elsewhere. Both store the new width and height first and reset them to 0 x 0
 * when storage cannot be had, so a failed resize does not report a size without pixels. A resize
 * to the current size does nothing and returns false.
 */
#include "graphics/pix/PIX_Bitmap.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace
{
bool IsSaneSize(int32_t width, int32_t height)
{
  // Both dimensions must lie in 1..PIX_MAX_BITMAP_SIZE.
  return width > 0 && height > 0 && width <= PIX_MAX_BITMAP_SIZE && height <= PIX_MAX_BITMAP_SIZE;
}
} // namespace

// ---------------------------------------------------------------- PIX_MemBitmap

PIX_MemBitmap::~PIX_MemBitmap() { FreeStorage(); }

void PIX_MemBitmap::FreeStorage()
{
  // allocated_ is reset with the pointer, so the next resize allocates anew instead of trusting a
  // stale size.
  std::free(raw_);
  raw_ = nullptr;
  allocated_ = 0;
}

PIX_Pixel* PIX_MemBitmap::GetBits()
{
  if (!raw_)
    return nullptr;
  // The block is allocated 63 bytes larger so that rows can start on a cache line.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw_) + 63) & ~uintptr_t(63);
  // Rounds raw_ up to the next multiple of 64; an address ending in 0x08 moves to the next one
  // ending in 0x40.
  return reinterpret_cast<PIX_Pixel*>(aligned);
}

bool PIX_MemBitmap::DoResize(int32_t width, int32_t height)
{
  if (width == width_ && height == height_)
    return false;
  width_ = width;
  height_ = height;
  if (IsSaneSize(width, height))
  {
    // width_ is already set, so GetRowSpan reflects the new width, rounded up to a multiple of 4
    // by mask_; width 10 gives span 12, and height 10 needs 10 x 12 x 4 = 480 bytes.
    const int64_t need = int64_t(height) * GetRowSpan() * 4;
    if (!raw_)
    {
      // The extra 63 bytes leave room for GetBits to round the start up to a 64-byte boundary.
      raw_ = std::malloc(size_t(need + 63));
      allocated_ = raw_ ? need : 0;
    }
    else if (allocated_ < need)
    {
      // A quarter more than needed, so that a run of growing resizes reallocates seldom.
      const int64_t grown = need + need / 4;
      if (void* moved = std::realloc(raw_, size_t(grown + 63)))
      {
        raw_ = moved;
        allocated_ = grown;
      }
      else
      {
        // A failed realloc leaves the old block valid, so it is freed and a block of only the
        // needed size is tried.
        std::free(raw_);
        raw_ = std::malloc(size_t(need + 63));
        allocated_ = raw_ ? need : 0;
      }
    }
  }
  else
  {
    FreeStorage();
  }
  // Any failed allocation leaves the bitmap at 0 x 0 with null bits.
  if (!raw_)
  {
    width_ = 0;
    height_ = 0;
  }
  return true;
}

// ---------------------------------------------------------------- PIX_SysBitmap

PIX_SysBitmap::PIX_SysBitmap(int32_t width, int32_t height)
{
#if defined(_WIN32)
  // A memory DC compatible with the screen; without it the bitmap never gets storage.
  dc_ = CreateCompatibleDC(nullptr);
  hasContext_ = dc_ != nullptr;
#else
  hasContext_ = true;
#endif
  DoResize(width, height);
}

PIX_SysBitmap::~PIX_SysBitmap()
{
  // The bitmap is selected out and deleted before its DC goes.
  ReleasePlatformBitmap();
#if defined(_WIN32)
  if (dc_)
    DeleteDC(dc_);
#endif
}

PIX_DC PIX_SysBitmap::GetDC()
{
#if defined(_WIN32)
  return dc_;
#else
  return nullptr;
#endif
}

bool PIX_SysBitmap::DoResize(int32_t width, int32_t height)
{
  // Without a context every resize leaves the bitmap empty and reports no change.
  if (!hasContext_)
  {
    width_ = 0;
    height_ = 0;
    pixels_ = nullptr;
    return false;
  }
  if (width == width_ && height == height_)
    return false;
  width_ = width;
  height_ = height;
  // Shrinking inside the allocation keeps the platform bitmap and its wider row span.
  if (width > 0 && height > 0 && rowSpan_ >= width && allocHeight_ >= height && pixels_)
    return true;

  // Growing or starting from empty drops the old storage first, so old pixels are not carried into
  // the new bitmap.
  ReleasePlatformBitmap();
  pixels_ = nullptr;
  rowSpan_ = 0;
  allocHeight_ = 0;
  if (width < 1 || height < 1)
    return false;
  if (IsSaneSize(width, height))
  {
    // Rows are padded to a multiple of 4 pixels; width 13 gives a span of 16.
    rowSpan_ = (width + 3) & ~3;
    allocHeight_ = height;
    if (CreatePlatformBitmap())
      return true;
  }
  // Out of range or creation failed: the bitmap ends empty with no storage.
  width_ = 0;
  height_ = 0;
  rowSpan_ = 0;
  allocHeight_ = 0;
  pixels_ = nullptr;
  return true;
}

#if defined(_WIN32)

bool PIX_SysBitmap::CreatePlatformBitmap()
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The DIB is as wide as the padded span, so its rows lie rowSpan_ pixels apart, as GetRowSpan
  // reports.
  info.bmiHeader.biWidth = rowSpan_;
  info.bmiHeader.biHeight = -allocHeight_; // negative: rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP created = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!created || !bits)
  {
    // A DIB returned without bits is deleted rather than kept.
    if (created)
      DeleteObject(created);
    return false;
  }
  bitmap_ = created;
  // The object that was selected before is kept so that ReleasePlatformBitmap can select it back
  // before deleting this one.
  previousBitmap_ = SelectObject(dc_, created);
  pixels_ = static_cast<PIX_Pixel*>(bits);
  return true;
}

void PIX_SysBitmap::ReleasePlatformBitmap()
{
  if (!bitmap_)
    return;
  SelectObject(dc_, static_cast<HGDIOBJ>(previousBitmap_));
  DeleteObject(bitmap_);
  bitmap_ = nullptr;
  previousBitmap_ = nullptr;
}

#else

bool PIX_SysBitmap::CreatePlatformBitmap()
{
  // Zeroed like a fresh DIB section.
  buffer_ = static_cast<PIX_Pixel*>(std::calloc(size_t(rowSpan_) * size_t(allocHeight_), sizeof(PIX_Pixel)));
  pixels_ = buffer_;
  return buffer_ != nullptr;
}

void PIX_SysBitmap::ReleasePlatformBitmap()
{
  // free on a null buffer does nothing, so this is called before any buffer exists too.
  std::free(buffer_);
  buffer_ = nullptr;
}

#endif
