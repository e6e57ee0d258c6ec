// Doubles for the editor's own controls: a graphics object with scripted popup menus,
// text entry and web addresses, the plug-in's editor interfaces as fakes that log what
// they are asked, and a plug-in base whose 101 presets are filled from a name list.
#pragma once

#include "ControlTestSupport.h"
#include "plugin/EditorInterfaces.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace edtest
{
using Log = std::vector<std::string>;

// The module-wide image and font caches are emptied after the tests, as the module's
// unload does (fonts first).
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

// A menu tree as text: labels joined by "|", a submenu in brackets after its entry's
// label, a checked entry marked with "*".
inline std::string Describe(const IMenu& menu)
{
  std::string out;
  for (int32_t i = 0; i < menu.NEntries(); ++i)
  {
    const IMenuEntry* e = menu.GetEntry(i);
    if (i > 0)
      out += "|";
    out += e->text.Get();
    if (e->flags & IMenuEntry::kChecked)
      out += "*";
    if (e->submenu)
    {
      out += "[";
      out += Describe(*e->submenu);
      out += "]";
    }
  }
  return out;
}

// The checked entries of a tree, each as its label path ("#Bass/05: D").
inline void CollectChecked(const IMenu& menu, const std::string& prefix, std::vector<std::string>& out)
{
  for (int32_t i = 0; i < menu.NEntries(); ++i)
  {
    const IMenuEntry* e = menu.GetEntry(i);
    if (e->flags & IMenuEntry::kChecked)
      out.push_back(prefix + e->text.Get());
    if (e->submenu)
      CollectChecked(*e->submenu, prefix + e->text.Get() + "/", out);
  }
}

// The editor-sized back buffer with scripted popups, text entry and web addresses.
class ScriptedGraphics : public ctltest::BufferGraphics
{
public:
  using ctltest::BufferGraphics::BufferGraphics;

  // The next popup chooses the entry reached by these labels (top level first); an empty
  // path, or a label that is not there, chooses nothing.
  std::vector<std::string> choice;
  // What every popup showed: its tree, and the checked entries' paths.
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> checked;

  IMenu* PopupMenu(IMenu* menu, const IRectangle&) override
  {
    shown.push_back(Describe(*menu));
    checked.emplace_back();
    CollectChecked(*menu, "", checked.back());
    IMenu* current = menu;
    for (size_t depth = 0; depth < choice.size(); ++depth)
    {
      int32_t found = -1;
      for (int32_t i = 0; i < current->NEntries() && found < 0; ++i)
        if (choice[depth] == current->GetEntry(i)->text.Get())
          found = i;
      if (found < 0)
        return nullptr;
      IMenuEntry* entry = current->GetEntry(found);
      if (depth + 1 == choice.size())
      {
        if (entry->submenu)
          return nullptr;
        current->chosenIndex = found;
        return current;
      }
      if (!entry->submenu)
        return nullptr;
      current = entry->submenu;
    }
    return nullptr;
  }

  struct TextEntry
  {
    IControl* control;
    std::string text;
    IRectangle rect;
    std::string face;
    bool hasParam;
  };
  std::vector<TextEntry> textEntries;
  void CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect, const char* text,
                       ParamRecord* param) override
  {
    textEntries.push_back({control, text ? text : "", rect, style.face, param != nullptr});
  }

  // Web addresses asked for; only those in reachable open.
  std::vector<std::string> opened;
  std::set<std::string> reachable;
  bool OpenURL(const char* address, const char*, const char*, const char*) override
  {
    opened.push_back(address ? address : "");
    return address && reachable.count(address) > 0;
  }
};

// A plug-in base whose parameters all run 0..1 and whose presets are initialised, named
// from the list (the rest "empty"), each holding the state of the moment.
class PresetPlug : public gfxtest::TestPlug
{
public:
  explicit PresetPlug(const std::vector<std::string>& names = {}, int32_t api = 1) : gfxtest::TestPlug(api)
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("Param", 0.0, 0.0, 1.0, 0.001);
    StateChunk chunk;
    SerializeState(chunk);
    for (int i = 0; i < NPresets(); ++i)
      MakePresetFromChunk(size_t(i) < names.size() ? names[size_t(i)].c_str() : "empty", chunk);
  }

  // The graphics object, owned by the plug-in base from now on.
  ScriptedGraphics* Graphics()
  {
    if (!graphics_)
    {
      graphics_ = new ScriptedGraphics(this);
      AttachGraphics(graphics_);
    }
    return graphics_;
  }

private:
  ScriptedGraphics* graphics_ = nullptr;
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

class FakeCurves : public Halvaren::IVrennCurveEditor, public Halvaren::IVrennDataProvider
{
public:
  explicit FakeCurves(Log& log) : log_(log) {}
  void ApplyCurveAction(int32_t code) override { log_.push_back("ApplyCurveAction " + std::to_string(code)); }
  std::string GetLastCurveFile() override { return ""; }
  bool ImportCurveCsv(const GrowString&) override { return false; }
  bool ImportCurveWav(const GrowString&) override { return false; }
  bool ExportCurveCsv(const GrowString&) override { return false; }
  bool ExportCurveWav(const GrowString&) override { return false; }
  bool ExportCurveSource(const GrowString&) override { return false; }
  void ResampleDrawnCurve() override {}
  bool IsActive() override { return active; }
  int32_t GetCurveType() override { return curveType; }

  bool active = false;
  int32_t curveType = 0;

private:
  Log& log_;
};

inline ITextStyle LabelStyle()
{
  return ITextStyle("Arial", 13, IArgbColor(255, 255, 255, 255), ITextStyle::kAlignCenter,
                    ITextStyle::kQualityNonAntialiased);
}

using ctltest::kLeft;
using ctltest::kRight;
using ctltest::Strip;
} // namespace edtest
