/*
 * Checks the core record containers through their public calls: heap buffer growth and shrink
 * sizes, positional writes into a growable string, index clamping in the pointer and string lists,
 * and the byte layout and bounds-checked reads of a state chunk.
 */
#include "core/Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// A row holds the granularity, the sizes passed to Resize in order with shrinking allowed, and the
// Allocated and Size expected after the last one.
struct GrowthCase
{
  int32_t granularity;
  std::vector<int32_t> steps; // sizes asked for one after the other, shrinking allowed
  int32_t allocated;
  int32_t size;
};

TEST(HeapBuffer, GrowthArithmetic)
{
  // 30000 stays above 26576, half of the 53152 block, so the block is kept; 100 falls below it and
  // gets a 4000-byte block; 0 and negative sizes leave nothing allocated.
  const GrowthCase cases[] = {
      {4096, {8}, 4000, 8},
      {4096, {4001}, 8096, 4001},
      {128, {11}, 139, 11},
      {4096, {39000}, 53152, 39000},
      {4096, {39000, 30000}, 53152, 30000}, // above the 26576 threshold: block kept
      {4096, {39000, 100}, 4000, 100},
      {4096, {39000, 0}, 0, 0},
      {4096, {-5}, 0, 0},
  };
  for (const GrowthCase& c : cases)
  {
    HeapBuffer b(c.granularity);
    for (int32_t s : c.steps)
      b.Resize(s, true);
    EXPECT_EQ(b.Allocated(), c.allocated) << c.granularity << " " << c.steps.back();
    EXPECT_EQ(b.Size(), c.size);
  }
}

