/*
 * Reads and writes FXP program images and moves them between files and memory. GetBig and PutBig
 * carry every header field most significant byte first. ReadHeader checks an image's magic, format
 * version, plug-in id and parameter count before taking its kind and name. ReadParamValue reads
 * values from a parameter image, and MakeChunkImage builds a chunk image with the same layout.
 */
#include "vst2/Fxp.h"

#include "plugin/IEffectBase.h"
#include "core/TextIO.h"
#include "core/FileOpen.h"

#include <cstring>

namespace Fxp
{
namespace
{
uint32_t GetBig(const uint8_t* p)
{
  // Bytes 00 00 01 02 give 258.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutBig(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

constexpr uint32_t kCcnK = uint32_t(FourCC('C', 'c', 'n', 'K'));
constexpr uint32_t kFxCk = uint32_t(FourCC('F', 'x', 'C', 'k'));
constexpr uint32_t kFPCh = uint32_t(FourCC('F', 'P', 'C', 'h'));
} // namespace

bool ReadHeader(const uint8_t* data, size_t size, int32_t uniqueId, int32_t numParams, Header* header)
{
  if (!data || size < kHeaderSize)
    return false;
  // The plug-in's version at offset 20 is not compared, so an image is accepted whatever version
  // wrote it.
  if (GetBig(data) != kCcnK || GetBig(data + 12) != 1 || GetBig(data + 16) != uint32_t(uniqueId) ||
      GetBig(data + 24) != uint32_t(numParams))
    return false;
  const uint32_t fxMagic = GetBig(data + 8);
  if (fxMagic != kFxCk && fxMagic != kFPCh)
    return false;
  header->kind = fxMagic == kFPCh ? Kind::Chunk : Kind::Params;
  std::memset(header->name, 0, sizeof header->name);
  // The name field was zeroed and holds one byte more than the 28 copied, so it stays terminated.
  for (size_t i = 0; i < kNameSize && data[kNameOffset + i]; ++i)
    header->name[i] = static_cast<char>(data[kNameOffset + i]);
  return true;
}

std::vector<uint8_t> MakeChunkImage(int32_t uniqueId, int32_t version, int32_t numParams, const char* name,
                                    const StateChunk& chunk)
{
  const uint32_t chunkSize = static_cast<uint32_t>(chunk.Size());
  std::vector<uint8_t> out;
  out.reserve(kChunkOffset + chunkSize);
  PutBig(out, kCcnK);
  // The size field counts everything after the magic and itself: a 100-byte chunk gives 52 + 100 =
  // 152.
  PutBig(out, uint32_t(kChunkOffset - 8) + chunkSize);
  PutBig(out, kFPCh);
  PutBig(out, 1);
  PutBig(out, uint32_t(uniqueId));
  PutBig(out, uint32_t(version));
  PutBig(out, uint32_t(numParams));
  // Copying at most 27 bytes into the zeroed field leaves a final zero, so every name is
  // terminated.
  char field[kNameSize] = {};
  if (name)
    std::strncpy(field, name, kNameSize - 1);
  out.insert(out.end(), field, field + kNameSize);
  PutBig(out, chunkSize);
  if (chunkSize > 0)
    out.insert(out.end(), chunk.GetData(), chunk.GetData() + chunkSize);
  return out;
}

bool ReadParamValue(const uint8_t* data, size_t size, int index, float* value)
{
  // Values start at offset 56, four bytes each: index 2 reads bytes 64 to 67.
  const size_t at = kParamsOffset + 4 * size_t(index);
  if (!data || index < 0 || at + 4 > size)
    return false;
  const uint32_t bits = GetBig(data + at);
  // The word's bits become the float unchanged; no numeric conversion takes place.
  std::memcpy(value, &bits, 4);
  return true;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes)
{
  bytes.clear();
  if (!path || !path[0])
    return false;
  FILE* f = OpenUtf8File(path, "rb");
  if (!f)
    return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long end = ok ? std::ftell(f) : -1;
  // A file over maxBytes, or whose length cannot be told, is refused before anything is allocated.
  ok = ok && end >= 0 && size_t(end) <= maxBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok)
  {
    bytes.resize(static_cast<size_t>(end));
    ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok)
    bytes.clear();
  return ok;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes)
{
  if (!path || !path[0])
    return false;
  FILE* f = OpenUtf8File(path, "wb");
  if (!f)
    return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered writes can fail only at the flush on close, so the close's result counts too.
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}
} // namespace Fxp
