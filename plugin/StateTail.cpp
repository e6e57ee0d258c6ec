/*
 * Writes and reads tail records. PutRecord writes an 8-byte header, with the tag's bytes high
 * first and the length low first, then the payload. ReadRecord parses one header and accepts it
 * only when the payload fits in the chunk. The Int32 helpers wrap a 4-byte little-endian payload.
 */
#include "plugin/StateTail.h"

namespace StateTail
{
namespace
{
void PutLittle(uint8_t out[4], uint32_t v)
{
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    out[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLittle(const uint8_t in[4])
{
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= uint32_t(in[i]) << (8 * i);
  return v;
}
} // namespace

bool PutRecord(StateChunk& chunk, uint32_t tag, const void* payload, int32_t size)
{
  if (size < 0 || (size > 0 && !payload))
    return false;
  const int64_t expected = int64_t(chunk.Size()) + kRecordHeaderBytes + size;
  uint8_t header[kRecordHeaderBytes];
  // The tag reads as its characters in the stream.
  for (int i = 0; i < 4; ++i)
    header[i] = uint8_t(tag >> (8 * (3 - i)));
  PutLittle(header + 4, uint32_t(size));
  chunk.PutBytes(header, kRecordHeaderBytes);
  if (size > 0)
    chunk.PutBytes(payload, size);
  // The chunk must have grown by exactly the header plus the payload; a short write returns false.
  return chunk.Size() == expected;
}

bool PutInt32(StateChunk& chunk, uint32_t tag, int32_t value)
{
  uint8_t payload[4];
  PutLittle(payload, uint32_t(value));
  return PutRecord(chunk, tag, payload, 4);
}

int ReadRecord(const StateChunk& chunk, int position, Record& record)
{
  uint8_t header[kRecordHeaderBytes];
  if (position < 0 || chunk.GetBytes(header, kRecordHeaderBytes, position) < 0)
    return -1;
  // A stored length of 0x80000000 or more turns negative here and is refused below.
  const int32_t size = int32_t(GetLittle(header + 4));
  const int payload = position + kRecordHeaderBytes;
  // The check is done in 64 bits, so a large size cannot overflow when added to the position.
  if (size < 0 || int64_t(chunk.Size()) - payload < size)
    return -1;
  record.tag = Tag(char(header[0]), char(header[1]), char(header[2]), char(header[3]));
  record.payload = payload;
  record.size = size;
  return payload + size;
}

bool GetInt32(const StateChunk& chunk, const Record& record, int32_t& value)
{
  uint8_t payload[4];
  // Any payload size other than 4 is refused, so an 8-byte payload never yields its first half.
  if (record.size != 4 || chunk.GetBytes(payload, 4, record.payload) < 0)
    return false;
  value = int32_t(GetLittle(payload));
  return true;
}
} // namespace StateTail
