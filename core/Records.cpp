/*
 * HeapBuffer keeps one malloc block whose allocation grows with slack from NewAllocation and is
 * given back only when shrinking is allowed and the size falls far below it. GrowString, PtrList
 * and StateChunk each resize their buffer and then compare Size() with what they asked for, since
 * a failed resize leaves the buffer as it was. StringList owns heap GrowStrings through a PtrList.
 */
#include "core/Records.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace
{
constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

// With a granularity under 4096: the size plus half of it, but at least the granularity (size 100,
// granularity 128: 228). Otherwise whole 4 KB pages less 96 bytes, with a step of half the size or
// the granularity, in pages, clamped to 4 KB..4 MB (size 10000: step 4096,
// (10000+96+4096)/4096*4096-96 = 12192).
int64_t NewAllocation(int64_t newSize, int64_t granularity)
{
  // Size 0 needs no block, and Resize then frees it.
  if (newSize == 0)
    return 0;
  if (granularity < 4096)
    return newSize + std::max(newSize / 2, granularity);
  int64_t step = std::max(newSize / 2, granularity) / 4096 * 4096;
  step = std::clamp<int64_t>(step, 4096, 4194304);
  // Heap blocks end 96 bytes short of a 4 KB page boundary.
  return (newSize + 96 + step) / 4096 * 4096 - 96;
}
} // namespace

void* HeapBuffer::Resize(int32_t requested, bool allowShrink)
{
  const int64_t newSize = std::max<int32_t>(requested, 0);
  if (newSize == size_)
    return size_ > 0 ? data_ : nullptr;

  int64_t threshold = 0;
  if (allowShrink && newSize < size_)
  {
    // The block is given back only below both half of it and it less four granularities: allocated
    // 12192 with granularity 4096 gives max(min(6096, -4192), 1) = 1, so only size 0 frees it.
    // Without allowShrink the threshold stays 0.
    threshold = std::min<int64_t>(allocated_ / 2, int64_t(allocated_) - 4 * int64_t(granularity_));
    threshold = std::max<int64_t>(threshold, 1);
  }

  if (newSize > allocated_ || newSize < threshold)
  {
    const int64_t alloc = NewAllocation(newSize, granularity_);
    if (alloc > kMaxSize)
      return size_ > 0 ? data_ : nullptr; // not representable: fails like an allocation failure
    if (alloc != allocated_)
    {
      // Size 0 gets here only with allowShrink, since it never falls under a zero threshold.
      if (alloc == 0)
      {
        FreeStorage();
        return nullptr;
      }
      // realloc leaves the old block intact when it fails; a fresh block is then tried, taking the
      // bytes both sizes share.
      void* block = std::realloc(data_, static_cast<size_t>(alloc));
      if (!block)
      {
        block = std::malloc(static_cast<size_t>(alloc));
        if (!block)
          return size_ > 0 ? data_ : nullptr;
        if (data_)
        {
          std::memcpy(block, data_, static_cast<size_t>(std::min<int64_t>(newSize, size_)));
          std::free(data_);
        }
      }
      data_ = block;
      allocated_ = static_cast<int32_t>(alloc);
    }
  }
  size_ = static_cast<int32_t>(newSize);
  return size_ > 0 ? data_ : nullptr;
}

void HeapBuffer::Swap(HeapBuffer& other)
{
  std::swap(data_, other.data_);
  std::swap(allocated_, other.allocated_);
  std::swap(size_, other.size_);
}

void HeapBuffer::FreeStorage()
{
  std::free(data_);
  data_ = nullptr;
  allocated_ = 0;
  size_ = 0;
}

const char* GrowString::Get() const
{
  // A string without storage reads as empty text.
  const char* text = static_cast<const char*>(buffer_.Get());
  return text ? text : "";
}

int32_t GrowString::GetLength() const
{
  return static_cast<int32_t>(std::strlen(Get()));
}

