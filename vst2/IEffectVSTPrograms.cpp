// IEffectVST's parameters and programs: their opcodes, the parameter callbacks of the
// effect record, and the plug-in's edits on their way to the host.
#include "vst2/IEffectVST.h"

#include "core/TextIO.h"
#include "vst2/IEffectVSTInternal.h"

#include <cmath>
#include <cstring>

using namespace vst2binding;

namespace
{
// Program names are longer than the buffers hosts give for them (the factory names reach
// 37 characters, renames 255): they go out cut to the format's limit.
VstIntPtr CopyProgramName(void* ptr, const char* name, VstIntPtr answer)
{
  if (!ptr)
    return 0;
  CopyText(static_cast<char*>(ptr), kVstMaxProgNameLen, name);
  return answer;
}
} // namespace

std::optional<VstIntPtr> IEffectVST::DispatchPrograms(VstInt32 opcode,
                                                      VstInt32 index, VstIntPtr value, void* ptr, float)
{
  const bool paramInRange = index >= 0 && index < NParams();
  switch (opcode)
  {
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
  default:
    return std::nullopt;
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

float IEffectVST::VSTGetParameter(AEffect* effect, VstInt32 index)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return 0.0f;
  // The records are read and written atomically: no lock, so a host that automates from
  // its audio thread never waits for another thread.
  const ParamRecord* p = index >= 0 && index < plug->NParams() ? plug->GetParam(index) : nullptr;
  return p ? static_cast<float>(p->GetNormalized()) : 0.0f;
}

void IEffectVST::VSTSetParameter(AEffect* effect, VstInt32 index, float value)
{
  IEffectVST* plug = EffectOf(effect);
  if (!plug)
    return;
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
