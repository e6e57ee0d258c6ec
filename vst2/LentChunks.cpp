#include "vst2/LentChunks.h"

#include <cstring>
#include <new>

void* LentChunks::Lend(Kind kind, const StateChunk& chunk, int64_t capacity)
{
  const int64_t size = chunk.Size();
  if (size <= 0)
    return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  Block& block = blocks_[kind];
  if (!block.bytes)
  {
    if (capacity <= 0)
      return nullptr;
    // Zeroed, so that bytes beyond the latest chunk never read as anything uninitialised.
    block.bytes.reset(new (std::nothrow) uint8_t[size_t(capacity)]());
    if (!block.bytes)
      return nullptr;
    block.capacity = capacity;
  }
  if (size > block.capacity)
    return nullptr;
  std::memcpy(block.bytes.get(), chunk.GetData(), size_t(size));
  return block.bytes.get();
}

bool LentChunks::Overlaps(const void* data, int64_t size) const
{
  if (!data || size <= 0)
    return false;
  // Distances rather than end addresses: a host's size may be far larger than any block,
  // and nothing here may overflow.
  const uintptr_t at = reinterpret_cast<uintptr_t>(data);
  for (const Block& block : blocks_)
  {
    if (!block.bytes)
      continue;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block.bytes.get());
    const bool meets = at >= begin ? at - begin < uint64_t(block.capacity) : begin - at < uint64_t(size);
    if (meets)
      return true;
  }
  return false;
}
