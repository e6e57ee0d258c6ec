#include "vst2/IEffectVST.h"

#include "core/DenormalScope.h"
#include "graphics/IGraphics.h"
#include "plugin/HostIdentification.h"
#include "core/TextIO.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kTimeFlagsForTransport =
    kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;

IEffectVST* EffectOf(AEffect* effect)
{
  return effect ? static_cast<IEffectVST*>(effect->object) : nullptr;
}

// Texts go to the host with their terminator; the buffers are the host's.
VstIntPtr CopyOut(void* ptr, const char* text, VstIntPtr answer)
{
  if (!ptr)
    return 0;
  std::strcpy(static_cast<char*>(ptr), text ? text : "");
  return answer;
}

// Program names are longer than the buffers hosts give for them (the factory names reach
// 37 characters, renames 255): they go out cut to the format's limit.
VstIntPtr CopyProgramName(void* ptr, const char* name, VstIntPtr answer)
{
  if (!ptr)
    return 0;
  CopyText(static_cast<char*>(ptr), kVstMaxProgNameLen, name);
  return answer;
}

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

IEffectVST::IEffectVST(const ProductIdentity& product, audioMasterCallback host, const char* channelIOText)
    : IEffectBase(product, channelIOText), host_(host)
{
  effect_.magic = kEffectMagic;
  effect_.dispatcher = &IEffectVST::VSTDispatcher;
  effect_.process = &IEffectVST::VSTProcess;
  effect_.setParameter = &IEffectVST::VSTSetParameter;
  effect_.getParameter = &IEffectVST::VSTGetParameter;
  effect_.numPrograms = NPresets();
  effect_.numParams = NParams();
  effect_.numInputs = NInChannels();
  effect_.numOutputs = NOutChannels();
  effect_.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
  effect_.initialDelay = GetLatency();
  effect_.ioRatio = 1.0f;
  effect_.object = this;
  effect_.uniqueID = GetUniqueId();
  effect_.version = HostVersionNumber(GetVersion());
  effect_.processReplacing = &IEffectVST::VSTProcessReplacing;
  effect_.processDoubleReplacing = &IEffectVST::VSTProcessDoubleReplacing;

  const bool legal = LegalIO(1, -1);
  Trace("IEffectBase::LegalIO", __LINE__, "%d:%d:%s", 1, -1, legal ? "legal" : "illegal");
  if (legal)
    effect_.flags |= effFlagsCanMono;

  inputArrangement_.numChannels = NInChannels();
  inputArrangement_.type = ArrangementTypeForChannels(NInChannels());
  outputArrangement_.numChannels = NOutChannels();
  outputArrangement_.type = ArrangementTypeForChannels(NOutChannels());

  ConnectInputChannels(0, NInChannels(), true);
  ConnectOutputChannels(0, NOutChannels(), true);
  SetBlockSize(1024);
}

IEffectVST::~IEffectVST()
{
  programChunk_.FreeStorage();
  bankChunk_.FreeStorage();
  effect_.object = nullptr;
}

int32_t IEffectVST::HostVersionNumber(int32_t v)
{
  return ((v >> 16) * 100 + ((v >> 8) & 255)) * 100 + (v & 255);
}

int32_t IEffectVST::ArrangementTypeForChannels(int channels)
{
  switch (channels)
  {
  case 0:
    return kSpeakerArrEmpty;
  case 1:
    return kSpeakerArrMono;
  case 2:
    return kSpeakerArrStereo;
  default:
    return kSpeakerArrUserDefined;
  }
}

VstIntPtr IEffectVST::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

void IEffectVST::BeginParamEdit(int index)
{
  CallHost(audioMasterBeginEdit, index);
}

void IEffectVST::SendParamToHost(int index, double normalized)
{
  CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalized));
}

void IEffectVST::EndParamEdit(int index)
{
  CallHost(audioMasterEndEdit, index);
}

void IEffectVST::NotifyHostProgramChanged()
{
  CallHost(audioMasterUpdateDisplay);
}

bool IEffectVST::IsOffline()
{
  return CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
}

