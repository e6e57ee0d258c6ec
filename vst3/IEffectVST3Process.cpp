// IEffectVST3 as the audio processor: buses and their arrangements, processing set-up,
// the host's parameter changes and audio blocks, and what the plug-in reads of the
// host's transport.
#include "vst3/IEffectVST3.h"

#include "core/DenormalScope.h"
#include "vst3/IEffectVST3Internal.h"
#include "vst3/WideText.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3binding;

SpeakerArrangement IEffectVST3::ArrangementForChannels(int channels)
{
  switch (channels)
  {
  case 1: return SpeakerArr::kMono;
  case 2: return SpeakerArr::kStereo;
  case 3: return SpeakerArr::k30Music;
  case 4: return SpeakerArr::k40Music;
  case 5: return SpeakerArr::k50;
  case 6: return SpeakerArr::k51;
  default: return SpeakerArr::kEmpty;
  }
}

int IEffectVST3::ChannelsOfArrangement(SpeakerArrangement arrangement)
{
  return std::popcount(static_cast<uint64>(arrangement));
}

tresult PLUGIN_API IEffectVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  return index < 0 ? kInvalidArgument : SingleComponentEffect::getBusInfo(type, dir, index, info);
}

tresult PLUGIN_API IEffectVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  return index < 0 ? kInvalidArgument : SingleComponentEffect::activateBus(type, dir, index, state);
}

tresult PLUGIN_API IEffectVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arrangement)
{
  return index < 0 ? kInvalidArgument : SingleComponentEffect::getBusArrangement(dir, index, arrangement);
}

tresult PLUGIN_API IEffectVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
  return Guarded([&]() -> tresult {
    MutexLock lock(GetMutex());
    AudioSideScope audioSide(*this);
    ConnectInputChannels(0, NInChannels(), false);
    ConnectOutputChannels(0, NOutChannels(), false);
    const bool inGiven = NInChannels() > 0 && numIns >= 1 && inputs;
    const bool outGiven = numOuts >= 1 && outputs;
    const int inCount = inGiven ? ChannelsOfArrangement(inputs[0]) : NInChannels();
    const int outCount = outGiven ? ChannelsOfArrangement(outputs[0]) : NOutChannels();
    const bool legal = LegalIO(inCount, outCount);
    Trace("IEffectBase::LegalIO", __LINE__, "%d:%d:%s", inCount, outCount, legal ? "legal" : "illegal");
    if (!legal)
      return kResultFalse;

    if (!audioOutputs.empty())
    {
      auto* bus = FCast<AudioBus>(audioOutputs.at(0).get());
      if (bus && ChannelsOfArrangement(bus->getArrangement()) != outCount)
      {
        audioOutputs.clear();
        String128 name;
        WidenToField(name, kString128Size, "Output");
        addAudioOutput(name, ArrangementForChannels(outCount));
      }
    }
    // The input bus reports what was accepted, as the output bus does.
    if (inGiven && !audioInputs.empty())
      if (auto* bus = FCast<AudioBus>(audioInputs.at(0).get()))
        bus->setArrangement(ArrangementForChannels(inCount));
    return numIns == 1 ? kResultOk : kResultFalse;
  });
}

tresult PLUGIN_API IEffectVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IEffectVST3::getLatencySamples()
{
  return static_cast<uint32>(std::max(GetLatency(), 0));
}

uint32 PLUGIN_API IEffectVST3::getTailSamples()
{
  return static_cast<uint32>(std::max(GetTailSize(), 0));
}

tresult PLUGIN_API IEffectVST3::setupProcessing(ProcessSetup& setup)
{
  return Guarded([&]() -> tresult {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
      return kResultFalse;
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock < 0)
      return kResultFalse;
    MutexLock lock(GetMutex());
    AudioSideScope audioSide(*this);
    // The bypass flag stays: a host may have restored it with setState before set-up.
    SetSampleRateField(setup.sampleRate);
    // A host that declares no maximum (0) keeps the block size it declared before; before
    // any, the plug-in prepares for the longest block it runs whole. Either way it
    // processes.
    SetBlockSize(setup.maxSamplesPerBlock > 0 || GetBlockSize() > 0 ? setup.maxSamplesPerBlock : kMaxBlockSize);
    Reset();
    processSetup = setup;
    return kResultOk;
  });
}

tresult PLUGIN_API IEffectVST3::setActive(TBool state)
{
  return Guarded([&]() -> tresult {
    OnActivate(state != 0);
    return kResultOk;
  });
}