// Resizing to the same size, or shrinking with false, keeps the pointer, the block and the bytes
// written; only a size of 0 drops the data.
TEST(HeapBuffer, SameSizeAndShrinkWithoutPermissionKeepBlock)
{
  HeapBuffer b(4096);
  void* data = b.Resize(39000, false);
  std::memset(data, 7, 39000);
  EXPECT_EQ(b.Resize(39000, true), data);
  EXPECT_EQ(b.Allocated(), 53152);
  EXPECT_EQ(b.Resize(10, false), data);
  EXPECT_EQ(b.Allocated(), 53152);
  EXPECT_EQ(static_cast<unsigned char*>(b.Get())[9], 7);
  EXPECT_EQ(b.Resize(0, false), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
}

// A size near INT32_MAX cannot be allocated, so Resize returns the old pointer and keeps both size
// and contents.
TEST(HeapBuffer, UnrepresentableSizeFailsAndKeepsBuffer)
{
  for (int32_t granularity : {128, 4096})
  {
    HeapBuffer b(granularity);
    void* data = b.Resize(100, false);
    std::memset(data, 3, 100);
    EXPECT_EQ(b.Resize(std::numeric_limits<int32_t>::max() - 10, false), data);
    EXPECT_EQ(b.Size(), 100);
    EXPECT_EQ(static_cast<unsigned char*>(b.Get())[99], 3);
  }
}

// SetAt writes length characters at the position and ends the string after them; a negative
// position or length is ignored.
TEST(GrowString, SetAtCases)
{
  GrowString s;
  EXPECT_STREQ(s.Get(), "");
  s.Set("hello");
  s.SetAt(3, "xyz", 0); // a zero length elsewhere than 0 changes nothing
  EXPECT_STREQ(s.Get(), "hello");
  s.SetAt(2, "LLO world", 9);
  EXPECT_STREQ(s.Get(), "heLLO world");
  s.SetAt(-1, "x", 1);
  s.SetAt(0, "x", -1);
  EXPECT_STREQ(s.Get(), "heLLO world");
  s.SetAt(0, "hi", 2); // shorter text ends the string there
  EXPECT_STREQ(s.Get(), "hi");
  s.SetAt(0, "ignored", 0);
  EXPECT_STREQ(s.Get(), "");
}

TEST(GrowString, SetFromItselfWhileGrowing)
{
  GrowString s;
  s.Set("abcdefghij");
  for (int i = 0; i < 6; ++i)
  {
    const int n = s.GetLength();
    // The source is the string's own storage while it grows: 10 characters doubled six times give
    // 640, and the last ten are the original text.
    s.SetAt(n, s.Get(), n); // doubles the text from its own storage
  }
  EXPECT_EQ(s.GetLength(), 640);
  EXPECT_EQ(std::strncmp(s.Get() + 630, "abcdefghij", 10), 0);
}

TEST(GrowString, SetFormattedCuts)
{
  GrowString s;
  // The first argument caps the result, so "abc-1234" is cut to its first five characters.
  s.SetFormatted(5, "%s-%d", "abc", 1234);
  EXPECT_STREQ(s.Get(), "abc-1");
  s.SetFormatted(20, "%d", 42);
  EXPECT_STREQ(s.Get(), "42");
}

TEST(PtrList, GetAndInsertIndices)
{
  int items[5];
  PtrList list;
  EXPECT_EQ(list.Get(0), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list.Add(&items[i]), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(3), nullptr);
  // Insert clamps its index: -5 puts the item first and 99 puts it last.
  list.Insert(-5, &items[3]);
  list.Insert(99, &items[4]);
  const void* expected[] = {&items[3], &items[0], &items[1], &items[2], &items[4]};
  ASSERT_EQ(list.GetCount(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(list.Get(i), expected[i]);
}

TEST(StringList, DeleteAndEmpty)
{
  StringList list;
  list.Add("a");
  list.Add("b");
  list.Add("c");
  // An index past the end is ignored; deleting index 1 moves "c" down to 1.
  list.Delete(7);
  list.Delete(1);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.Get(1), "c");
  list.Empty();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(StateChunk, AppendLayout)
{
  StateChunk c;
  c.PutStr("abc");
  c.PutInt(0x01020304);
  c.PutBool(true);
  c.PutDouble(1.0);
  // The layout is a 4-byte little-endian length, then the characters with no terminator, a
  // little-endian int, one byte for the bool, and 1.0 as a little-endian IEEE double: 20 bytes in
  // all.
  const unsigned char expected[] = {3, 0, 0, 0, 97, 98, 99, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  ASSERT_EQ(c.Size(), static_cast<int32_t>(sizeof expected));
  EXPECT_EQ(std::memcmp(c.GetData(), expected, sizeof expected), 0);
}

TEST(StateChunk, ReadBounds)
{
  StateChunk c;
  for (int i = 0; i < 11; ++i)
    c.PutBytes("\x01", 1);
  double d = 5.0;
  // Reading 8 bytes from 4 would pass the 11 written, so it fails with -1 and leaves d alone; from
  // 3 it ends exactly at 11 and returns that position.
  EXPECT_EQ(c.GetDouble(&d, 4), -1);
  EXPECT_EQ(d, 5.0);
  EXPECT_EQ(c.GetDouble(&d, 3), 11);
  int32_t v = 9;
  EXPECT_EQ(c.GetInt(&v, -1), -1);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(c.GetInt(&v, std::numeric_limits<int>::max() - 1), -1);
  bool b = false;
  EXPECT_EQ(c.GetBool(&b, 10), 11);
  EXPECT_TRUE(b);
}

TEST(StateChunk, GetStrRejectsBadLengths)
{
  struct Case
  {
    int32_t length;
    const char* payload;
    int expected;
    const char* text;
  };
  const Case cases[] = {
      {3, "abc", 7, "abc"},
      {0, "", 4, ""},
      {4, "abc", -1, "keep"},                          // ends before the characters
      {-4, "abcdefgh", -1, "keep"},                    // never a step backwards
      {std::numeric_limits<int32_t>::max(), "ab", -1, "keep"}, // no overflow of position + 4 + n
  };
  for (const Case& k : cases)
  {
    StateChunk c;
    c.PutInt(k.length);
    c.PutBytes(k.payload, static_cast<int32_t>(std::strlen(k.payload)));
    GrowString s("keep");
    // Success returns the position after the length and its characters, 0 + 4 + 3 = 7; any failure
    // leaves the string as "keep".
    EXPECT_EQ(c.GetStr(&s, 0), k.expected) << k.length;
    EXPECT_STREQ(s.Get(), k.text);
  }
}
} // namespace
