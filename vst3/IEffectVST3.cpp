#include "vst3/IEffectVST3.h"

#include "core/DenormalScope.h"
#include "graphics/IGraphics.h"
#include "plugin/HostIdentification.h"
#include "vst3/IEffectParameter.h"
#include "vst3/IEffectVST3View.h"
#include "vst3/WideText.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// A normalised value from the host: held to 0..1; false when it is not a number at all.
bool HostValue(double& value)
{
  if (!std::isfinite(value))
    return false;
  value = std::clamp(value, 0.0, 1.0);
  return true;
}

// Runs a host call; nothing thrown inside reaches the host, which sees failure instead.
template <class Call>
tresult Guarded(Call&& call)
{
  try
  {
    return call();
  }
  catch (...)
  {
    return kResultFalse;
  }
}

bool IsPluginParam(ParamID id, int count)
{
  return id < static_cast<ParamID>(count);
}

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

IEffectVST3::IEffectVST3(const ProductIdentity& product, const char* channelIOText)
    : IEffectBase(product, channelIOText), processContext_{}
{
  ConnectInputChannels(0, NInChannels(), true);
  ConnectOutputChannels(0, NOutChannels(), true);
  CreateLatencyDelay();
  StringList& inNames = GetInputBusNames();
  if (inNames.GetCount() > 0)
    inNames.Delete(0);
  inNames.Add("Main Input");
  StringList& outNames = GetOutputBusNames();
  if (outNames.GetCount() > 0)
    outNames.Delete(0);
  outNames.Add("Output");
  // Hosts that honour these requirements fill only the fields asked for: the transport
  // record and the phaser's tempo sync read all of these.
  processContextRequirements.needTempo()
      .needTimeSignature()
      .needProjectTimeMusic()
      .needBarPositionMusic()
      .needCycleMusic()
      .needTransportState();
}

IEffectVST3::~IEffectVST3() = default;

SpeakerArrangement IEffectVST3::ArrangementForChannels(int channels)
{
  switch (channels)
  {
  case 1: return 0x80000;
  case 2: return 0x3;
  case 3: return 0x103;
  case 4: return 0x33;
  case 5: return 0x37;
  case 6: return 0x3F;
  default: return 0;
  }
}

int IEffectVST3::ChannelsOfArrangement(SpeakerArrangement arrangement)
{
  return std::popcount(static_cast<uint64>(arrangement));
}

int IEffectVST3::UnitForGroup(const char* group)
{
  if (!group || !group[0])
    return kRootUnitId;
  PtrList& groups = GetGroupList();
  for (int i = 0; i < groups.GetCount(); ++i)
    if (std::strcmp(static_cast<const char*>(groups.Get(i)), group) == 0)
      return i + 1;
  // The list points at the record's own text, which outlives it.
  if (groups.Add(const_cast<char*>(group)))
    return kRootUnitId;
  return groups.GetCount();
}

tresult PLUGIN_API IEffectVST3::initialize(FUnknown* context)
{
  return Guarded([&]() -> tresult {
    const tresult result = SingleComponentEffect::initialize(context);
    // A second initialise leaves everything as it is, the restored state included.
    if (result != kResultOk)
      return result;

    if (FUnknownPtr<IHostApplication> host(context); host)
    {
      String128 wide{};
      host->getName(wide);
      char name[128] = {};
      for (int i = 0; i < 127 && wide[i]; ++i)
        name[i] = static_cast<char>(wide[i] & 0xFF);
      SetHost(LookUpHostCode(name), 0); // the hook follows below, host named or not
    }

    String128 busName;
    if (const SpeakerArrangement in = ArrangementForChannels(NInChannels()); in != 0)
    {
      WidenToField(busName, 128, GetInputBusNames().Get(0));
      addAudioInput(busName, in);
    }
    WidenToField(busName, 128, GetOutputBusNames().Get(0));
    addAudioOutput(busName, ArrangementForChannels(NOutChannels()));

    if (NPresets() > 0)
    {
      auto* preset = new Parameter(STR16("Preset"), kPresetId, STR16(""), 0.0, NPresets(),
                                   ParameterInfo::kIsProgramChange, kRootUnitId);
      preset->setPrecision(4);
      parameters.addParameter(preset);
    }
    auto* bypass = new StringListParameter(STR16("Bypass"), kBypassId, nullptr,
                                           ParameterInfo::kCanAutomate | ParameterInfo::kIsList |
                                               ParameterInfo::kIsBypass,
                                           kRootUnitId);
    bypass->appendString(STR16("off"));
    bypass->appendString(STR16("on"));
    parameters.addParameter(bypass);

    for (int i = 0; i < NParams(); ++i)
    {
      ParamRecord* record = GetParam(i);
      const int unit = UnitForGroup(record->group);
      parameters.addParameter(new IEffectParameter(record, static_cast<ParamID>(i), unit));
    }

    OnHostKnown();
    RestorePreset(0);
    return result;
  });
}

