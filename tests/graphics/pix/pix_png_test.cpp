// Decoding the editor's images: every PNG format becomes A, R, G, B pixels. The test
// images are encoded here with libpng's write side, so each case states its source
// samples and the pixels they must give.
#include "graphics/pix/PIX_Png.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Collects the bytes libpng's writer hands to Append, so a test image lives wholly in memory.
struct Encoded
{
  std::vector<unsigned char> bytes;
};

// Write callback given to png_set_write_fn: libpng passes back the Encoded registered as its io
// pointer, and each piece of output is appended in the order written.
void Append(png_structp png, png_bytep data, png_size_t n)
{
  auto* out = static_cast<Encoded*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + n);
}

// One image to encode: width, height, bit depth and PNG colour type go straight into the IHDR, and
// palette and transparency are written only when non-empty. For palette images, transparency holds
// one alpha for each of the leading palette indices.
struct Source
{
  int width, height, depth, colour;
  bool interlaced;
  std::vector<std::vector<unsigned char>> rows; // packed samples as the format stores them
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;
};

// Returns the encoded PNG, or an empty vector if libpng reports an error through its jump buffer;
// callers assert non-empty before decoding. png_write_image runs the Adam7 passes itself, so
// interlaced and plain images take the same rows.
std::vector<unsigned char> Encode(const Source& s)
{
  Encoded out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.transparency.empty())
    png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const auto& r : s.rows)
    rows.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.bytes;
}

// Reads each visible pixel in row order; rows are GetRowSpan elements apart, so any padding past
// GetWidth is skipped.
std::vector<uint32_t> Pixels(PIX_IBitmap* b)
{
  std::vector<uint32_t> out;
  for (int y = 0; y < b->GetHeight(); ++y)
    for (int x = 0; x < b->GetWidth(); ++x)
      out.push_back(b->GetBits()[y * b->GetRowSpan() + x]);
  return out;
}

// Owns the loaded bitmap for the call; a failed load gives an empty vector, which no case expects.
std::vector<uint32_t> Decode(const std::vector<unsigned char>& bytes)
{
  std::unique_ptr<PIX_MemBitmap> b(PIX_LoadPNGFromMemory(bytes.data(), static_cast<int32_t>(bytes.size())));
  return b ? Pixels(b.get()) : std::vector<uint32_t>{};
}

TEST(PixPng, EveryFormatBecomesArgb)
{
  struct Case
  {
    const char* what;
    Source source;
    std::vector<uint32_t> pixels;
  };
  const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}};
  // Expected values are A, R, G, B bytes from high to low. Worked: rgba 255,0,0,128 gives
  // 0x80FF0000. Palette with tRNS: index 0 gets alpha 0, index 1 gets alpha 77 = 0x4D with colour
  // 200,100,50 = C8,64,32, and index 2 has no tRNS entry, so it is opaque. 2-bit grey 0x1B packs
  // 0,1,2,3, each scaled by 0x55. Grey with alpha: 60 = 0x3C goes into all three channels and
  // alpha 70 = 0x46.
  const Case cases[] = {
      {"rgba",
       {2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {{255, 0, 0, 128, 1, 2, 3, 4}}, {}, {}},
       {0x80FF0000u, 0x04010203u}},
      {"rgb is opaque", {2, 1, 8, PNG_COLOR_TYPE_RGB, false, {{9, 8, 7, 1, 2, 3}}, {}, {}}, {0xFF090807u, 0xFF010203u}},
      {"palette with tRNS",
       {3, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {{0, 1, 2}}, palette, {0, 77}},
       {0x000A141Eu, 0x4DC86432u, 0xFF0000FFu}},
      {"palette without tRNS",
       {2, 1, 2, PNG_COLOR_TYPE_PALETTE, false, {{0x24}}, palette, {}}, // indices 0, 2
       {0xFF0A141Eu, 0xFF0000FFu}},
      {"16-bit grey keeps the high bytes",
       {2, 1, 16, PNG_COLOR_TYPE_GRAY, false, {{0x12, 0x34, 0xAB, 0xCD}}, {}, {}},
       {0xFF121212u, 0xFFABABABu}},
      {"2-bit grey expands to 8 bits",
       {4, 1, 2, PNG_COLOR_TYPE_GRAY, false, {{0x1B}}, {}, {}}, // 0, 1, 2, 3
       {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu}},
      {"grey with alpha",
       {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {{60, 70}}, {}, {}},
       {0x463C3C3Cu}},
  };
  for (const Case& c : cases)
  {
    const std::vector<unsigned char> bytes = Encode(c.source);
    ASSERT_FALSE(bytes.empty()) << c.what;
    EXPECT_EQ(Decode(bytes), c.pixels) << c.what;
  }
}

