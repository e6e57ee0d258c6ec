// Growable byte buffer and the small records built on it: texts, pointer lists,
// string lists and the byte chunk in which state and presets travel.
#pragma once

#include <cstddef>
#include <cstdint>

// One heap block that grows geometrically. size is what readers see; allocated is
// what the block holds. Failed growth leaves the buffer exactly as it was: callers
// compare size with what they asked for.
class HeapBuffer
{
public:
  explicit HeapBuffer(int32_t granularity = 4096) : granularity_(granularity) {}
  ~HeapBuffer() { FreeStorage(); }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;

  // Returns the data after the change, or null when the new size is 0.
  void* Resize(int32_t newSize, bool allowShrink);
  void FreeStorage();

  // Exchanges the blocks of two buffers, each keeping its own granularity: nothing is
  // allocated, copied or freed.
  void Swap(HeapBuffer& other);

  void* Get() const { return size_ > 0 ? data_ : nullptr; }
  int32_t Size() const { return size_; }
  int32_t Allocated() const { return allocated_; }
  int32_t Granularity() const { return granularity_; }

private:
  void* data_ = nullptr;
  int32_t allocated_ = 0;
  int32_t size_ = 0;
  int32_t granularity_;
};

// A growable zero-terminated text; size counts the terminator.
class GrowString
{
public:
  GrowString() : buffer_(128) {}
  explicit GrowString(const char* text) : buffer_(128) { Set(text); }
  GrowString(const GrowString&) = delete;
  GrowString& operator=(const GrowString&) = delete;

  const char* Get() const;
  void Set(const char* text);
  void SetAt(int32_t position, const char* text, int32_t length);
  void SetFormatted(int32_t maxLength, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  int32_t GetLength() const;
  void FreeStorage() { buffer_.FreeStorage(); }

private:
  HeapBuffer buffer_;
};

// A list of pointers that owns only its storage.
class PtrList
{
public:
  PtrList() : buffer_(4096) {}
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;

  int GetCount() const { return buffer_.Size() / static_cast<int32_t>(sizeof(void*)); }
  void* Get(int index) const;
  // The item at an index that lies in the list, without Get's check and call: for walks
  // over the list on the audio thread.
  void* At(int index) const { return Items()[index]; }
  // Returns null when stored; when growth fails the item comes back unstored.
  // The item rather than a flag: the caller still owns it and can free it at once (if (list.Add(p)) delete p;).
  void* Add(void* item);
  void* Insert(int index, void* item);
  void Set(int index, void* item);
  void Remove(int index);
  void Clear(bool freeStorage) { buffer_.Resize(0, true); if (freeStorage) buffer_.FreeStorage(); }
  void FreeStorage() { buffer_.FreeStorage(); }

private:
  void** Items() const { return static_cast<void**>(buffer_.Get()); }
  HeapBuffer buffer_;
};

template <class T>
class TypedPtrList : public PtrList
{
public:
  T* Get(int index) const { return static_cast<T*>(PtrList::Get(index)); }
  T* At(int index) const { return static_cast<T*>(PtrList::At(index)); }
  T* Add(T* item) { return static_cast<T*>(PtrList::Add(item)); }
  T* Insert(int index, T* item) { return static_cast<T*>(PtrList::Insert(index, item)); }
};

// A pointer list that owns GrowString items.
class StringList
{
public:
  StringList() = default;
  ~StringList() { Empty(); }
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  int GetCount() const { return list_.GetCount(); }
  const char* Get(int index) const;
  bool Add(const char* text);
  void Delete(int index);
  void Empty();

private:
  TypedPtrList<GrowString> list_;
};

// The byte chunk of state and presets: native little-endian values, no alignment, no tags.
// Reads take a position and return the next one, or -1 when the chunk is too short;
// a -1 position passed in returns -1 again, so reads can be chained and tested once.
class StateChunk
{
public:
  StateChunk() : buffer_(4096) {}
  StateChunk(const StateChunk&) = delete;
  StateChunk& operator=(const StateChunk&) = delete;

  // Appends return the chunk size afterwards (unchanged when growth failed).
  int32_t PutBytes(const void* bytes, int32_t n);
  int32_t PutInt(int32_t value) { return PutBytes(&value, 4); }
  int32_t PutDouble(double value) { return PutBytes(&value, 8); }
  int32_t PutBool(bool value) { const uint8_t b = value ? 1 : 0; return PutBytes(&b, 1); }
  int32_t PutStr(const char* text);
  int32_t PutChunk(const StateChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  int GetBytes(void* out, int32_t n, int position) const;
  int GetInt(int32_t* out, int position) const { return GetBytes(out, 4, position); }
  int GetDouble(double* out, int position) const { return GetBytes(out, 8, position); }
  int GetBool(bool* out, int position) const;
  int GetStr(GrowString* out, int position) const;

  int32_t Size() const { return buffer_.Size(); }
  const uint8_t* GetData() const { return static_cast<const uint8_t*>(buffer_.Get()); }
  uint8_t* GetData() { return static_cast<uint8_t*>(buffer_.Get()); }
  void Clear() { buffer_.Resize(0, true); }
  // Sets the size (new bytes are uninitialised); returns whether the size was reached.
  bool Resize(int32_t size) { buffer_.Resize(size, true); return buffer_.Size() == size; }
  void FreeStorage() { buffer_.FreeStorage(); }
  // Exchanges the bytes of two chunks without copying or allocating: a chunk prepared
  // elsewhere takes a place, and the one it replaces can be freed later.
  void Swap(StateChunk& other) { buffer_.Swap(other.buffer_); }

private:
  HeapBuffer buffer_;
};