void IEffectVST3::ApplyParameterChanges(IParameterChanges* changes)
{
  if (!changes)
    return;
  const int32 count = changes->getParameterCount();
  for (int32 i = 0; i < count; ++i)
  {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue)
      continue;
    const int32 points = queue->getPointCount();
    int32 offset = 0;
    ParamValue value = 0.0;
    if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk || !HostValue(value))
      continue;
    const ParamID id = queue->getParameterId();
    if (id == kBypassId)
    {
      ApplyBypass(value > 0.5);
    }
    else if (id == kPresetId)
    {
      // Hosts send program k as k / count; the small margin keeps rounding in the
      // host's division from landing on program k - 1. 1.0 names no program.
      ApplyProgramChange(static_cast<int>(value * NPresets() + 1e-9));
    }
    else if (IsPluginParam(id, NParams()))
    {
      SetParamFromHost(static_cast<int>(id), value, true);
    }
  }
}

bool IEffectVST3::ApplyProgramChange(int program)
{
  if (program < 0 || program >= NPresets())
    return true;
  // The presets belong to the plug mutex's side; the audio thread only tries it, and
  // never waits: a program it cannot take now is taken by the next block.
  Mutex& mutex = GetMutex();
  if (!mutex.TryEnter())
  {
    pendingProgram_.store(program, std::memory_order_relaxed);
    return false;
  }
  pendingProgram_.store(-1, std::memory_order_relaxed);
  RestorePreset(program);
  mutex.Leave();
  // The program changed every value behind the host's back: it hears them at the block's
  // end, as they stand after the block's own changes, so that what it shows and saves
  // beside the state is the program's.
  SendAllParamsWithBlock();
  return true;
}

void IEffectVST3::ApplyBypass(bool bypassed)
{
  SetBypassed(bypassed);
  bypassValue_.store(bypassed ? 1.0 : 0.0, std::memory_order_relaxed);
}

namespace
{
template <class Sample>
bool AllZero(const Sample* samples, int32 frames)
{
  for (int32 i = 0; i < frames; ++i)
    if (samples[i] != 0)
      return false;
  return true;
}

// One bit per channel of the bus whose buffer holds only zeros, so that the host can
// skip work downstream.
uint64 SilenceFlags(const AudioBusBuffers& bus, bool is32, int32 frames)
{
  uint64 flags = 0;
  const int32 channels = std::min<int32>(bus.numChannels, 64);
  for (int32 k = 0; k < channels; ++k)
  {
    const void* buffer = nullptr;
    if (is32 && bus.channelBuffers32)
      buffer = bus.channelBuffers32[k];
    else if (!is32 && bus.channelBuffers64)
      buffer = bus.channelBuffers64[k];
    if (buffer && (is32 ? AllZero(static_cast<const float*>(buffer), frames)
                        : AllZero(static_cast<const double*>(buffer), frames)))
      flags |= uint64(1) << k;
  }
  return flags;
}
} // namespace

void IEffectVST3::ProcessAudio(ProcessData& data)
{
  const int32 frames = data.numSamples;
  if (frames < 0)
    return;
  // The block's own sample size says which member of the buffer unions the host filled;
  // the set-up's may differ, and floats read as doubles run past the host's buffers
  // (process has refused any other size). Either width stays within what set-up
  // prepared: the block runs in pieces of the prepared block size, 32-bit samples
  // through the channels' double scratch.
  const bool is32 = data.symbolicSampleSize == kSample32;
  const int nIn = NInChannels();
  const int nOut = NOutChannels();

  // Host buffers of the connected channels, in channel order: the order in which the
  // plug-in base attaches them. A channel the host gives no buffer reads or writes the
  // channel's own scratch.
  void* hostIn[kMaxChannels] = {};
  void* hostOut[kMaxChannels] = {};
  int connectedIn = 0;
  int connectedOut = 0;

  const AudioBusBuffers* inBus = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
  for (int c = 0; c < nIn; ++c)
  {
    void* buffer = nullptr;
    if (inBus && c < inBus->numChannels)
    {
      void** buffers = is32 ? reinterpret_cast<void**>(inBus->channelBuffers32)
                            : reinterpret_cast<void**>(inBus->channelBuffers64);
      buffer = buffers ? buffers[c] : nullptr;
    }
    ConnectInputChannels(c, 1, buffer != nullptr);
    if (buffer)
      hostIn[connectedIn++] = buffer;
  }

  // Buffers the host hands over are processed whether or not it activated their bus: some
  // hosts (Steinberg's audiohost among them) never call activateBus, and would otherwise
  // get their own stale buffers back. A bus without buffers keeps what it holds.
  ConnectOutputChannels(0, nOut, false);
  const int32 outBuses = data.outputs ? std::min<int32>(data.numOutputs, static_cast<int32>(audioOutputs.size())) : 0;
  int first = 0;
  for (int32 b = 0; b < outBuses; ++b)
  {
    AudioBusBuffers& bus = data.outputs[b];
    void** buffers = is32 ? reinterpret_cast<void**>(bus.channelBuffers32)
                          : reinterpret_cast<void**>(bus.channelBuffers64);
    for (int32 k = 0; k < bus.numChannels && first + k < nOut; ++k)
    {
      void* buffer = buffers ? buffers[k] : nullptr;
      if (!buffer)
        continue;
      ConnectOutputChannels(first + k, 1, true);
      hostOut[connectedOut++] = buffer;
    }
    first += std::max<int32>(bus.numChannels, 0);
  }

  if (frames == 0)
  {
    // A block without samples still lets the plug-in run its per-block work, with every
    // slot pointing at a buffer of this call.
    if (is32)
    {
      AttachInputBuffersFromFloat(0, nIn, reinterpret_cast<float**>(hostIn), 0);
      AttachOutputBuffersToFloat(0, nOut, reinterpret_cast<float**>(hostOut));
    }
    else
    {
      AttachInputBuffers(0, nIn, reinterpret_cast<double**>(hostIn));
      AttachOutputBuffers(0, nOut, reinterpret_cast<double**>(hostOut));
    }
    if (!IsBypassed())
      ProcessBlock(InputSlots(), OutputSlots(), 0);
  }
  else if (is32)
    ProcessHostBlock(reinterpret_cast<float**>(hostIn), reinterpret_cast<float**>(hostOut), frames);
  else
    ProcessHostBlock(reinterpret_cast<double**>(hostIn), reinterpret_cast<double**>(hostOut), frames);

  for (int32 b = 0; b < outBuses; ++b)
    data.outputs[b].silenceFlags = SilenceFlags(data.outputs[b], is32, frames);
}

