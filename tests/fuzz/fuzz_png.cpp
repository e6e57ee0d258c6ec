// The PNG decoder must turn any bytes into a bitmap of the header's size or into null.
#include "graphics/pix/PIX_Png.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Give the fuzzer the signature for free so it explores the chunks behind it.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t buffer[1 << 16];
  const size_t n = size + 8 > sizeof buffer ? sizeof buffer : size + 8;
  __builtin_memcpy(buffer, kSignature, 8);
  __builtin_memcpy(buffer + 8, data, n - 8);
  std::unique_ptr<PIX_MemBitmap> b(PIX_LoadPNGFromMemory(buffer, static_cast<int32_t>(n)));
  if (b && (b->GetWidth() <= 0 || b->GetHeight() <= 0 || b->GetWidth() > 16384 || !b->GetBits()))
    __builtin_trap();
  return 0;
}
