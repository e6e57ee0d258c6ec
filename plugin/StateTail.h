// What a saved state or bank carries after everything older versions of the plug-in read:
// a sequence of records, each a tag of four ASCII characters, the payload's length as a
// little-endian int32, and the payload. Older versions stop reading before it, so it can
// grow: a reader takes the records it knows, steps over the others, and stops at the first
// record that does not fit in what is left, keeping what it read before that one.
#pragma once

#include "core/Records.h"

#include <cstdint>

namespace StateTail
{
// A record's tag and length.
constexpr int32_t kRecordHeaderBytes = 8;
// The most of a tail that a reader takes: far more than its records need. A record beyond
// it is cut short and so not taken.
constexpr int32_t kMaxBytes = 1 << 16;

// A tag from its four characters, in the order they stand in the stream.
constexpr uint32_t Tag(char a, char b, char c, char d)
{
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// Appends a record; false (the chunk perhaps grown by part of it) when the chunk could not
// take all of it.
bool PutRecord(StateChunk& chunk, uint32_t tag, const void* payload, int32_t size);
// A record whose payload is one little-endian int32.
bool PutInt32(StateChunk& chunk, uint32_t tag, int32_t value);

struct Record
{
  uint32_t tag = 0;
  int payload = 0; // the payload's position in the chunk
  int32_t size = 0;
};
// The record at position, when a whole one starts there; the position after it, else -1.
int ReadRecord(const StateChunk& chunk, int position, Record& record);
// The payload as one int32, when that is all it holds.
bool GetInt32(const StateChunk& chunk, const Record& record, int32_t& value);

// Calls visit(record) for every whole record from position on; returns the position after
// the last one (position itself when none is whole).
template <class Visit>
int Walk(const StateChunk& chunk, int position, Visit visit)
{
  Record record;
  for (int next = 0; position >= 0 && (next = ReadRecord(chunk, position, record)) >= 0; position = next)
    visit(record);
  return position;
}
} // namespace StateTail
