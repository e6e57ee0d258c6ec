// IEffectVST's program and bank chunks: the chunk header, the bank layout of preset slots,
// and the chunk opcodes.
#include "vst2/IEffectVST.h"

#include "core/TextIO.h"

#include <climits>
#include <cstring>
#include <vector>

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
  return chunk.Size() > 0;
}

int IEffectVST::CheckPresets(const StateChunk& chunk, int position) const
{
  return WalkBank(chunk, position, NPresets(), [&](int, const char*, bool initialised, int at) {
    return initialised ? CheckState(chunk, at) : at;
  });
}

// A bank is checked whole before any slot is touched: a bad slot anywhere, the last one
// included, refuses it and changes nothing.
int IEffectVST::UnserializePresets(const StateChunk& chunk, int position)
{
  if (CheckPresets(chunk, position) < 0)
    return -1;
  position = WalkBank(chunk, position, NPresets(), [&](int i, const char* name, bool initialised, int at) {
    PresetRecord* p = GetPreset(i);
    CopyText(p->presetName, sizeof p->presetName, name);
    Trace("IEffectBase::UnserializePresets", __LINE__, "%d %s", i, p->presetName);
    p->initialised = initialised;
    if (!initialised)
      return at;
    // The slot keeps the state as the plug-in writes it back, not the bank's bytes.
    at = UnserializeState(chunk, at);
    p->chunk.Clear();
    SerializeState(p->chunk);
    return at;
  });
  RestorePreset(GetCurrentPresetIdx());
  return position;
}

VstIntPtr IEffectVST::GetChunk(int index, void** data)
{
  if (!data)
    return 0;
  StateChunk& chunk = index == 0 ? bankChunk_ : programChunk_;
  WriteChunkHeader(chunk);
  bool ok = false;
  if (index == 0)
  {
    ModifyCurrentPreset();
    ok = SerializePresets(chunk);
  }
  else
  {
    ok = SerializeState(chunk);
  }
  if (!ok || chunk.Size() <= 0)
    return 0;
  *data = chunk.GetData();
  return chunk.Size();
}

VstIntPtr IEffectVST::SetChunk(int index, VstIntPtr size, const void* data)
{
  if (!data || size < 0 || size > INT32_MAX)
    return 0;
  const bool bank = index == 0;
  StateChunk& chunk = bank ? bankChunk_ : programChunk_;
  // The host may hand back the very bytes effGetChunk lent it: copy them out first.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (!chunk.Resize(static_cast<int32_t>(size)))
    return 0;
  if (size > 0)
    std::memcpy(chunk.GetData(), bytes.data(), bytes.size());

  int position = 0;
  const int32_t version = ReadChunkHeader(chunk, &position);
  // Both readers check the whole chunk before they apply any of it: a chunk that proves
  // bad (for a bank, in any slot) changes nothing.
  if (bank && version >= kChunkVersion)
  {
    if (UnserializePresets(chunk, position) < 0)
      return 0;
  }
  else
  {
    if (UnserializeState(chunk, position) < 0)
      return 0;
    ModifyCurrentPreset();
  }
  RefreshControls();
  return 1;
}