const VstTimeInfo* IEffectVST::GetTimeInfo(VstInt32 flags)
{
  return reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, flags));
}

int32_t IEffectVST::GetSamplePosition()
{
  const VstTimeInfo* t = GetTimeInfo(0);
  if (!t || !(t->samplePos >= 0.0))
    return 0;
  // Past 2^31 samples (12 hours at 48 kHz) the position no longer fits: it stays at the top.
  const double rounded = t->samplePos + 0.5;
  return rounded >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rounded);
}

double IEffectVST::GetTempo()
{
  if (!host_)
    return 0.0;
  const VstTimeInfo* t = GetTimeInfo(kVstTempoValid);
  if (!t || !(t->flags & kVstTempoValid) || !(t->tempo >= 0.0))
    return 0.0;
  return t->tempo;
}

void IEffectVST::GetTimeSignature(int* numerator, int* denominator)
{
  if (numerator)
    *numerator = 0;
  if (denominator)
    *denominator = 0;
  const VstTimeInfo* t = GetTimeInfo(kVstTimeSigValid);
  if (!t || !(t->flags & kVstTimeSigValid) || t->timeSigNumerator < 0 || t->timeSigDenominator < 0)
    return;
  if (numerator)
    *numerator = t->timeSigNumerator;
  if (denominator)
    *denominator = t->timeSigDenominator;
}

void IEffectVST::GetTransportInfo(TransportInfo* info)
{
  const VstTimeInfo* t = GetTimeInfo(kTimeFlagsForTransport);
  if (!info || !t || !(t->flags & kTimeFlagsForTransport))
    return;
  info->samplePosition = t->samplePos;
  if ((t->flags & kVstPpqPosValid) && t->ppqPos >= 0.0)
    info->ppqPosition = t->ppqPos;
  if ((t->flags & kVstTempoValid) && t->tempo > 0.0)
    info->tempo = t->tempo;
  if ((t->flags & kVstBarsValid) && t->barStartPos >= 0.0)
    info->lastBarPosition = t->barStartPos;
  if ((t->flags & kVstCyclePosValid) && t->cycleStartPos >= 0.0 && t->cycleEndPos >= 0.0)
  {
    info->cycleStart = t->cycleStartPos;
    info->cycleEnd = t->cycleEndPos;
  }
  if ((t->flags & kVstTimeSigValid) && t->timeSigNumerator > 0 && t->timeSigDenominator > 0)
  {
    info->timeSigNumerator = t->timeSigNumerator;
    info->timeSigDenominator = t->timeSigDenominator;
  }
  info->transportRunning = (t->flags & kVstTransportPlaying) != 0;
  info->cycleActive = (t->flags & kVstTransportCycleActive) != 0;
}

int32_t IEffectVST::GetHostCode()
{
  const int32_t known = IEffectBase::GetHostCode();
  if (known != kHostNotIdentified)
    return known;
  char product[256] = {};
  CallHost(audioMasterGetProductString, 0, 0, product);
  product[sizeof product - 1] = 0; // a host that fills the whole buffer leaves no terminator
  int32_t hostVersion = 0;
  if (product[0])
  {
    const int64_t v = CallHost(audioMasterGetVendorVersion);
    hostVersion = static_cast<int32_t>(((v / 10000) << 16) | (((v % 10000) / 100) << 8) | (v % 100));
  }
  SetHost(LookUpHostCode(product), hostVersion);
  return IEffectBase::GetHostCode();
}

void IEffectVST::InitForHost()
{
  if (hostSetUp_)
    return;
  hostSetUp_ = true;
  GetHostCode();
  // Hosts known to mishandle more than two channels get at most two each way; this
  // plug-in has two anyway.
  effect_.numInputs = inputArrangement_.numChannels = NInChannels();
  effect_.numOutputs = outputArrangement_.numChannels = NOutChannels();
  OnHostKnown();
}

void IEffectVST::AttachGraphics(IGraphics* graphics)
{
  if (!graphics)
    return;
  IEffectBase::AttachGraphics(graphics);
  effect_.flags |= effFlagsHasEditor;
  EditRectFromGraphics();
}