TEST(PixPng, InterlacedEqualsItsPlainTwin)
{
  // 13 by 9 is not a multiple of the 8-pixel Adam7 block, so the passes end in partial blocks;
  // sample values wrap modulo 256 through the cast.
  Source s{13, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {}};
  for (int y = 0; y < 9; ++y)
  {
    std::vector<unsigned char> row;
    for (int x = 0; x < 13; ++x)
      for (int k = 0; k < 4; ++k)
        row.push_back(static_cast<unsigned char>(x * 19 + y * 7 + k * 50));
    s.rows.push_back(row);
  }
  // Decoded before interlacing is switched on, so plain holds the reference image.
  const std::vector<uint32_t> plain = Decode(Encode(s));
  s.interlaced = true;
  const std::vector<unsigned char> interlacedBytes = Encode(s);
  ASSERT_EQ(plain.size(), 13u * 9u);
  EXPECT_EQ(Decode(interlacedBytes), plain);
}

TEST(PixPng, BrokenDataGivesNull)
{
  // A 4 by 4 RGB image of constant 99, 12 bytes per row.
  Source s{4, 4, 8, PNG_COLOR_TYPE_RGB, false, std::vector<std::vector<unsigned char>>(4, std::vector<unsigned char>(12, 99)), {}, {}};
  std::vector<unsigned char> bytes = Encode(s);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Seven bytes are shorter than the 8-byte signature; the next two calls give a wrong signature
  // and then a bare signature with no chunks.
  EXPECT_EQ(PIX_LoadPNGFromMemory(bytes.data(), 7), nullptr);
  EXPECT_EQ(PIX_LoadPNGFromMemory("notapng!", 8), nullptr);
  EXPECT_EQ(PIX_LoadPNGFromMemory(signature, 8), nullptr);
  // 33 ends right after the IHDR chunk (8 signature + 4 length + 4 type + 13 data + 4 CRC); 40
  // falls inside the next chunk's length and type; size - 13 drops the 12-byte IEND and the last
  // CRC byte before it.
  for (size_t cut : {size_t(33), size_t(40), bytes.size() - 13})
    EXPECT_EQ(PIX_LoadPNGFromMemory(bytes.data(), static_cast<int32_t>(cut)), nullptr) << cut;
  std::vector<unsigned char> corrupt = bytes;
  corrupt[20] ^= 0x40; // inside the header: its CRC no longer matches
  EXPECT_EQ(PIX_LoadPNGFromMemory(corrupt.data(), static_cast<int32_t>(corrupt.size())), nullptr);
  // A header asking for a huge image is refused before any pixel memory is taken.
  std::vector<unsigned char> huge = bytes;
  // IHDR data starts at offset 16 with the width stored big-endian, so these four bytes make
  // 0x00010000.
  huge[16] = 0x00; huge[17] = 0x01; huge[18] = 0x00; huge[19] = 0x00; // width 65536
  // The chunk CRC covers the 4 type bytes and 13 data bytes from offset 12; it is recomputed and
  // stored big-endian at 29..32, so the header stays valid and the refusal rests on the size
  // alone.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));
  huge[29] = crc >> 24; huge[30] = crc >> 16; huge[31] = crc >> 8; huge[32] = crc & 0xFF;
  EXPECT_EQ(PIX_LoadPNGFromMemory(huge.data(), static_cast<int32_t>(huge.size())), nullptr);
}

