// What the files of the VST 2 binding share: the plug-in behind an effect record and texts
// handed to the host. Only IEffectVST's own .cpp files include it.
#pragma once

#include "vst2/IEffectVST.h"

#include <cstring>

namespace vst2binding
{
inline IEffectVST* EffectOf(AEffect* effect)
{
  return effect ? static_cast<IEffectVST*>(effect->object) : nullptr;
}

// Texts go to the host with their terminator; the buffers are the host's.
inline VstIntPtr CopyOut(void* ptr, const char* text, VstIntPtr answer)
{
  if (!ptr)
    return 0;
  std::strcpy(static_cast<char*>(ptr), text ? text : "");
  return answer;
}
} // namespace vst2binding
