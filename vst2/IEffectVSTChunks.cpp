// IEffectVST's program and bank chunks: the chunk header, the bank layout of preset slots,
// and the chunk opcodes.
#include "vst2/IEffectVST.h"

#include "core/TextIO.h"
#include "plugin/StateTail.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// The bank layout, slot after slot: the name, the initialised flag and, for an initialised
// slot, its state. visit (slot index, name, initialised, position of the state) answers
// the position after the slot, or -1; so does the walk.
template <class Visit>
int WalkBank(const StateChunk& chunk, int position, int slots, Visit visit)
{
  GrowString name;
  for (int i = 0; i < slots && position >= 0; ++i)
  {
    bool initialised = false;
    position = chunk.GetStr(&name, position);
    position = chunk.GetBool(&initialised, position);
    if (position >= 0)
      position = visit(i, name.Get(), initialised, position);
  }
  return position;
}

// A bank slot as it will be put in place: its name as the slot keeps it, its flag and,
// for an initialised slot, its state as the plug-in holds it.
struct PreparedSlot
{
  char name[sizeof PresetRecord::presetName] = {};
  bool initialised = false;
  StateChunk state;
};

// The version in the header of the host's bytes, read in place; 0 without a whole header.
int32_t HeaderVersion(const void* data, VstIntPtr size)
{
  StateChunk header;
  header.PutBytes(data, static_cast<int32_t>(std::min<VstIntPtr>(size, 8)));
  int position = 0;
  return IEffectVST::ReadChunkHeader(header, &position);
}
} // namespace

std::optional<VstIntPtr> IEffectVST::DispatchChunks(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float)
{
  switch (opcode)
  {
  case effGetChunk:
    return GetChunk(index, static_cast<void**>(ptr));
  case effSetChunk:
    return SetChunk(index, value, ptr);
  default:
    return std::nullopt;
  }
}

void IEffectVST::WriteChunkHeader(StateChunk& chunk)
{
  chunk.Clear();
  chunk.PutInt(kChunkMagic);
  chunk.PutInt(kChunkVersion);
}

int32_t IEffectVST::ReadChunkHeader(const StateChunk& chunk, int* position)
{
  int32_t magic = 0;
  const int afterMagic = chunk.GetInt(&magic, *position);
  if (afterMagic < 0 || magic != kChunkMagic)
    return 0;
  int32_t version = 0;
  *position = chunk.GetInt(&version, afterMagic);
  return *position < 0 ? 0 : version;
}

bool IEffectVST::SerializePresets(StateChunk& chunk)
{
  for (int i = 0; i < NPresets(); ++i)
  {
    const PresetRecord* p = GetPreset(i);
    Trace("IEffectBase::SerializePresets", __LINE__, "%d", i);
    const int64_t expected = int64_t(chunk.Size()) + 4 + int64_t(std::strlen(p->presetName)) + 1 +
                             (p->initialised ? p->chunk.Size() : 0);
    chunk.PutStr(p->presetName);
    chunk.PutBool(p->initialised);
    if (p->initialised)
      chunk.PutChunk(p->chunk);
    // A bank that could not grow is never handed out cut short.
    if (chunk.Size() != expected)
      return false;
  }
  // The instance's tail after the slots, where a version that reads only the slots leaves
  // it. A program chunk carries none: versions that know no tail refuse a program chunk
  // longer than one state, and a program is a preset, which never sets the instance's own
  // settings.
  return PutStateTail(chunk);
}

