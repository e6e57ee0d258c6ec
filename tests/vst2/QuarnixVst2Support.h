// The plug-in made by the module's entry point, as a host gets it, with the object
// behind the record for the tests to look into.
#pragma once

#include "Vst2Host.h"

#include "plugin/Quarnix.h"
#include "vst2/VST2Module.h"

#include <vector>

namespace qxtest
{
struct QuarnixInstance
{
  QuarnixInstance() { Host() = RecordingHost{}; }
  ~QuarnixInstance()
  {
    if (e)
      Dispatch(e, effClose);
  }
  QuarnixInstance(const QuarnixInstance&) = delete;
  QuarnixInstance& operator=(const QuarnixInstance&) = delete;

  std::vector<double> Values() const
  {
    std::vector<double> v;
    for (int i = 0; i < plug->NParams(); ++i)
      v.push_back(plug->GetParam(i)->Value());
    return v;
  }
  std::vector<double> Curve() const
  {
    const Halvaren::DistortionCurve* c = plug->previewStage.distortion.GetCurrentCurve();
    std::vector<double> v;
    for (int i = 0; c && i < c->pointCount; ++i)
      v.push_back(c->current.data[i]);
    return v;
  }

  AEffect* e = VSTPluginMain(&HostCallback);
  Quarnix* plug = e ? static_cast<Quarnix*>(static_cast<IEffectVST*>(e->object)) : nullptr;
};
} // namespace qxtest