tresult PLUGIN_API IEffectVST3::terminate()
{
  return Guarded([&]() -> tresult {
    GetGroupList().Clear(false);
    return SingleComponentEffect::terminate();
  });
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
        WidenToField(name, 128, "Output");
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
    // The bypass flag stays: a host may have restored it with setState before set-up.
    SetSampleRateField(setup.sampleRate);
    SetBlockSize(setup.maxSamplesPerBlock);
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
      RestorePreset(static_cast<int>(value * NPresets() + 1e-9));
    }
    else if (IsPluginParam(id, NParams()))
    {
      SetParamFromHost(static_cast<int>(id), value, true);
    }
  }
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
  const int32 size = processSetup.symbolicSampleSize;
  if (frames < 0 || (size != kSample32 && size != kSample64))
    return;
  const bool is32 = size == kSample32;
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

tresult PLUGIN_API IEffectVST3::process(ProcessData& data)
{
  DenormalScope denormals;
  MutexLock lock(GetMutex());
  blockOutputChanges_ = data.outputParameterChanges;
  inProcess_.store(true, std::memory_order_relaxed);
  try
  {
    if (data.processContext)
    {
      processContext_ = *data.processContext;
      tempo_.store(processContext_.tempo, std::memory_order_relaxed);
    }
    ApplyParameterChanges(data.inputParameterChanges);
    ProcessAudio(data);
  }
  catch (...)
  {
  }
  inProcess_.store(false, std::memory_order_relaxed);
  blockOutputChanges_ = nullptr;
  return kResultOk;
}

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
    MutexLock lock(GetMutex());
    StateChunk chunk;
    if (!SerializeState(chunk))
      return kResultFalse;
    uint8 flag[4];
    PutFlag(flag, IsBypassed() ? 1 : 0);
    return WriteAll(stream, chunk.GetData(), chunk.Size()) && WriteAll(stream, flag, 4) ? kResultOk : kResultFalse;
  });
}

tresult IEffectVST3::ReadState(IBStream* stream)
{
  return Guarded([&]() -> tresult {
    if (!stream)
      return kResultFalse;
    MutexLock lock(GetMutex());
    // The current state tells how long a state is.
    StateChunk chunk;
    if (!SerializeState(chunk) || chunk.Size() == 0)
      return kResultFalse;
    const int32 size = chunk.Size();
    // Only a whole state is applied: a short one would mix the old state with the new.
    if (ReadAll(stream, chunk.GetData(), size) != size)
      return kResultFalse;
    // States stored before the bypass flag end with the plug-in's state; they load whole
    // and keep the bypass as it is. A flag cut short is a damaged stream.
    uint8 flag[4] = {};
    const int32 flagRead = ReadAll(stream, flag, 4);
    if ((flagRead != 0 && flagRead != 4) || UnserializeState(chunk, 0) < 0)
      return kResultFalse;
    if (flagRead == 4)
      ApplyBypass(GetFlag(flag) != 0);
    RefreshControls();
    return kResultOk;
  });
}

tresult PLUGIN_API IEffectVST3::setComponentState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::getParamStringByValue(ParamID id, ParamValue normalized, String128 text)
{
  return Guarded([&]() -> tresult {
    if (!text || !IsPluginParam(id, NParams()) || !HostValue(normalized))
      return kResultFalse;
    Parameter* parameter = getParameterObject(id);
    if (!parameter)
      return kResultFalse;
    parameter->toString(normalized, text);
    return kResultOk;
  });
}

tresult PLUGIN_API IEffectVST3::getParamValueByString(ParamID id, TChar* text, ParamValue& normalized)
{
  return Guarded([&]() -> tresult {
    Parameter* parameter = getParameterObject(id);
    if (!text || !parameter)
      return kResultFalse;
    // The SDK's conversion of the program parameter hands back whatever number the text
    // holds: a normalised value outside [0, 1] (or not a number) is no answer.
    ParamValue value = 0.0;
    if (!parameter->fromString(text, value) || !(value >= 0.0 && value <= 1.0))
      return kResultFalse;
    normalized = value;
    return kResultOk;
  });
}

ParamValue PLUGIN_API IEffectVST3::plainParamToNormalized(ParamID id, ParamValue plain)
{
  if (!IsPluginParam(id, NParams()))
    return plain;
  return std::isnan(plain) ? 0.0 : GetParam(static_cast<int>(id))->GetNormalized(plain);
}

