// The plug-in tab's and about tab's panels built onto a graphics object for tests, with
// the module's own images read from resources/ by the ids of the resource script. The
// image and font caches are emptied after the tests (ControlsTestSupport.h).
#pragma once

#include "graphics/PlatformGraphics.h"

#include "editor/ControlsTestSupport.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/IControls.h"
#include "plugin/Quarnix.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace paneltest
{
// Every image of resources/images.rc ("<id> PNG "<path>"" lines) by id.
inline void LoadModuleImages(gfxtest::TestGraphics& graphics)
{
  const std::string resources = std::string(QX_TEST_DATA_DIR) + "/../../resources/";
  std::ifstream script(resources + "images.rc");
  std::string line;
  while (std::getline(script, line))
  {
    std::istringstream fields(line);
    int32_t id = 0;
    std::string type, path;
    if (!(fields >> id >> type >> path) || type != "PNG" || path.size() < 3)
      continue;
    std::ifstream file(resources + path.substr(1, path.size() - 2), std::ios::binary);
    graphics.images[id].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
}

// A plug-in with the panels of the plug-in tab (after a stand-in controls background)
// and the about tab built in the editor's order, its parameters pushed to the controls
// and the bound controls' tooltips set to the parameter names.
struct Panels
{
  Panels()
  {
    // The panels go onto the scripted graphics object alone: the plug-in builds no
    // editor of its own first (it would on the Windows window layer).
    SetGraphicsMaker([](IEffectBase*, int32_t, int32_t, int32_t) -> IGraphics* { return nullptr; });
    plug = std::make_unique<Quarnix>();
    SetGraphicsMaker(nullptr);
    graphics = new edtest::ScriptedGraphics(plug.get());
    LoadModuleImages(*graphics);
    plug->editorGraphics = graphics;
    plug->AttachToTab(plug->PlugInTabList,
                      new IBitmapControl(plug.get(), 0, 43, -1, graphics->LoadBitmapStrip(10006, "bg.png", 1)));
    plug->BuildInputPanel();
    plug->BuildInfoPanel();
    plug->BuildOutputPanel();
    plug->BuildPresetPanel();
    plug->BuildFilterFxPanel();
    plug->BuildModulationFxPanel();
    plug->BuildDistortionPanel();
    plug->BuildEqualizerPanel();
    plug->BuildAboutTab();
    for (const int32_t index : plug->PlugInTabList)
      graphics->GetControl(index)->GrayOut(graphics->GetControl(index)->ParamIdx() == 44);
    plug->AttachGraphics(graphics);
    for (int32_t i = 0; i < graphics->NControls(); ++i)
    {
      IControl* c = graphics->GetControl(i);
      if (c->ParamIdx() >= 0)
        c->SetTooltip(plug->GetParam(c->ParamIdx())->GetName());
    }
  }
  IGraphics& Graphics() { return *graphics; }

  std::unique_ptr<Quarnix> plug;
  edtest::ScriptedGraphics* graphics = nullptr;
};
} // namespace paneltest
