// IEffectVST3 as the edit controller: parameter values and texts, the editor views, and
// the plug-in's edits and menus on their way to the host.
#include "vst3/IEffectVST3.h"

#include "graphics/IGraphics.h"
#include "vst3/IEffectVST3Internal.h"
#include "vst3/IEffectVST3View.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3binding;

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
  // The current program as hosts send one (program k as k / count), so that a host reading
  // it after a state was restored sees the preset the state brought back.
  if (id == kPresetId && NPresets() > 0)
    return GetCurrentPresetIdx() / double(NPresets());
  if (!IsPluginParam(id, NParams()))
    return 0.0;
  // The records are read and written atomically: no lock.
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
  // Hosts that keep values as floats mirror back what the plug-in reported (a program's
  // values, tempo sync) rounded to a float: that is the value the record holds, and taken
  // as it comes it would leave the record (and so the saved state) a little off the value
  // the units run with.
  ParamRecord* record = GetParam(static_cast<int>(id));
  if (static_cast<float>(record->GetNormalized()) != static_cast<float>(normalized))
    record->SetNormalized(normalized);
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

void IEffectVST3::BeginParamEdit(int index)
{
  beginEdit(static_cast<ParamID>(index));
}

void IEffectVST3::SendParamToHost(int index, double normalized)
{
  const ParamID id = static_cast<ParamID>(index);
  // From inside process (the audio side of this thread): the change goes back with the
  // block, the audio thread's only channel to the host; without one the host learns it
  // from getParamNormalized.
  if (OnAudioSide())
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

void IEffectVST3::SendAllParamsToHost()
{
  double values[kNumParams];
  {
    if (OnAudioSide())
    {
      IEffectBase::SendAllParamsToHost();
      return;
    }
    MutexLock lock(GetMutex());
    for (int i = 0; i < kNumParams; ++i)
      values[i] = GetParam(i)->GetNormalized();
  }
  // The values are taken together under the plug mutex and sent without it: a host that
  // records automation or undo may take its time over each of these calls, and an audio
  // block must not wait for it. Such hosts take a performEdit only between its
  // parameter's beginEdit and endEdit; the SDK's group calls do nothing for a handler
  // without them.
  startGroupEdit();
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamID id = static_cast<ParamID>(i);
    beginEdit(id);
    performEdit(id, values[i]);
    endEdit(id);
  }
  finishGroupEdit();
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
  // The editor's window has the size whatever the host answered.
  view->SetKnownSize(rect);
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