void GrowString::Set(const char* text)
{
  SetAt(0, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

void GrowString::SetAt(int32_t position, const char* text, int32_t length)
{
  // No text at position 0 empties the string down to its terminator; at any other position nothing
  // changes.
  if (length == 0)
  {
    if (position == 0)
    {
      buffer_.Resize(1, false);
      if (buffer_.Size() == 1)
        static_cast<char*>(buffer_.Get())[0] = 0;
    }
    return;
  }
  if (length < 0 || position < 0)
    return;
  // Bytes up to the new end plus the terminator: position 5 and length 3 need 9.
  const int64_t needed = int64_t(position) + length + 1;
  if (needed > kMaxSize)
    return;

  const int32_t oldSize = buffer_.Size();
  if (needed > oldSize)
  {
    // The text may be a part of this string: follow it into the new block.
    const char* old = static_cast<const char*>(buffer_.Get());
    ptrdiff_t inside = -1;
    if (text && old && text >= old && text < old + oldSize)
      inside = text - old;
    buffer_.Resize(static_cast<int32_t>(needed), false);
    // Growth failed: the string is left as it was.
    if (buffer_.Size() < needed)
      return;
    char* data = static_cast<char*>(buffer_.Get());
    if (inside >= 0)
      text = data + inside;
    // Bytes between the old end and the position are defined, not left as heap garbage.
    if (position > oldSize)
      std::memset(data + oldSize, 0, static_cast<size_t>(position - oldSize));
  }
  char* data = static_cast<char*>(buffer_.Get());
  // A null text writes no bytes, only the terminator.
  if (text)
    std::memmove(data + position, text, static_cast<size_t>(length));
  data[position + length] = 0;
  // The write ends the string at position + length, so later bytes are cut off and the size drops
  // to match while the block stays.
  if (needed < oldSize)
    buffer_.Resize(static_cast<int32_t>(needed), false);
}

void GrowString::SetFormatted(int32_t maxLength, const char* format, ...)
{
  if (maxLength < 0 || int64_t(maxLength) + 1 > kMaxSize)
    return;
  // Room for maxLength characters and a terminator; vsnprintf cuts the output to fit.
  buffer_.Resize(maxLength + 1, false);
  if (buffer_.Size() != maxLength + 1)
    return;
  char* data = static_cast<char*>(buffer_.Get());
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(data, static_cast<size_t>(maxLength) + 1, format, args);
  va_end(args);
  if (written < 0)
    data[0] = 0;
  data[maxLength] = 0;
  // The size drops to what was written: maxLength 16 and the output "42" leave 3 bytes.
  buffer_.Resize(static_cast<int32_t>(std::strlen(data)) + 1, false);
}

void* PtrList::Get(int index) const
{
  if (index < 0 || index >= GetCount())
    return nullptr;
  return Items()[index];
}

void* PtrList::Add(void* item)
{
  const int count = GetCount();
  const int64_t bytes = (int64_t(count) + 1) * int64_t(sizeof(void*));
  if (bytes > kMaxSize)
    return item;
  buffer_.Resize(static_cast<int32_t>(bytes), false);
  if (buffer_.Size() != bytes)
    return item;
  Items()[count] = item;
  return nullptr;
}

void* PtrList::Insert(int index, void* item)
{
  const int count = GetCount();
  // Appending first means a failed growth returns the item unstored; the tail then shifts up over
  // the appended copy: count 3, index 1 moves slots 1..2 to 2..3 and writes slot 1.
  if (Add(item))
    return item;
  // A negative index inserts at the front; one at or past the end keeps the append.
  index = std::max(index, 0);
  if (index >= count)
    return nullptr; // appended
  void** items = Items();
  std::memmove(items + index + 1, items + index, sizeof(void*) * static_cast<size_t>(count - index));
  items[index] = item;
  return nullptr;
}

void PtrList::Set(int index, void* item)
{
  if (index >= 0 && index < GetCount())
    Items()[index] = item;
}

void PtrList::Remove(int index)
{
  const int count = GetCount();
  if (index < 0 || index >= count)
    return;
  void** items = Items();
  std::memmove(items + index, items + index + 1, sizeof(void*) * static_cast<size_t>(count - index - 1));
  buffer_.Resize((count - 1) * static_cast<int32_t>(sizeof(void*)), false);
}

const char* StringList::Get(int index) const
{
  const GrowString* s = list_.Get(index);
  return s ? s->Get() : nullptr;
}

bool StringList::Add(const char* text)
{
  GrowString* s = new (std::nothrow) GrowString(text);
  if (!s)
    return false;
  // A pointer back means the list could not grow, so the string is freed here.
  if (list_.Add(s))
  {
    delete s;
    return false;
  }
  return true;
}

void StringList::Delete(int index)
{
  GrowString* s = list_.Get(index);
  if (!s)
    return;
  s->FreeStorage();
  delete s;
  list_.Remove(index);
}

void StringList::Empty()
{
  // Walking from the end makes each Remove take the last item, so nothing shifts.
  for (int i = list_.GetCount() - 1; i >= 0; --i)
  {
    GrowString* s = list_.Get(i);
    if (s)
    {
      s->FreeStorage();
      delete s;
    }
    list_.Remove(i);
  }
  list_.Clear(false);
}

int32_t StateChunk::PutBytes(const void* bytes, int32_t n)
{
  const int32_t oldSize = buffer_.Size();
  // Nothing to append, or a total past the int32 range: the size comes back unchanged.
  if (n <= 0 || int64_t(oldSize) + n > kMaxSize)
    return oldSize;
  buffer_.Resize(oldSize + n, true);
  if (buffer_.Size() != oldSize + n)
    return buffer_.Size();
  if (bytes)
    std::memcpy(static_cast<uint8_t*>(buffer_.Get()) + oldSize, bytes, static_cast<size_t>(n));
  else
    std::memset(static_cast<uint8_t*>(buffer_.Get()) + oldSize, 0, static_cast<size_t>(n));
  return buffer_.Size();
}

int32_t StateChunk::PutStr(const char* text)
{
  const size_t length = text ? std::strlen(text) : 0;
  if (length > size_t(kMaxSize) - 4)
    return Size();
  const int32_t before = Size();
  // The length goes first as a native 4-byte int, the text after it without a terminator.
  if (PutInt(static_cast<int32_t>(length)) != before + 4)
    return Size();
  return PutBytes(text, static_cast<int32_t>(length));
}

int StateChunk::GetBytes(void* out, int32_t n, int position) const
{
  if (position < 0 || n < 0)
    return -1;
  // The end is computed in 64 bits: position 2147483640 with n 8 would wrap in 32.
  const int64_t end = int64_t(position) + n;
  if (end > Size())
    return -1;
  if (n > 0)
    std::memcpy(out, GetData() + position, static_cast<size_t>(n));
  return static_cast<int>(end);
}

int StateChunk::GetBool(bool* out, int position) const
{
  uint8_t b = 0;
  const int next = GetBytes(&b, 1, position);
  if (next >= 0)
    *out = b != 0;
  return next;
}

int StateChunk::GetStr(GrowString* out, int position) const
{
  int32_t n = 0;
  // Bytes 03 00 00 00 'a' 'b' 'c' at position 0 give length 3, text from 4 and next position 7.
  const int afterLength = GetInt(&n, position);
  if (afterLength < 0 || n < 0)
    return -1; // a negative length never steps backwards
  const int64_t end = int64_t(afterLength) + n;
  if (end > Size())
    return -1;
  // The stored bytes have no terminator; SetAt adds one after them.
  if (n == 0)
    out->Set("");
  else
    out->SetAt(0, reinterpret_cast<const char*>(GetData() + afterLength), n);
  return static_cast<int>(end);
}
