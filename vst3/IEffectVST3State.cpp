// IEffectVST3's state: the plug-in's state followed by the bypass flag and the instance's
// tail (StateTail.h: the current preset's index, the editor's size), the same stream for
// the component and the controller.
#include "vst3/IEffectVST3.h"

#include "plugin/StateTail.h"
#include "vst3/IEffectVST3Internal.h"

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3binding;

namespace
{
// Bytes of the bypass flag in the state stream: an int32, little-endian.
void PutFlag(uint8 out[4], int32 value)
{
  const uint32 v = static_cast<uint32>(value);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8>(v >> (8 * i));
}

// Whether the stream took all n bytes.
bool WriteAll(IBStream* stream, void* data, int32 n)
{
  int32 written = 0;
  return n == 0 || (stream->write(data, n, &written) == kResultOk && written == n);
}

// How many of the n bytes the stream delivered. A stream may hand over fewer bytes a call
// than asked for, so it is read until all have come, it has none left or it fails; the
// count, not the result code, tells how many it held.
int32 ReadAll(IBStream* stream, void* data, int32 n)
{
  int32 total = 0;
  while (total < n)
  {
    int32 read = 0;
    const tresult result = stream->read(static_cast<uint8*>(data) + total, n - total, &read);
    read = std::clamp<int32>(read, 0, n - total);
    total += read;
    if (result != kResultOk || read == 0)
      break;
  }
  return total;
}

int32 GetFlag(const uint8 in[4])
{
  uint32 v = 0;
  for (int i = 0; i < 4; ++i)
    v |= uint32(in[i]) << (8 * i);
  return static_cast<int32>(v);
}
} // namespace

tresult PLUGIN_API IEffectVST3::getState(IBStream* stream)
{
  return WriteState(stream);
}

tresult PLUGIN_API IEffectVST3::getEditorState(IBStream* stream)
{
  return WriteState(stream);
}

tresult PLUGIN_API IEffectVST3::setState(IBStream* stream)
{
  return ReadState(stream);
}

tresult PLUGIN_API IEffectVST3::setEditorState(IBStream* stream)
{
  return ReadState(stream);
}

tresult IEffectVST3::WriteState(IBStream* stream)
{
  return Guarded([&]() -> tresult {
    if (!stream)
      return kResultFalse;
    // The state is taken under the plug mutex and written without it, so an audio block
    // never waits for the host's writes. The tail comes last: a version that reads only
    // the state and the flag takes such a stream and leaves what follows them.
    StateChunk chunk;
    {
      MutexLock lock(GetMutex());
      uint8 flag[4];
      PutFlag(flag, IsBypassed() ? 1 : 0);
      if (!SerializeState(chunk) || chunk.PutBytes(flag, 4) != StateSize() + 4 || !PutStateTail(chunk))
        return kResultFalse;
    }
    return WriteAll(stream, chunk.GetData(), chunk.Size()) ? kResultOk : kResultFalse;
  });
}

tresult IEffectVST3::ReadState(IBStream* stream)
{
  return Guarded([&]() -> tresult {
    if (!stream)
      return kResultFalse;
    // The host's stream is read whole and checked before the plug mutex is taken, so an
    // audio block never waits for the host's reads; the mutex is held only to apply it.
    const int32 size = StateSize();
    StateChunk chunk;
    if (size <= 0 || !chunk.Resize(size))
      return kResultFalse;
    // Only a whole state is applied: a short one would mix the old state with the new.
    if (ReadAll(stream, chunk.GetData(), size) != size)
      return kResultFalse;
    // States stored before the bypass flag end with the plug-in's state; they load whole
    // and keep the bypass as it is. A flag cut short is a damaged stream. States stored
    // before the tail end with the flag, and keep what a tail holds as it is; a tail is
    // read as far as its records are whole.
    uint8 flag[4] = {};
    const int32 flagRead = ReadAll(stream, flag, 4);
    if ((flagRead != 0 && flagRead != 4) || CheckState(chunk, 0) < 0)
      return kResultFalse;
    StateChunk tail;
    if (flagRead == 4 && tail.Resize(StateTail::kMaxBytes))
      tail.Resize(ReadAll(stream, tail.GetData(), StateTail::kMaxBytes));
    const StateTailValues tailValues = ReadStateTail(tail, 0);
    // A preset index that names no preset is a damaged state.
    if (tailValues.presetDamaged)
      return kResultFalse;
    MutexLock lock(GetMutex());
    if (UnserializeState(chunk, 0) < 0)
      return kResultFalse;
    if (flagRead == 4)
      ApplyBypass(GetFlag(flag) != 0);
    // The preset becomes current as the state left it: its stored values are not applied
    // over the state (the state holds whatever was edited after choosing it).
    if (tailValues.presetIndex >= 0)
      SetCurrentPresetIdx(tailValues.presetIndex);
    TakeStateTail(tailValues);
    RefreshControls();
    return kResultOk;
  });
}