// The host reads the editor's size through effEditGetRect; the window itself keeps its
// size, so a resize only updates what the host will read.
void IEffectVST::ResizeEditor(int, int)
{
  if (!GetGraphics())
    return;
  EditRectFromGraphics();
  OnEditorResized();
}

void IEffectVST::EditRectFromGraphics()
{
  const IGraphics* graphics = GetGraphics();
  editRect_.top = 0;
  editRect_.left = 0;
  editRect_.bottom = static_cast<VstInt16>(graphics->Height());
  editRect_.right = static_cast<VstInt16>(graphics->Width());
}

void IEffectVST::SetLatency(int samples)
{
  effect_.initialDelay = std::max(samples, 0);
  IEffectBase::SetLatency(samples);
}

bool IEffectVST::SendMidiToHost(const MidiMessage& message)
{
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = 32;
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
  event.byteSize = 32;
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
  IEffectBase::SetBlockSize(frames);
  const int64_t bytes = int64_t(GetBlockSize()) * NOutChannels() * int64_t(sizeof(float));
  accumulateScratch_.Resize(bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes), true);
  // Without room for the float copy the accumulating path outputs nothing rather than
  // write past it; ProcessFloat checks the size.
}

// ---------------------------------------------------------------------------------------
// Chunks and banks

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

// ---------------------------------------------------------------------------------------
// Dispatcher

VstIntPtr IEffectVST::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return 0;
  // Opening and closing the editor makes and destroys windows: not while the audio
  // callbacks wait (the editor takes the lock itself where it reads the plug-in).
  const bool editorWindow = opcode == effEditOpen || opcode == effEditClose;
  MutexLock lock(editorWindow ? nullptr : &plug->GetMutex());
  if (opcode == effClose)
  {
    // The mutex lives inside the object: leave it before the object goes.
    lock.Release();
    delete plug;
    return 0;
  }
  try
  {
    return plug->Dispatch(opcode, index, value, ptr, opt);
  }
  catch (...)
  {
    return 0;
  }
}