// A bank is checked and prepared whole without the plug mutex: a bad slot anywhere, the
// last one included, refuses it and changes nothing, and so does an index after the slots
// that is cut short, foreign or names a slot the bank leaves empty. Each slot keeps its
// state as the plug-in writes it back, not the bank's bytes. Under the mutex the prepared
// slots only take their places, and the current slot's state is applied; the states they
// replace are freed after the mutex is released.
int IEffectVST::UnserializePresets(const StateChunk& chunk, int position)
{
  const std::unique_ptr<PreparedSlot[]> slots(new PreparedSlot[size_t(NPresets())]);
  position = WalkBank(chunk, position, NPresets(), [&](int i, const char* name, bool initialised, int at) {
    PreparedSlot& slot = slots[size_t(i)];
    CopyText(slot.name, sizeof slot.name, name);
    slot.initialised = initialised;
    return initialised ? PrepareState(chunk, at, slot.state) : at;
  });
  if (position < 0)
    return -1;
  // A bank saved before the tail ends with its slots, and the instance keeps what a tail
  // holds (its current preset too). An index that names no preset, or an empty slot, is a
  // damaged bank.
  const StateTailValues tailValues = ReadStateTail(chunk, position);
  const int current = tailValues.presetIndex;
  if (tailValues.presetDamaged || (current >= 0 && !slots[size_t(current)].initialised))
    return -1;
  MutexLock lock(GetMutex());
  for (int i = 0; i < NPresets(); ++i)
  {
    PresetRecord* p = GetPreset(i);
    PreparedSlot& slot = slots[size_t(i)];
    std::memcpy(p->presetName, slot.name, sizeof p->presetName);
    Trace("IEffectBase::UnserializePresets", __LINE__, "%d %s", i, p->presetName);
    p->initialised = slot.initialised;
    if (slot.initialised)
      p->chunk.Swap(slot.state);
  }
  // The bank's current slot holds the state it was saved with (a bank get stores it
  // there), so a host that chooses that program afterwards gets the same state again.
  SetCurrentPresetIdx(current);
  RestorePreset(GetCurrentPresetIdx());
  TakeStateTail(tailValues);
  return position;
}

int64_t IEffectVST::LargestChunkSize(bool bank) const
{
  const int64_t header = 8;
  if (!bank)
    return header + StateSize();
  // Each slot: the name's length, the longest name a slot keeps, the flag and a state;
  // then the tail.
  const int64_t slot = 4 + int64_t(sizeof PresetRecord::presetName - 1) + 1 + StateSize();
  return header + NPresets() * slot + StateTail::kMaxBytes;
}

// Called without the plug mutex: the chunk is written under it into a chunk of its own,
// and lent to the host after, so copying it into the lent block never keeps an audio
// block waiting.
VstIntPtr IEffectVST::GetChunk(int index, void** data)
{
  if (!data)
    return 0;
  const bool bank = index == 0;
  StateChunk chunk;
  bool ok = false;
  {
    MutexLock lock(GetMutex());
    WriteChunkHeader(chunk);
    if (bank)
    {
      ModifyCurrentPreset();
      ok = SerializePresets(chunk);
    }
    else
    {
      ok = SerializeState(chunk);
    }
  }
  if (!ok)
    return 0;
  void* lent = lent_.Lend(bank ? LentChunks::kBank : LentChunks::kProgram, chunk, LargestChunkSize(bank));
  if (!lent)
    return 0;
  *data = lent;
  return chunk.Size();
}

// Called without the plug mutex: the host's bytes are copied, checked and decoded first,
// and the mutex is held only to put what they hold in place, so an audio block never
// waits for a chunk's copying and checking. A chunk that proves bad (for a bank, in any
// slot) changes nothing.
VstIntPtr IEffectVST::SetChunk(int index, VstIntPtr size, const void* data)
{
  if (!data || size < 0)
    return 0;
  // A copy of the host's bytes, which may be the very bytes effGetChunk lent it, perhaps
  // while another thread gets a chunk into them: those are read under the lent blocks'
  // lock.
  StateChunk chunk;
  bool bank = false;
  const bool copied = lent_.ReadHostBytes(data, size, [&] {
    // A bank without a header, or of an older version, is read as one program state.
    bank = index == 0 && HeaderVersion(data, size) >= kChunkVersion;
    // Larger than any chunk of its kind: refused before a byte of it is copied.
    if (size > LargestChunkSize(bank) || !chunk.Resize(static_cast<int32_t>(size)))
      return false;
    if (size > 0)
      std::memcpy(chunk.GetData(), data, size_t(size));
    return true;
  });
  if (!copied)
    return 0;
  int position = 0;
  ReadChunkHeader(chunk, &position);
  if (bank)
  {
    if (UnserializePresets(chunk, position) < 0)
      return 0;
    RefreshControls();
    return 1;
  }
  StateChunk state;
  if (PrepareState(chunk, position, state) < 0)
    return 0;
  MutexLock lock(GetMutex());
  if (UnserializeState(state, 0) < 0)
    return 0;
  ModifyCurrentPreset();
  RefreshControls();
  return 1;
}
