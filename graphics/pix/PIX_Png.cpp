#include "graphics/pix/PIX_Png.h"

#include "core/FileOpen.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace
{
// libpng checks only that the major and minor numbers match its own.
const char kPngVersion[] = "1.6.19";
// Nothing this plug-in embeds comes near it; a header asking for more is refused before
// any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 16384;

// libpng only warns about an ancillary chunk whose header claims more than its chunk limit,
// and then allocates the whole claim (up to 2 GB) before reading it. Nothing libpng needs
// for an image within kMaxSide comes near this, so a larger request is refused: the chunk
// is skipped, or the image fails, without the memory being taken.
constexpr png_alloc_size_t kMaxLibpngBlock = png_alloc_size_t(16) << 20;

png_voidp LimitedMalloc(png_structp, png_alloc_size_t size)
{
  return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}

void LimitedFree(png_structp, png_voidp block)
{
  std::free(block);
}

png_structp CreateReadStruct()
{
  return png_create_read_struct_2(kPngVersion, nullptr, nullptr, nullptr, nullptr, LimitedMalloc, LimitedFree);
}

struct MemoryCursor
{
  const png_byte* next;
  int32_t remaining;
};

// A read past the end of the data is an error at once. Reading zeros instead would let
// libpng read and checksum every byte a chunk header claims (up to 2 GB) before refusing.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t requested)
{
  MemoryCursor* cursor = static_cast<MemoryCursor*>(png_get_io_ptr(png));
  if (cursor->remaining < 0 || requested > png_size_t(cursor->remaining))
    png_error(png, "data ends inside the image");
  if (requested == 0)
    return;
  std::memcpy(out, cursor->next, requested);
  cursor->next += requested;
  cursor->remaining -= static_cast<int32_t>(requested);
}

void SetUpTransforms(png_structp png, png_infop info)
{
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
  if (colour == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
  {
    png_set_tRNS_to_alpha(png);
    alpha = true;
  }
  if (depth == 16)
    png_set_strip_16(png);
  if (depth < 8)
    png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (alpha)
    png_set_swap_alpha(png);
  else
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  if (interlace != PNG_INTERLACE_NONE)
    png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// The decoding both loaders share. Everything that must survive a longjmp lives in
// volatile locals or plain memory, and no object with a destructor is alive across it.
PIX_IBitmap* Decode(png_structp png, png_infop info, PIX_IBitmap* reuse)
{
  PIX_IBitmap* volatile made = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png)))
  {
    std::free(rows);
    delete made;
    return nullptr;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  SetUpTransforms(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      png_get_rowbytes(png, info) != png_size_t(width) * 4)
    return nullptr;
  PIX_IBitmap* bitmap = reuse;
  if (bitmap)
    bitmap->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  else
  {
    bitmap = new PIX_MemBitmap(static_cast<int32_t>(width), static_cast<int32_t>(height));
    made = bitmap;
  }
  if (!bitmap->GetBits() || bitmap->GetWidth() != int32_t(width) || bitmap->GetHeight() != int32_t(height))
  {
    delete made;
    return nullptr;
  }
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!rows)
  {
    delete made;
    return nullptr;
  }
  PIX_Pixel* bits = bitmap->GetBits();
  const int32_t span = bitmap->GetRowSpan();
  for (png_uint_32 i = 0; i < height; ++i)
  {
    const png_uint_32 stored = bitmap->IsFlipped() ? height - 1 - i : i;
    rows[i] = reinterpret_cast<png_bytep>(bits + size_t(stored) * size_t(span));
  }
  png_read_image(png, rows);
  // A, R, G, B bytes become the pixel value A << 24 | R << 16 | G << 8 | B.
  for (png_uint_32 i = 0; i < height; ++i)
  {
    png_bytep p = rows[i];
    PIX_Pixel* out = reinterpret_cast<PIX_Pixel*>(p);
    for (png_uint_32 x = 0; x < width; ++x, p += 4)
      out[x] = PIX_Pixel(p[0]) << 24 | PIX_Pixel(p[1]) << 16 | PIX_Pixel(p[2]) << 8 | PIX_Pixel(p[3]);
  }
  std::free(rows);
  return bitmap;
}

PIX_ImageLoader g_pngLoader = {PIX_PngLoaderLoad, PIX_PngLoaderDescription, nullptr};
} // namespace

PIX_ImageLoader* PIX_ImageLoaderList = nullptr;

PIX_MemBitmap* PIX_LoadPNGFromMemory(const void* data, int32_t size)
{
  static const png_byte kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0)
    return nullptr;
  png_structp png = CreateReadStruct();
  if (!png)
    return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info)
  {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  MemoryCursor cursor{static_cast<const png_byte*>(data), size};
  png_set_read_fn(png, &cursor, ReadFromMemory);
  PIX_IBitmap* bitmap = Decode(png, info, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return static_cast<PIX_MemBitmap*>(bitmap);
}

PIX_IBitmap* PIX_LoadPNG(const char* utf8Name, PIX_IBitmap* reuse)
{
  if (!utf8Name)
    return nullptr;
  FILE* f = OpenUtf8File(utf8Name, "rb");
  if (!f)
    return nullptr;
  png_structp png = CreateReadStruct();
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PIX_IBitmap* bitmap = nullptr;
  if (png && info)
  {
    png_init_io(png, f);
    bitmap = Decode(png, info, reuse);
  }
  if (png)
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(f);
  return bitmap;
}

bool PIX_HasPngExtension(const char* name)
{
  if (!name)
    return false;
  const char* dot = std::strrchr(name, '.');
  if (!dot)
    return false;
  const char* e = dot + 1;
  return std::strlen(e) == 3 && (e[0] | 0x20) == 'p' && (e[1] | 0x20) == 'n' && (e[2] | 0x20) == 'g';
}

PIX_IBitmap* PIX_PngLoaderLoad(const char* name, bool checkExtension, PIX_IBitmap* reuse)
{
  if (!name)
    return nullptr;
  if (checkExtension)
  {
    const char* last = nullptr;
    for (const char* p = name; *p; ++p)
      if (*p == '.' || *p == '/' || *p == '\\')
        last = p;
    if (!last || *last != '.' || !PIX_HasPngExtension(last))
      return nullptr;
  }
  return PIX_LoadPNG(name, reuse);
}

const char* PIX_PngLoaderDescription()
{
  return "PNG files (*.PNG)";
}

void PIX_RegisterPngLoader()
{
  for (PIX_ImageLoader* l = PIX_ImageLoaderList; l; l = l->next)
    if (l == &g_pngLoader)
      return;
  g_pngLoader.next = PIX_ImageLoaderList;
  PIX_ImageLoaderList = &g_pngLoader;
}
