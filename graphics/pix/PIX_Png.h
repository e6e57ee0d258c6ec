// PNG decoding into 32-bit pixels (A << 24 | R << 16 | G << 8 | B, straight alpha,
// rows top-down) through libpng, from memory (the module's embedded images) or from a
// file; and the image-loader record of the PNG loader.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"

#include <cstdint>

// A new bitmap, or null when the data is not a whole, valid PNG image.
PIX_MemBitmap* PIX_LoadPNGFromMemory(const void* data, int32_t size);
// Decodes a PNG file (UTF-8 name) into the given bitmap (resized) or, when none is given,
// into a new one. Null on any failure; a given bitmap is never deleted.
PIX_IBitmap* PIX_LoadPNG(const char* utf8Name, PIX_IBitmap* reuse);

struct PIX_ImageLoader
{
  PIX_IBitmap* (*load)(const char* name, bool checkExtension, PIX_IBitmap* reuse);
  const char* (*description)();
  PIX_ImageLoader* next;
};

extern PIX_ImageLoader* PIX_ImageLoaderList;

PIX_IBitmap* PIX_PngLoaderLoad(const char* name, bool checkExtension, PIX_IBitmap* reuse);
const char* PIX_PngLoaderDescription();
// Links the PNG loader at the head of the list (once; the module does it when it loads).
void PIX_RegisterPngLoader();
// The text after the last '.' of the name is "png" in any letter case.
bool PIX_HasPngExtension(const char* name);
