// The PNG decoder the editor's images go through: libpng (Debian's natively, our static
// build under mingw) decodes a small RGBA image from memory.
#include <png.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace
{
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00, 0x00, 0x00,
    0x1E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x40, 0x14, 0x03,
    0x97, 0x88, 0x9C, 0xC6, 0x89, 0x14, 0xA3, 0xFF, 0x8C, 0x4C, 0xCC, 0x2C, 0x00, 0x6D, 0xE7, 0x07, 0x48, 0x86,
    0xE5, 0x18, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Cursor over the in-memory PNG; pos counts the bytes already handed to libpng.
struct Reader
{
  const unsigned char* data;
  size_t size;
  size_t pos;
};

// Read callback: a request beyond size raises png_error, which longjmps back to the setjmp in
// Decode instead of returning short data.
void ReadBytes(png_structp png, png_bytep out, png_size_t n)
{
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->pos + n > r->size)
    png_error(png, "read past the end");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// Decodes with no transforms set, so each row is copied as stored; the buffer of 4 bytes per pixel
// fits only 8-bit RGBA input such as kPng. Any libpng error returns false through the jump buffer
// after the read structs are freed.
bool Decode(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, png_uint_32& w, png_uint_32& h)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{data, size, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadBytes);
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  // size_t arithmetic keeps width times height times 4 from wrapping in 32 bits.
  rgba.assign(size_t(w) * h * 4, 0);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y)
    rows[y] = rgba.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(PngDecode, SmallRgbaImage)
{
  std::vector<unsigned char> rgba;
  png_uint_32 w = 0, h = 0;
  ASSERT_TRUE(Decode(kPng, sizeof kPng, rgba, w, h));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  // Four bytes per pixel, R, G, B, A, row by row for the 3 by 2 image.
  const unsigned char expected[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                    10, 20, 30, 40, 200, 100, 50, 255, 1, 2, 3, 4};
  ASSERT_EQ(rgba.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(rgba.data(), expected, sizeof expected), 0);
}

TEST(PngDecode, TruncatedImageFailsThroughTheJumpBuffer)
{
  std::vector<unsigned char> rgba;
  png_uint_32 w = 0, h = 0;
  // 60 bytes, fewer than sizeof kPng, stop before the image is complete, so ReadBytes raises the
  // error and Decode returns false.
  EXPECT_FALSE(Decode(kPng, 60, rgba, w, h));
}
} // namespace
