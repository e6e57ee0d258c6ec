/*
 * Implements one object that is component, audio processor and edit controller at once. It keeps
 * four bus lists, parameters inherited from EditControllerEx1, and the last accepted process
 * setup. Every bus query goes through getBusList, which picks a list by media type and direction,
 * and then checks the index against that list. Only 32-bit processing is accepted. State, IO mode,
 * routing and controller class queries answer kNotImplemented, and process returns success without
 * touching the data.
 */
#include "vst3/SingleComponentEffect.h"

namespace Steinberg {
namespace Vst {

// Until setupProcessing is called the setup is realtime and 32-bit, with a maximum block of 0 at
// 44100 Hz.
SingleComponentEffect::SingleComponentEffect()
: audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
  eventOutputs(kEvent, kOutput), processSetup{kRealtime, kSample32, 0, 44100.0}
{
}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // A terminated object may be initialised again: it must then build its buses and
  // parameters from nothing, not on top of the old ones.
  removeAllBusses();
  // Clearing the parameters as well as the buses lets a later initialize register them again
  // without duplicates.
  parameters.removeAll();
  return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  // Out-of-range indices are refused here before the SDK lookup is reached.
  if (paramIndex < 0 || paramIndex >= parameters.getParameterCount())
    return kResultFalse;
  return EditControllerEx1::getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kNotImplemented;
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
  // Any direction other than kInput selects the output list.
  if (type == kAudio)
    return dir == kInput ? &audioInputs : &audioOutputs;
  if (type == kEvent)
    return dir == kInput ? &eventInputs : &eventOutputs;
  // Media types other than audio and event have no list. Their count is 0 and their bus queries
  // answer kInvalidArgument.
  return nullptr;
}

void SingleComponentEffect::removeAllBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
  eventInputs.clear();
  eventOutputs.clear();
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  BusList* list = getBusList(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  info.mediaType = type;
  info.direction = dir;
  // Type and direction are filled in first, and the bus supplies the remaining fields.
  return list->at(index)->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  // Only the bus's active flag changes. Nothing else reacts to it here.
  list->at(index)->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32)
{
  // Every proposed arrangement is refused, so a host keeps the buses' own arrangements.
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  // Arrangements exist only for audio buses, so the event lists are never consulted.
  BusList* list = getBusList(kAudio, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  // A bus in the audio list that is not an AudioBus gives kResultFalse.
  AudioBus* bus = FCast<AudioBus>(list->at(index).get());
  if (!bus)
    return kResultFalse;
  arr = bus->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // A 64-bit setup is refused and leaves the previous processSetup in place.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    return kResultFalse;
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kResultOk;
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  // The list adopts the new object's reference without adding one, so the returned pointer is
  // borrowed from the list.
  audioInputs.emplace_back(bus, false);
  return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  // Output buses follow the same ownership: the list holds the only reference.
  audioOutputs.emplace_back(bus, false);
  return bus;
}

} // namespace Vst
} // namespace Steinberg