VstIntPtr IEffectVST::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  const bool paramInRange = index >= 0 && index < NParams();
  switch (opcode)
  {
  case effOpen:
    InitForHost();
    for (int i = 0; i < NParams(); ++i)
      OnParameterChange(i);
    return 0;
  case effSetProgram:
    if (value >= 0 && value < NPresets())
      RestorePreset(static_cast<int>(value));
    return 0;
  case effGetProgram:
    return GetCurrentPresetIdx();
  case effSetProgramName:
    if (ptr)
    {
      ModifyCurrentPreset(static_cast<const char*>(ptr));
      OnPresetChanged();
    }
    return 0;
  case effGetProgramName: {
    const PresetRecord* p = GetPreset(GetCurrentPresetIdx());
    return CopyProgramName(ptr, p ? p->presetName : "", 0);
  }
  case effGetParamLabel:
    if (!paramInRange)
      return 0;
    {
      const ParamRecord* p = GetParam(index);
      return CopyOut(ptr, p->HasDisplayTextFor(p->Value()) ? "" : p->GetLabel(), 0);
    }
  case effGetParamDisplay:
    if (paramInRange && ptr)
    {
      char text[128];
      GetParam(index)->GetDisplayText(text, sizeof text);
      CopyOut(ptr, text, 0);
    }
    return 0;
  case effGetParamName:
    return paramInRange ? CopyOut(ptr, GetParam(index)->GetName(), 0) : 0;
  case effSetSampleRate:
    // A rate that is not a positive number would reach every filter design.
    if (std::isfinite(opt) && opt > 0.0f)
    {
      SetSampleRateField(static_cast<double>(opt));
      Reset();
    }
    return 0;
  case effSetBlockSize:
    SetBlockSize(static_cast<int>(std::clamp<VstIntPtr>(value, 0, INT32_MAX)));
    Reset();
    return 0;
  case effMainsChanged:
    if (value == 0)
    {
      OnActivate(false);
      Reset();
    }
    else
    {
      OnActivate(true);
    }
    return 0;
  case effEditGetRect:
    if (!ptr || !GetGraphics())
      return 0;
    *static_cast<ERect**>(ptr) = &editRect_;
    return 1;
  case effEditOpen: {
    IGraphics* graphics = GetGraphics();
    // An editor whose window could not be made is not open: the plug-in is not told so.
    if (!graphics || !graphics->OpenWindow(ptr))
      return 0;
    OnEditorOpen();
    return 1;
  }
  case effEditClose: {
    IGraphics* graphics = GetGraphics();
    if (!graphics)
      return 0;
    OnEditorClose();
    graphics->CloseWindow();
    return 1;
  }
  case effIdentify:
    return FourCC('N', 'v', 'E', 'f');
  case effGetChunk:
    return GetChunk(index, static_cast<void**>(ptr));
  case effSetChunk:
    return SetChunk(index, value, ptr);
  case effProcessEvents:
    if (ptr)
      ProcessEvents(static_cast<const VstEvents*>(ptr));
    return 1;
  case effCanBeAutomated:
    return 1;
  case effString2Parameter:
    if (!paramInRange)
      return 0;
    return ptr ? String2Parameter(index, static_cast<const char*>(ptr)) : 1;
  case effGetProgramNameIndexed: {
    const PresetRecord* p = index >= 0 && index < NPresets() ? GetPreset(index) : nullptr;
    const char* name = p ? p->presetName : "";
    return CopyProgramName(ptr, name, name[0] ? 1 : 0);
  }
  case effGetInputProperties:
    return PinProperties(true, index, static_cast<VstPinProperties*>(ptr));
  case effGetOutputProperties:
    return PinProperties(false, index, static_cast<VstPinProperties*>(ptr));
  case effGetPlugCategory:
    return IsInstrument() ? 2 : kPlugCategEffect;
  case effSetSpeakerArrangement:
    ConnectByArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value), true);
    ConnectByArrangement(static_cast<const VstSpeakerArrangement*>(ptr), false);
    return 1;
  case effGetEffectName:
    return CopyOut(ptr, GetEffectName(), 1);
  case effGetVendorString:
    return CopyOut(ptr, GetMakerName(), 1);
  case effGetProductString:
    return CopyOut(ptr, GetProductName(), 1);
  case effGetVendorVersion:
    return HostVersionNumber(GetVersion());
  case effVendorSpecific:
    return VendorSpecific(index, value, ptr, opt);
  case effCanDo:
    return ptr ? CanDo(static_cast<const char*>(ptr)) : 0;
  case effGetTailSize:
    return GetTailSize();
  case effGetVstVersion:
    return kVstVersion;
  case effGetMidiKeyName: {
    MidiKeyName* key = static_cast<MidiKeyName*>(ptr);
    if (!key)
      return 0;
    key->keyName[0] = 0;
    return GetMidiNoteName(key->thisKeyNumber, key->keyName) ? 1 : 0;
  }
  case effGetSpeakerArrangement:
    if (value)
      *reinterpret_cast<VstSpeakerArrangement**>(value) = &inputArrangement_;
    if (ptr)
      *static_cast<VstSpeakerArrangement**>(ptr) = &outputArrangement_;
    return 1;
  default:
    // effEditIdle, effProcessVarIo, effIdle and everything else: nothing to do.
    return 0;
  }
}

VstIntPtr IEffectVST::String2Parameter(int index, const char* text)
{
  ParamRecord* p = GetParam(index);
  double value = 0.0;
  if (p->NDisplayTexts() > 0)
  {
    const DisplayText* entries = static_cast<const DisplayText*>(p->displayTexts.Get());
    int found = -1;
    for (int i = 0; i < p->NDisplayTexts() && found < 0; ++i)
      if (std::strcmp(entries[i].text, text) == 0)
        found = i;
    if (found < 0)
      return 0;
    value = entries[found].value;
  }
  else
  {
    value = TextIO::Atof(text);
    if (p->GetNegateDisplay())
      value = -value;
  }
  // "inf" or "nan" typed into a host's field names no value.
  if (!std::isfinite(value))
    return 0;
  SetParamFromHost(index, value, false);
  return 1;
}

