// The shared fixture of the editor tests: a plug-in object over the tests' binding whose
// editor is built on the headless graphics object, with the editor's images (or the probe
// images, each frame one flat colour) read from disk. The test's thread is the window
// thread.
#pragma once

#include "HeadlessGraphics.h"
#include "QuarnixTestSupport.h"

#include "graphics/IControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qxtest
{
// The module-wide caches go when the test program ends, as when a module unloads: fonts
// first, then bitmaps.
struct EditorCaches : ::testing::Environment
{
  void TearDown() override
  {
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
};
inline ::testing::Environment* const kEditorCaches = ::testing::AddGlobalTestEnvironment(new EditorCaches);

// The resource script of the images the editor loads in the tests.
inline std::string EditorImages()
{
  return std::string(QX_SOURCE_DIR) + "/resources/images.rc";
}

// A plug-in with its editor built headlessly and its window open.
struct EditorPlug
{
  std::unique_ptr<Quarnix> plug;
  HeadlessGraphics* gui = nullptr;

  explicit EditorPlug(const std::string& images = EditorImages(), bool open = true)
  {
    HeadlessGraphics::UseImages(images);
    HeadlessGraphics::Install();
    plug = std::make_unique<Quarnix>();
    gui = static_cast<HeadlessGraphics*>(plug->GetGraphics());
    if (open && gui)
      Open();
  }

  void Open()
  {
    gui->OpenWindow(nullptr);
    plug->OnEditorOpen();
    gui->RenderAll();
  }

  // The editor's timer, once.
  bool Tick() { return gui->Tick(); }

  IControl* Control(int32_t index) const { return gui->GetControl(index); }
  // Every control bound to the parameter, in attach order.
  std::vector<IControl*> BoundTo(int32_t param) const
  {
    std::vector<IControl*> out;
    for (int32_t i = 0; i < gui->NControls(); ++i)
      if (gui->GetControl(i)->ParamIdx() == param)
        out.push_back(gui->GetControl(i));
    return out;
  }
  // Whether the control at the index shows (on every tab when it is in no tab list).
  bool Shown(int32_t index) const { return !Control(index)->IsHidden(); }
};

class EditorTest : public ::testing::Test
{
protected:
  EditorPlug editor;
  Quarnix& plug() { return *editor.plug; }
  HeadlessGraphics& gui() { return *editor.gui; }
};
} // namespace qxtest
