// What every test host does with a capture of the editor, whatever window system it
// came from: counting its colours, writing it to a PNG file, and finding the folder the
// screenshot command wants it in. A capture is 0x00RRGGBB pixels, rows top-down.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qxtest
{
// How many different colours a capture has: a blank or failed capture has one.
inline size_t DistinctColours(const std::vector<uint32_t>& pixels)
{
  std::vector<uint32_t> seen;
  for (uint32_t p : pixels)
  {
    bool found = false;
    for (uint32_t s : seen)
      if (s == p)
      {
        found = true;
        break;
      }
    if (!found)
    {
      seen.push_back(p);
      if (seen.size() > 64)
        break;
    }
  }
  return seen.size();
}

inline bool WritePng(const char* path, const std::vector<uint32_t>& pixels, int width, int height)
{
  FILE* f = std::fopen(path, "wb");
  if (!f)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      row[x * 3] = static_cast<unsigned char>(p >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Where the screenshot command wants the editor's tabs written; empty when it is not asked.
inline std::string ScreenshotFolder()
{
  const char* dir = std::getenv("QX_SCREENSHOT_DIR");
  return dir ? dir : "";
}

// The scale the screenshot command wants the tabs at (QX_SCREENSHOT_SCALE): 100 when it
// names none, 0 when it names anything but 100, 150 or 200.
inline int ScreenshotScale()
{
  const char* scale = std::getenv("QX_SCREENSHOT_SCALE");
  if (!scale || !*scale)
    return 100;
  const std::string s(scale);
  return s == "100" ? 100 : s == "150" ? 150 : s == "200" ? 200 : 0;
}

// A tab's screenshot file: editor-TAB.png at 100 %, editor-TAB@150.png and so on at the
// other scales.
inline std::string ScreenshotName(const char* tab, int percent)
{
  std::string name = "editor-";
  name += tab;
  if (percent != 100)
  {
    name += '@';
    name += std::to_string(percent);
  }
  name += ".png";
  return name;
}
} // namespace qxtest
