// IEffectVST3's unit information: a root unit with the factory presets as its program
// list, and one unit for each parameter group.
#include "vst3/IEffectVST3.h"

#include "vst3/WideText.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

int IEffectVST3::UnitForGroup(const char* group)
{
  // An empty or missing group belongs to the root unit. Any other group gets its position in the
  // group list plus one, because unit 0 is the root. With the list ["Filter", "Env"], "Env" is
  // found at i = 1 and gets unit 2. A group not yet listed is appended, and the new count becomes
  // its unit, so "LFO" becomes unit 3.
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

int32 PLUGIN_API IEffectVST3::getUnitCount()
{
  // One unit for each group, plus the root unit.
  return GetGroupList().GetCount() + 1;
}

tresult PLUGIN_API IEffectVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  const int groups = GetGroupList().GetCount();
  // Valid indices run from 0 (the root) to the number of groups. With no groups, only index 0
  // passes.
  if (unitIndex < 0 || unitIndex > groups || (unitIndex > 0 && groups == 0))
    return kResultFalse;
  if (unitIndex == 0)
  {
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    WidenToField(info.name, kString128Size, "Root Unit");
    info.programListId = kPresetId;
  }
  else
  {
    // A unit's ID equals its index here, which keeps it in step with UnitForGroup's
    // position-plus-one numbering. Its name is the group at index - 1.
    info.id = unitIndex;
    info.parentUnitId = kRootUnitId;
    WidenToField(info.name, kString128Size, static_cast<const char*>(GetGroupList().Get(unitIndex - 1)));
    info.programListId = kNoProgramListId;
  }
  return kResultOk;
}

int32 PLUGIN_API IEffectVST3::getProgramListCount()
{
  // The single program list exists only when there are factory presets. getProgramListInfo refuses
  // it otherwise.
  return NPresets() > 0 ? 1 : 0;
}

tresult PLUGIN_API IEffectVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0 || NPresets() == 0)
    return kResultFalse;
  info.id = kPresetId;
  WidenToField(info.name, kString128Size, "Factory Presets");
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  if (listId != static_cast<ProgramListID>(kPresetId) || !name)
    return kResultFalse;
  // An index GetPreset gives no record for still succeeds, with an empty name.
  const PresetRecord* preset = GetPreset(programIndex);
  WidenToField(name, kString128Size, preset ? preset->presetName : "");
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
