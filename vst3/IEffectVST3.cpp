// IEffectVST3's construction and its life with the host: initialise builds the buses and
// the parameters, terminate takes them down.
#include "vst3/IEffectVST3.h"

#include "plugin/HostIdentification.h"
#include "vst3/IEffectParameter.h"
#include "vst3/IEffectVST3Internal.h"
#include "vst3/WideText.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3binding;

IEffectVST3::IEffectVST3(const ProductIdentity& product, const char* channelIOText)
    : IEffectBase(product, channelIOText), processContext_{}
{
  ConnectInputChannels(0, NInChannels(), true);
  ConnectOutputChannels(0, NOutChannels(), true);
  CreateLatencyDelay();
  // initialize names its buses from entry 0 of these lists. The count check keeps Delete from
  // running on an empty list.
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
      // Only the low byte of each UTF-16 unit is kept, so ASCII names pass unchanged into the host
      // table. At most 127 units are copied, which leaves the terminator in place.
      for (int i = 0; i < 127 && wide[i]; ++i)
        name[i] = static_cast<char>(wide[i] & 0xFF);
      SetHost(LookUpHostCode(name), 0); // the hook follows below, host named or not
    }

    String128 busName;
    // A plug-in with no input channels gets an empty arrangement and so no input bus at all; the
    // output bus is always added.
    if (const SpeakerArrangement in = ArrangementForChannels(NInChannels()); in != SpeakerArr::kEmpty)
    {
      WidenToField(busName, kString128Size, GetInputBusNames().Get(0));
      addAudioInput(busName, in);
    }
    WidenToField(busName, kString128Size, GetOutputBusNames().Get(0));
    addAudioOutput(busName, ArrangementForChannels(NOutChannels()));

    if (NPresets() > 0)
    {
      // Marked as the program-change parameter, so the host can show presets through it.
      auto* preset = new Parameter(STR16("Preset"), kPresetId, STR16(""), 0.0, NPresets(),
                                   ParameterInfo::kIsProgramChange, kRootUnitId);
      preset->setPrecision(4);
      parameters.addParameter(preset);
    }
    // A two-entry list: normalised 0 is off and 1 is on.
    auto* bypass = new StringListParameter(STR16("Bypass"), kBypassId, nullptr,
                                           ParameterInfo::kCanAutomate | ParameterInfo::kIsList |
                                               ParameterInfo::kIsBypass,
                                           kRootUnitId);
    bypass->appendString(STR16("off"));
    bypass->appendString(STR16("on"));
    parameters.addParameter(bypass);

    // Parameter ids are the plug-in's own indices, so an id maps back to GetParam without a table.
    for (int i = 0; i < NParams(); ++i)
    {
      ParamRecord* record = GetParam(i);
      const int unit = UnitForGroup(record->group);
      parameters.addParameter(new IEffectParameter(record, static_cast<ParamID>(i), unit));
    }

    // The first preset is applied last, once the buses and every parameter exist.
    OnHostKnown();
    RestorePreset(0);
    return result;
  });
}

tresult PLUGIN_API IEffectVST3::terminate()
{
  return Guarded([&]() -> tresult {
    // The groups are emptied before the SDK's terminate takes down the parameters that were made
    // from them.
    GetGroupList().Clear(false);
    return SingleComponentEffect::terminate();
  });
}