// Data that ends inside a chunk fails at the first read past its end, not after libpng has
// read (and checksummed) what the chunk header claims: the 16 bytes of a header claiming
// 2 GB are refused at once, and so is an image cut short anywhere.
TEST(PixPng, DataEndingInsideAChunkFailsAtTheShortRead)
{
  // The same constant 4 by 4 image as above.
  Source s{4, 4, 8, PNG_COLOR_TYPE_RGB, false, std::vector<std::vector<unsigned char>>(4, std::vector<unsigned char>(12, 99)), {}, {}};
  const std::vector<unsigned char> image = Encode(s);
  // A signature followed by a chunk header whose length field is 0x7FFFFFFF, with no chunk data
  // after it.
  const std::vector<unsigned char> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                           0x7F, 0xFF, 0xFF, 0xFF, 'a', 'a', 'a', 'a'};
  const std::pair<const std::vector<unsigned char>*, size_t> cases[] = {
      {&huge, huge.size()}, {&image, 20}, {&image, 40}, {&image, image.size() - 13}};
  for (const auto& [bytes, size] : cases)
  {
    // The loader reports to stderr; capturing it lets the test check which failure was reported.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PIX_LoadPNGFromMemory(bytes->data(), static_cast<int32_t>(size)), nullptr) << size;
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("data ends inside the image"), std::string::npos) << size << ": " << reported;
  }
}

TEST(PixPng, FileLoaderAndItsNameCheck)
{
  Source s{2, 2, 8, PNG_COLOR_TYPE_RGB, false, std::vector<std::vector<unsigned char>>(2, std::vector<unsigned char>(6, 5)), {}, {}};
  const std::vector<unsigned char> bytes = Encode(s);
  // An upper-case extension: the name check must not depend on case.
  const std::string path = testing::TempDir() + "pix_png_test.PNG";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  // With a null bitmap the loader allocates a new one, owned here; every pixel of the constant-5
  // image becomes opaque grey 0xFF050505.
  std::unique_ptr<PIX_IBitmap> loaded(PIX_PngLoaderLoad(path.c_str(), true, nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Pixels(loaded.get()), std::vector<uint32_t>(4, 0xFF050505u));
  // Given an existing bitmap, PIX_LoadPNG returns that same object, resized from 7 by 3 to the
  // image's 2 by 2.
  PIX_MemBitmap reuse(7, 3);
  EXPECT_EQ(PIX_LoadPNG(path.c_str(), &reuse), &reuse);
  EXPECT_EQ(reuse.GetWidth(), 2);
  // Only the last path element's extension counts: a .png directory holding a file without one is
  // refused.
  EXPECT_EQ(PIX_PngLoaderLoad("picture.jpg", true, nullptr), nullptr);
  EXPECT_EQ(PIX_PngLoaderLoad("dir.png/picture", true, nullptr), nullptr);
  EXPECT_EQ(PIX_LoadPNG((path + ".missing").c_str(), nullptr), nullptr);
  EXPECT_TRUE(PIX_HasPngExtension("a/b/IMAGE.PnG"));
  EXPECT_FALSE(PIX_HasPngExtension("image.pngx"));
  std::remove(path.c_str());

  // Registering twice must still leave a single entry in the loader list.
  PIX_RegisterPngLoader();
  PIX_RegisterPngLoader();
  ASSERT_NE(PIX_ImageLoaderList, nullptr);
  EXPECT_EQ(PIX_ImageLoaderList->next, nullptr);
  EXPECT_STREQ(PIX_ImageLoaderList->description(), "PNG files (*.PNG)");
}
} // namespace