namespace
{
void SilenceOutputs(ProcessData& data)
{
  if (!data.outputs || data.numSamples <= 0)
    return;
  const bool is32 = data.symbolicSampleSize == kSample32;
  for (int32 b = 0; b < data.numOutputs; ++b)
  {
    AudioBusBuffers& bus = data.outputs[b];
    for (int32 k = 0; k < bus.numChannels; ++k)
    {
      if (is32 && bus.channelBuffers32 && bus.channelBuffers32[k])
        std::fill_n(bus.channelBuffers32[k], data.numSamples, 0.0f);
      else if (!is32 && bus.channelBuffers64 && bus.channelBuffers64[k])
        std::fill_n(bus.channelBuffers64[k], data.numSamples, 0.0);
    }
    bus.silenceFlags = bus.numChannels <= 0 ? 0 : bus.numChannels >= 64 ? ~uint64(0) : (uint64(1) << bus.numChannels) - 1;
  }
}
} // namespace

tresult PLUGIN_API IEffectVST3::process(ProcessData& data)
{
  // A block of a sample size the plug-in does not know cannot be read safely: refused
  // whole, before its changes or buffers are touched.
  if (canProcessSampleSize(data.symbolicSampleSize) != kResultTrue)
    return kInvalidArgument;
  DenormalScope denormals;
  // No lock: the block applies what other threads handed over, then its own changes.
  AudioBlock block(*this);
  if (!block)
  {
    // Another thread is resetting the plug-in: this block is silence.
    SilenceOutputs(data);
    return kResultOk;
  }
  blockOutputChanges_ = data.outputParameterChanges;
  try
  {
    if (data.processContext)
    {
      processContext_ = *data.processContext;
      tempo_.store(processContext_.tempo, std::memory_order_relaxed);
    }
    const int pending = pendingProgram_.load(std::memory_order_relaxed);
    if (pending >= 0)
      ApplyProgramChange(pending);
    ApplyParameterChanges(data.inputParameterChanges);
    ProcessAudio(data);
    SendAudioParamsToHost();
  }
  catch (...)
  {
  }
  blockOutputChanges_ = nullptr;
  return kResultOk;
}

bool IEffectVST3::IsOffline()
{
  return processSetup.processMode == kOffline;
}

int32_t IEffectVST3::GetSamplePosition()
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(processContext_.projectTimeSamples)));
}

double IEffectVST3::GetTempo()
{
  return tempo_.load(std::memory_order_relaxed);
}

void IEffectVST3::GetTimeSignature(int* numerator, int* denominator)
{
  if (numerator)
    *numerator = processContext_.timeSigNumerator;
  if (denominator)
    *denominator = processContext_.timeSigDenominator;
}

void IEffectVST3::GetTransportInfo(TransportInfo* info)
{
  if (!info)
    return;
  const ProcessContext& c = processContext_;
  info->tempo = c.tempo;
  info->samplePosition = static_cast<double>(c.projectTimeSamples);
  info->ppqPosition = c.projectTimeMusic;
  info->lastBarPosition = c.barPositionMusic;
  info->cycleStart = c.cycleStartMusic;
  info->cycleEnd = c.cycleEndMusic;
  info->timeSigNumerator = c.timeSigNumerator;
  info->timeSigDenominator = c.timeSigDenominator;
  info->transportRunning = (c.state & ProcessContext::kPlaying) != 0;
  info->cycleActive = (c.state & ProcessContext::kCycleActive) != 0;
}

void IEffectVST3::SetLatency(int samples)
{
  IEffectBase::SetLatency(samples);
  if (IComponentHandler* handler = getComponentHandler())
    handler->restartComponent(kLatencyChanged);
}
