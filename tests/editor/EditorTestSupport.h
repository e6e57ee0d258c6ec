// Support for the editor tests: the test graphics object at the editor's size, the
// plug-in's editor interfaces as fakes that log what they are asked, a plug-in base whose
// 101 presets are filled from a name list, and, in the tests built with the plug-in over
// the tests' binding, the plug-in with its whole editor (on the test graphics object
// natively, with the editor's images read from resources/; on the window layer under
// Windows, with the images embedded in the test program). The test's thread is the window
// thread.
#pragma once

#include "graphics/GraphicsTestSupport.h"
#include "plugin/EditorInterfaces.h"
#if defined(QX_BINDING_TEST)
#include "plugin/QuarnixTestSupport.h"
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qxtest
{
using Log = std::vector<std::string>;
using gfxtest::kLeft;
using gfxtest::kNoButton;
using gfxtest::kRight;
using gfxtest::Strip;
using gfxtest::TestGraphics;
using gfxtest::TestPlug;

// The editor's size.
constexpr int32_t kEditorWidth = 580, kEditorHeight = 750;

// The module-wide image and font caches are emptied when the test program ends, as the
// module's unload does (fonts first).
class CacheCleanup : public ::testing::Environment
{
public:
  void TearDown() override
  {
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
};
inline ::testing::Environment* const kCacheCleanup = ::testing::AddGlobalTestEnvironment(new CacheCleanup);

// A test graphics object of the editor's size with its back buffer made.
inline TestGraphics* MakeEditorGraphics(IEffectBase* plug)
{
  auto* graphics = new TestGraphics(plug, kEditorWidth, kEditorHeight);
  graphics->CreateDrawBitmaps();
  return graphics;
}

inline std::string Join(const std::vector<std::string>& parts, const char* separator)
{
  std::string out;
  for (const std::string& p : parts)
  {
    if (!out.empty())
      out += separator;
    out += p;
  }
  return out;
}

// A plug-in base whose parameters all run 0..1 and whose presets are initialised, named
// from the list (the rest "empty"), each holding the state of the moment.
class PresetPlug : public TestPlug
{
public:
  explicit PresetPlug(const std::vector<std::string>& names = {}, int32_t api = 1) : TestPlug(api)
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("Param", 0.0, 0.0, 1.0, 0.001);
    StateChunk chunk;
    SerializeState(chunk);
    for (int i = 0; i < NPresets(); ++i)
      MakePresetFromChunk(size_t(i) < names.size() ? names[size_t(i)].c_str() : "empty", chunk);
  }

  // The graphics object, owned by the plug-in base from now on.
  TestGraphics* Graphics()
  {
    if (!graphics_)
    {
      graphics_ = MakeEditorGraphics(this);
      AttachGraphics(graphics_);
    }
    return graphics_;
  }

private:
  TestGraphics* graphics_ = nullptr;
};

class FakeTabs : public Halvaren::ITabController
{
public:
  explicit FakeTabs(Log& log) : log_(log) {}
  void ShowPlugInTab() override { log_.push_back("ShowPlugInTab"); }
  void ShowScopeTab() override { log_.push_back("ShowScopeTab"); }
  void ShowAboutTab() override { log_.push_back("ShowAboutTab"); }
  void ShowTestTab() override { log_.push_back("ShowTestTab"); }

private:
  Log& log_;
};

class FakeFiles : public Halvaren::IVrennFileController
{
public:
  explicit FakeFiles(Log& log) : log_(log) {}
  std::string GetLastProgramFile() override { return ""; }
  bool SaveProgram(const char* path) override { return Note("SaveProgram ", path); }
  bool LoadProgram(const char* path) override { return Note("LoadProgram ", path); }
  bool SaveFxp(const char* path) override { return Note("SaveFxp ", path); }
  bool LoadFxp(const char* path) override { return Note("LoadFxp ", path); }

private:
  bool Note(const char* what, const char* path)
  {
    log_.push_back(std::string(what) + path);
    return true;
  }
  Log& log_;
};

// The curve editor's interface: every call logged, with the file it was given.
class FakeCurves : public Halvaren::IVrennCurveEditor, public Halvaren::IVrennDataProvider
{
public:
  explicit FakeCurves(Log& log) : log_(log) {}
  void ApplyCurveAction(int32_t code) override { log_.push_back("action " + std::to_string(code)); }
  std::string GetLastCurveFile() override { return lastFile; }
  bool ImportCurveCsv(const GrowString& path) override { return Note("import csv", path); }
  bool ImportCurveWav(const GrowString& path) override { return Note("import wav", path); }
  bool ExportCurveCsv(const GrowString& path) override { return Note("export csv", path); }
  bool ExportCurveWav(const GrowString& path) override { return Note("export wav", path); }
  bool ExportCurveSource(const GrowString& path) override { return Note("export source", path); }
  void ResampleDrawnCurve() override { ++resamples; }
  bool IsActive() override { return active; }
  int32_t GetCurveType() override { return curveType; }

  std::string lastFile;
  int resamples = 0;
  bool active = false;
  int32_t curveType = 0;

private:
  bool Note(const char* what, const GrowString& path)
  {
    log_.push_back(std::string(what) + " " + path.Get());
    return true;
  }
  Log& log_;
};

inline ITextStyle LabelStyle()
{
  return ITextStyle("Arial", 13, IArgbColor(255, 255, 255, 255), ITextStyle::kAlignCenter,
                    ITextStyle::kQualityNonAntialiased);
}

#if defined(QX_BINDING_TEST) && defined(_WIN32)
// Under Windows the plug-in builds its editor on the window layer.
struct Panels
{
  std::unique_ptr<Quarnix> plug = std::make_unique<Quarnix>();
  IGraphics& Graphics() { return *plug->GetGraphics(); }
};
#elif defined(QX_BINDING_TEST)
// The resource script of the images the editor loads in the tests.
inline std::string EditorImages()
{
  return std::string(QX_SOURCE_DIR) + "/resources/images.rc";
}

// A plug-in with its editor built on the test graphics object and its window open.
struct EditorPlug
{
  std::unique_ptr<Quarnix> plug;
  TestGraphics* gui = nullptr;

  explicit EditorPlug(const std::string& images = EditorImages(), bool open = true)
  {
    TestGraphics::UseImages(images);
    TestGraphics::Install();
    plug = std::make_unique<Quarnix>();
    gui = static_cast<TestGraphics*>(plug->GetGraphics());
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
  IGraphics& Graphics() { return *gui; }
};

// The panels as the panel tests drive them.
using Panels = EditorPlug;

class EditorTest : public ::testing::Test
{
protected:
  EditorPlug editor;
  Quarnix& plug() { return *editor.plug; }
  TestGraphics& gui() { return *editor.gui; }
};
#endif
} // namespace qxtest
