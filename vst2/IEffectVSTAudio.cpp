// IEffectVST's audio: the process callbacks of the effect record, MIDI and SysEx events
// both ways, and the block size and latency the host is told of.
#include "vst2/IEffectVST.h"

#include "core/DenormalScope.h"
#include "vst2/IEffectVSTInternal.h"

#include <algorithm>
#include <climits>

using namespace vst2binding;

std::optional<VstIntPtr> IEffectVST::DispatchEvents(VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
  switch (opcode)
  {
  case effProcessEvents:
    if (ptr)
      ProcessEvents(static_cast<const VstEvents*>(ptr));
    return 1;
  default:
    return std::nullopt;
  }
}

void IEffectVST::ProcessEvents(const VstEvents* events)
{
  // The list runs past the record's two declared entries: walk it as the host laid it out.
  VstEvent* const* list = events->events;
  for (int i = 0; i < events->numEvents; ++i)
  {
    const VstEvent* e = list[i];
    if (!e)
      continue;
    if (e->type == kVstMidiType)
    {
      const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(e);
      MidiMessage message;
      message.offset = m->deltaFrames;
      message.status = static_cast<uint8_t>(m->midiData[0]);
      message.data1 = static_cast<uint8_t>(m->midiData[1]);
      message.data2 = static_cast<uint8_t>(m->midiData[2]);
      OnMidiMessage(message);
    }
    else if (e->type == kVstSysExType)
    {
      const VstMidiSysexEvent* s = reinterpret_cast<const VstMidiSysexEvent*>(e);
      SysExMessage message;
      message.offset = s->deltaFrames;
      message.size = s->dumpBytes;
      message.data = reinterpret_cast<const uint8_t*>(s->sysexDump);
      OnSysEx(message);
    }
  }
}

bool IEffectVST::SendMidiToHost(const MidiMessage& message)
{
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = kVstEventByteSize;
  event.deltaFrames = message.offset;
  event.midiData[0] = static_cast<char>(message.status);
  event.midiData[1] = static_cast<char>(message.data1);
  event.midiData[2] = static_cast<char>(message.data2);
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&event);
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

bool IEffectVST::SendSysExToHost(const SysExMessage& message)
{
  VstMidiSysexEvent event{};
  event.type = kVstSysExType;
  event.byteSize = kVstEventByteSize;
  event.deltaFrames = message.offset;
  event.dumpBytes = message.size;
  event.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(message.data));
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&event);
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

void IEffectVST::SetBlockSize(int frames)
{
  // The float copy is replaced too: never while a block runs.
  AudioSideScope audioSide(*this);
  IEffectBase::SetBlockSize(frames);
  // The block size is held to kMaxBlockSize, so the float copy of a piece stays small.
  accumulateScratch_.Resize(GetBlockSize() * NOutChannels() * static_cast<int32_t>(sizeof(float)), true);
  // Without room for the float copy the accumulating path outputs nothing rather than
  // write past it; ProcessFloat checks the size.
}

void IEffectVST::SetLatency(int samples)
{
  effect_.initialDelay = std::max(samples, 0);
  IEffectBase::SetLatency(samples);
}

namespace
{
template <class Sample>
bool BuffersPresent(Sample** buffers, int count)
{
  if (count == 0)
    return true;
  if (!buffers)
    return false;
  for (int i = 0; i < count; ++i)
    if (!buffers[i])
      return false;
  return true;
}

int Connected(const IEffectBase& effect, bool input)
{
  int n = 0;
  const int channels = input ? effect.NInChannels() : effect.NOutChannels();
  for (int i = 0; i < channels; ++i)
    n += (input ? effect.GetInChannel(i)->connected : effect.GetOutChannel(i)->connected) ? 1 : 0;
  return n;
}
} // namespace

bool IEffectVST::HostBuffersUsable(float** inputs, float** outputs) const
{
  return BuffersPresent(inputs, Connected(*this, true)) && BuffersPresent(outputs, Connected(*this, false));
}

bool IEffectVST::HostBuffersUsable(double** inputs, double** outputs) const
{
  return BuffersPresent(inputs, Connected(*this, true)) && BuffersPresent(outputs, Connected(*this, false));
}

void IEffectVST::ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate)
{
  if (frames <= 0 || !HostBuffersUsable(inputs, outputs))
    return;
  if (DoesMidi())
    CallHost(audioMasterWantMidi);
  if (!accumulate)
  {
    ProcessHostBlock(inputs, outputs, frames);
    return;
  }
  // The plug-in's output is added to what the host's outputs hold, a piece of at most
  // one block at a time through a float copy of that piece.
  const int nIn = Connected(*this, true);
  const int nOut = Connected(*this, false);
  const int block = GetBlockSize();
  float* copy = static_cast<float*>(accumulateScratch_.Get());
  if (block <= 0 || !copy || accumulateScratch_.Size() < int64_t(block) * nOut * int64_t(sizeof(float)))
    return;
  float* in[kMaxChannels] = {};
  float* out[kMaxChannels] = {};
  for (int c = 0; c < nOut; ++c)
    out[c] = copy + static_cast<size_t>(c) * static_cast<size_t>(block);
  for (int offset = 0; offset < frames;)
  {
    const int n = std::min(block, frames - offset);
    for (int c = 0; c < nIn; ++c)
      in[c] = inputs[c] + offset;
    ProcessHostBlock(in, out, n);
    for (int c = 0; c < nOut; ++c)
    {
      float* destination = outputs[c] + offset;
      for (int i = 0; i < n; ++i)
        destination[i] = destination[i] + out[c][i];
    }
    offset += n;
  }
}

void IEffectVST::VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
  DenormalScope denormals;
  if (IEffectVST* plug = EffectOf(effect))
  {
    // No lock: the block applies what other threads handed over. A block that finds
    // another thread resetting the plug-in adds nothing.
    AudioBlock block(*plug);
    if (!block)
      return;
    plug->ProcessFloat(inputs, outputs, frames, true);
    plug->SendAudioParamsToHost();
  }
}

void IEffectVST::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
  DenormalScope denormals;
  if (IEffectVST* plug = EffectOf(effect))
  {
    AudioBlock block(*plug);
    if (!block)
    {
      plug->SilenceHostOutputs(outputs, frames);
      return;
    }
    plug->ProcessFloat(inputs, outputs, frames, false);
    plug->SendAudioParamsToHost();
  }
}

void IEffectVST::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs, VstInt32 frames)
{
  DenormalScope denormals;
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return;
  AudioBlock block(*plug);
  if (!block)
  {
    plug->SilenceHostOutputs(outputs, frames);
    return;
  }
  if (frames <= 0 || !plug->HostBuffersUsable(inputs, outputs))
    return;
  if (plug->DoesMidi())
    plug->CallHost(audioMasterWantMidi);
  plug->ProcessHostBlock(inputs, outputs, frames);
  plug->SendAudioParamsToHost();
}
