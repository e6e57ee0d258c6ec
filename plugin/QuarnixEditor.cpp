// The plug-in's side of the editor: tab switching, the filter-type names and the current
// preset's text that the editor's controls ask for.
#include "plugin/Quarnix.h"

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

#include <cstdio>

using namespace Halvaren;

int32_t Quarnix::AttachToTab(std::vector<int32_t>& tabList, IControl* control)
{
  const int32_t index = editorGraphics->AttachControl(control);
  tabList.push_back(index);
  return index;
}

// ---- ITabController

void Quarnix::ShowPlugInTab() {}
void Quarnix::ShowScopeTab() {}
void Quarnix::ShowAboutTab() {}

void Quarnix::ShowTestTab()
{
  // There is no test tab.
}

// ---- IFilterDataProvider

std::string Quarnix::GetFilterTypeName(int32_t unit)
{
  if (unit != 0 && unit != 1)
    return std::string();
  const char* name = FilterUnit::GetTypeName(unit == 0 ? filterUnit.typeA : filterUnit.typeB);
  return name ? name : "";
}

std::string Quarnix::GetFilterTypeAltName(int32_t unit)
{
  if (unit != 0 && unit != 1)
    return std::string();
  const char* name = FilterUnit::GetTypeShortName(unit == 0 ? filterUnit.typeA : filterUnit.typeB);
  return name ? name : "";
}

int32_t Quarnix::GetFilterType(int32_t unit)
{
  return unit == 0 ? filterUnit.typeA : (unit == 1 ? filterUnit.typeB : 0);
}

int32_t Quarnix::GetExtraFilterType(int32_t)
{
  return 8;
}

// ---- IEffectPresetProvider

std::string Quarnix::GetCurrentPresetText()
{
  const int index = GetCurrentPresetIdx();
  const PresetRecord* preset = GetPreset(index);
  // The text is cut at 255 characters; names are at most 255 long, so only the end of a
  // very long name is lost.
  char text[256];
  std::snprintf(text, sizeof(text), "%02d: %s", index + 1, preset ? preset->presetName : "");
  return text;
}
