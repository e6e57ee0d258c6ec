// IEffectVST's construction, the dispatcher that hands each opcode to the part of the
// binding whose role it is, and the set-up opcodes: opening, rate, block size, activation,
// pins and speaker arrangements.
#include "vst2/IEffectVST.h"

#include "core/TextIO.h"
#include "vst2/IEffectVSTInternal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using namespace vst2binding;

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

VstIntPtr IEffectVST::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return 0;
  // The editor's calls run without the lock: the editor takes it itself where it reads
  // the plug-in, and a menu open inside effEditIdle keeps no other thread waiting. The
  // chunk code takes the lock itself, only to read or apply a state, so copying chunk
  // bytes to or from the host keeps no other thread waiting. The audio callbacks never
  // take the lock.
  // Opening (which asks the host who it is) and MIDI (which goes back to the host) call
  // the host: no lock is held around them.
  const bool unlocked = opcode == effEditOpen || opcode == effEditClose || opcode == effEditIdle ||
                        opcode == effEditGetRect || opcode == effGetChunk || opcode == effSetChunk ||
                        opcode == effOpen || opcode == effProcessEvents;
  MutexLock lock(unlocked ? nullptr : &plug->GetMutex());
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
  // Each opcode belongs to one role; the first role that knows it answers.
  for (const DispatchRole role : {&IEffectVST::DispatchSetup, &IEffectVST::DispatchPrograms,
                                  &IEffectVST::DispatchChunks, &IEffectVST::DispatchEditor,
                                  &IEffectVST::DispatchEvents, &IEffectVST::DispatchHostInfo})
    if (const std::optional<VstIntPtr> answer = (this->*role)(opcode, index, value, ptr, opt))
      return *answer;
  // effEditIdle, effProcessVarIo, effIdle and everything else: nothing to do.
  return 0;
}

std::optional<VstIntPtr> IEffectVST::DispatchSetup(VstInt32 opcode,
                                                   VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  switch (opcode)
  {
  case effOpen:
    InitForHost();
    for (int i = 0; i < NParams(); ++i)
      OnParameterChange(i);
    return 0;
  case effSetSampleRate:
    // A rate that is not a positive number would reach every filter design.
    if (std::isfinite(opt) && opt > 0.0f)
    {
      AudioSideScope audioSide(*this);
      SetSampleRateField(static_cast<double>(opt));
      Reset();
    }
    return 0;
  case effSetBlockSize:
    // A size that is not positive is ignored whole: the units keep their state too.
    if (value > 0)
    {
      SetBlockSize(static_cast<int>(std::min<VstIntPtr>(value, INT32_MAX)));
      Reset();
    }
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
  case effGetInputProperties:
    return PinProperties(true, index, static_cast<VstPinProperties*>(ptr));
  case effGetOutputProperties:
    return PinProperties(false, index, static_cast<VstPinProperties*>(ptr));
  case effSetSpeakerArrangement:
  {
    AudioSideScope audioSide(*this);
    ConnectByArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value), true);
    ConnectByArrangement(static_cast<const VstSpeakerArrangement*>(ptr), false);
    return 1;
  }
  case effGetSpeakerArrangement:
    if (value)
      *reinterpret_cast<VstSpeakerArrangement**>(value) = &inputArrangement_;
    if (ptr)
      *static_cast<VstSpeakerArrangement**>(ptr) = &outputArrangement_;
    return 1;
  default:
    return std::nullopt;
  }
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