ParamValue PLUGIN_API IEffectVST3::getParamNormalized(ParamID id)
{
  if (id == kBypassId)
    return bypassValue_.load(std::memory_order_relaxed);
  if (!IsPluginParam(id, NParams()))
    return 0.0;
  MutexLock lock(GetMutex()); // process writes the records under it
  return GetParam(static_cast<int>(id))->GetNormalized();
}

tresult PLUGIN_API IEffectVST3::setParamNormalized(ParamID id, ParamValue normalized)
{
  // Only a mirror of what process applies: no notification.
  if (!HostValue(normalized))
    return kResultFalse;
  if (id == kBypassId)
  {
    bypassValue_.store(normalized, std::memory_order_relaxed);
    return kResultOk;
  }
  if (!IsPluginParam(id, NParams()))
    return kResultFalse;
  MutexLock lock(GetMutex()); // process reads and writes the records under it
  GetParam(static_cast<int>(id))->SetNormalized(normalized);
  return kResultOk;
}

IPlugView* PLUGIN_API IEffectVST3::createView(FIDString name)
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0)
    return nullptr;
  auto* view = new IEffectVST3View(this);
  views_.push_back(view);
  return view;
}

tresult PLUGIN_API IEffectVST3::setKnobMode(KnobMode)
{
  return kResultOk;
}

int32 PLUGIN_API IEffectVST3::getUnitCount()
{
  return GetGroupList().GetCount() + 1;
}

tresult PLUGIN_API IEffectVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  const int groups = GetGroupList().GetCount();
  if (unitIndex < 0 || unitIndex > groups || (unitIndex > 0 && groups == 0))
    return kResultFalse;
  if (unitIndex == 0)
  {
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    WidenToField(info.name, 128, "Root Unit");
    info.programListId = kPresetId;
  }
  else
  {
    info.id = unitIndex;
    info.parentUnitId = kRootUnitId;
    WidenToField(info.name, 128, static_cast<const char*>(GetGroupList().Get(unitIndex - 1)));
    info.programListId = kNoProgramListId;
  }
  return kResultOk;
}

int32 PLUGIN_API IEffectVST3::getProgramListCount()
{
  return NPresets() > 0 ? 1 : 0;
}

tresult PLUGIN_API IEffectVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0 || NPresets() == 0)
    return kResultFalse;
  info.id = kPresetId;
  WidenToField(info.name, 128, "Factory Presets");
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  if (listId != static_cast<ProgramListID>(kPresetId) || !name)
    return kResultFalse;
  const PresetRecord* preset = GetPreset(programIndex);
  WidenToField(name, 128, preset ? preset->presetName : "");
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::hasProgramPitchNames(ProgramListID, int32)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::selectUnit(UnitID)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
  return kNotImplemented;
}

tresult PLUGIN_API IEffectVST3::setUnitProgramData(int32, int32, IBStream*)
{
  return kNotImplemented;
}

void IEffectVST3::BeginParamEdit(int index)
{
  beginEdit(static_cast<ParamID>(index));
}

void IEffectVST3::SendParamToHost(int index, double normalized)
{
  const ParamID id = static_cast<ParamID>(index);
  // From inside process (the caller holds the plug mutex, as process does for its whole
  // call): the change goes back with the block, the audio thread's only channel to the
  // host; without one the host learns it from getParamNormalized.
  if (inProcess_.load(std::memory_order_relaxed))
  {
    int32 queueIndex = 0;
    int32 pointIndex = 0;
    if (blockOutputChanges_)
      if (IParamValueQueue* queue = blockOutputChanges_->addParameterData(id, queueIndex))
        queue->addPoint(0, normalized, pointIndex);
    return;
  }
  performEdit(id, normalized);
}

void IEffectVST3::EndParamEdit(int index)
{
  endEdit(static_cast<ParamID>(index));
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

void IEffectVST3::ResizeEditor(int width, int height)
{
  if (!GetGraphics() || views_.empty())
    return;
  IEffectVST3View* view = views_.front();
  IPlugFrame* frame = view->Frame();
  if (!frame)
    return;
  view->ExpectResize();
  ViewRect rect(0, 0, width, height);
  frame->resizeView(view, &rect);
}

void IEffectVST3::ShowHostParamMenu(int index, int x, int y)
{
  IComponentHandler* handler = getComponentHandler();
  if (!handler || views_.empty())
    return;
  FUnknownPtr<IComponentHandler3> handler3(handler);
  if (!handler3)
    return;
  ParamID id = static_cast<ParamID>(index);
  if (IContextMenu* menu = handler3->createContextMenu(views_.front(), &id))
  {
    menu->popup(x, y);
    menu->release();
  }
}

void IEffectVST3::SetLatency(int samples)
{
  IEffectBase::SetLatency(samples);
  if (IComponentHandler* handler = getComponentHandler())
    handler->restartComponent(kLatencyChanged);
}