VstIntPtr IEffectVST::PinProperties(bool input, int pin, VstPinProperties* properties)
{
  const int channels = input ? NInChannels() : NOutChannels();
  if (!properties || pin < 0 || pin >= channels)
    return 0;
  properties->flags = kVstPinIsActive;
  if (pin % 2 == 0 && pin < channels - 1)
    properties->flags |= kVstPinIsStereo;
  const char* label = input ? GetInChannel(pin)->label.Get() : GetOutChannel(pin)->label.Get();
  if (label && label[0])
    CopyText(properties->label, sizeof properties->label, label);
  else
    std::snprintf(properties->label, sizeof properties->label, "%s %d", input ? "Input" : "Output", pin + 1);
  return 1;
}

VstIntPtr IEffectVST::CanDo(const char* text)
{
  Trace("IEffectVST::VSTDispatcher", __LINE__, "VSTCanDo(%s)", text);
  if (std::strcmp(text, "receiveVstTimeInfo") == 0)
    return 1;
  if (DoesMidi())
  {
    for (const char* midi : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"})
      if (std::strcmp(text, midi) == 0)
        return 1;
  }
  if (std::strcmp(text, "hasCockosExtensions") == 0 || std::strcmp(text, "hasCockosViewAsConfig") == 0)
    return kCockosAnswer;
  return 0;
}

VstIntPtr IEffectVST::VendorSpecific(int index, VstIntPtr value, void* ptr, float opt)
{
  const bool inRange = value >= 0 && value < NParams();
  if (index == 7)
  {
    if (!ptr)
      return 0;
    if (inRange)
    {
      const ParamRecord* p = GetParam(static_cast<int>(value));
      char text[128];
      p->GetDisplayTextFor(p->FromNormalized(static_cast<double>(opt)), text, sizeof text);
      CopyOut(ptr, text, 0);
    }
    return kVendorAnswer;
  }
  if (index == 8)
    return inRange && GetParam(static_cast<int>(value))->Type() != kTypeDouble ? kVendorAnswer : 0;
  return 0;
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

void IEffectVST::ConnectByArrangement(const VstSpeakerArrangement* arrangement, bool input)
{
  if (!arrangement)
    return;
  const int channels = input ? NInChannels() : NOutChannels();
  const int n = std::clamp(arrangement->numChannels, 0, channels);
  if (input)
  {
    ConnectInputChannels(0, n, true);
    ConnectInputChannels(n, channels - n, false);
  }
  else
  {
    ConnectOutputChannels(0, n, true);
    ConnectOutputChannels(n, channels - n, false);
  }
}

// ---------------------------------------------------------------------------------------
// Audio and parameter callbacks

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
    MutexLock lock(plug->GetMutex());
    plug->ProcessFloat(inputs, outputs, frames, true);
  }
}

void IEffectVST::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
  DenormalScope denormals;
  if (IEffectVST* plug = EffectOf(effect))
  {
    MutexLock lock(plug->GetMutex());
    plug->ProcessFloat(inputs, outputs, frames, false);
  }
}

void IEffectVST::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs, VstInt32 frames)
{
  DenormalScope denormals;
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return;
  MutexLock lock(plug->GetMutex());
  if (frames <= 0 || !plug->HostBuffersUsable(inputs, outputs))
    return;
  if (plug->DoesMidi())
    plug->CallHost(audioMasterWantMidi);
  plug->ProcessHostBlock(inputs, outputs, frames);
}

float IEffectVST::VSTGetParameter(AEffect* effect, VstInt32 index)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return 0.0f;
  MutexLock lock(plug->GetMutex());
  const ParamRecord* p = index >= 0 && index < plug->NParams() ? plug->GetParam(index) : nullptr;
  return p ? static_cast<float>(p->GetNormalized()) : 0.0f;
}

void IEffectVST::VSTSetParameter(AEffect* effect, VstInt32 index, float value)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return;
  MutexLock lock(plug->GetMutex());
  if (index < 0 || index >= plug->NParams() || !std::isfinite(value))
    return;
  try
  {
    plug->SetParamFromHost(index, static_cast<double>(value), true);
  }
  catch (...)
  {
    // Nothing thrown may reach the host.
  }
}
