// What the files of the VST 3 binding share: host-value checks and the guard that keeps
// exceptions from the host. Only IEffectVST3's own .cpp files include it.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <algorithm>
#include <cmath>

namespace vst3binding
{
// A normalised value from the host: held to 0..1; false when it is not a number at all.
inline bool HostValue(double& value)
{
  if (!std::isfinite(value))
    return false;
  value = std::clamp(value, 0.0, 1.0);
  return true;
}

// Runs a host call; nothing thrown inside reaches the host, which sees failure instead.
template <class Call>
Steinberg::tresult Guarded(Call&& call)
{
  try
  {
    return call();
  }
  catch (...)
  {
    return Steinberg::kResultFalse;
  }
}

inline bool IsPluginParam(Steinberg::Vst::ParamID id, int count)
{
  return id < static_cast<Steinberg::Vst::ParamID>(count);
}
} // namespace vst3binding
