// The bytes that effGetChunk lends a host: one block for program chunks, one for banks.
//
// A host may hand those bytes back to effSetChunk from any thread and at any time after
// (hosts copy a state by getting a chunk and setting the same pointer back), also after
// another thread has got a chunk since. So a block, once made, is as large as the largest
// chunk of its kind and stays where it is until the plug-in goes: a later get writes over
// it and never frees or moves it, and a pointer from any earlier get still points at live
// bytes. A lock of the blocks' own guards their bytes; it is held only to write a chunk
// into a block or to copy the host's bytes out of one, nothing is waited for under it and
// the audio thread never takes it.
#pragma once

#include "core/Records.h"

#include <cstdint>
#include <memory>
#include <mutex>

class LentChunks
{
public:
  enum Kind
  {
    kProgram,
    kBank,
    kKinds
  };

  // Writes the chunk into the block of its kind, which is made at the given capacity the
  // first time. Answers the block, or null for an empty chunk or one larger than the block.
  void* Lend(Kind kind, const StateChunk& chunk, int64_t capacity);

  // Runs read(), which reads the host's size bytes at data, under the lock when any of
  // those bytes lie in a lent block, and without it otherwise; answers what read answers.
  template <class Read>
  auto ReadHostBytes(const void* data, int64_t size, Read read) const
  {
    std::unique_lock<std::mutex> lock(lock_);
    if (!Overlaps(data, size))
      lock.unlock();
    return read();
  }

private:
  struct Block
  {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t capacity = 0;
  };

  // Whether [data, data + size) meets a block; the lock held.
  bool Overlaps(const void* data, int64_t size) const;

  mutable std::mutex lock_;
  Block blocks_[kKinds];
};
