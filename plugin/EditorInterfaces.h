// The small interfaces through which the editor's controls reach the plug-in object
// without touching its units: tab switching, filter-type names, the current preset's
// text, the distortion curve (actions, files, drawing), the current curve type, program
// files and the oscilloscope's settings. The plug-in object implements all seven and
// hands each control the one it needs; nothing is ever deleted through them.
#pragma once

#include "core/Records.h"

#include <cstdint>
#include <string>

namespace Halvaren
{
// The editor's tabs. States and program files store the number of the tab shown, so the
// numbers stay as they are.
enum class EditorTab : int32_t
{
  PlugIn = 0,
  Scope = 1,
  About = 2,
};

class ITabController
{
public:
  virtual void ShowPlugInTab() = 0;
  virtual void ShowScopeTab() = 0;
  virtual void ShowAboutTab() = 0;
  virtual void ShowTestTab() = 0;
  virtual ~ITabController() = default;
};

class IFilterDataProvider
{
public:
  // Units 0 and 1 are the filter unit's slots A and B; any other unit has no type.
  virtual std::string GetFilterTypeName(int32_t unit) = 0;
  virtual std::string GetFilterTypeAltName(int32_t unit) = 0;
  virtual int32_t GetFilterType(int32_t unit) = 0;
  virtual int32_t GetExtraFilterType(int32_t unit) = 0;
  virtual ~IFilterDataProvider() = default;
};

class IEffectPresetProvider
{
public:
  // "NN: name" of the current preset.
  virtual std::string GetCurrentPresetText() = 0;
  virtual ~IEffectPresetProvider() = default;
};

class IVrennCurveEditor
{
public:
  // code is a CurveAction (0-7).
  virtual void ApplyCurveAction(int32_t code) = 0;
  virtual std::string GetLastCurveFile() = 0;
  virtual bool ImportCurveCsv(const GrowString& path) = 0;
  virtual bool ImportCurveWav(const GrowString& path) = 0;
  virtual bool ExportCurveCsv(const GrowString& path) = 0;
  virtual bool ExportCurveWav(const GrowString& path) = 0;
  virtual bool ExportCurveSource(const GrowString& path) = 0;
  // Turns the curve editor's drawn columns into the 512-point curve of both stages.
  virtual void ResampleDrawnCurve() = 0;
  // Whether audio is running (curve changes then wait for the next block).
  virtual bool IsActive() = 0;
  virtual ~IVrennCurveEditor() = default;
};

class IVrennDataProvider
{
public:
  virtual int32_t GetCurveType() = 0;
  virtual ~IVrennDataProvider() = default;
};

class IVrennFileController
{
public:
  virtual std::string GetLastProgramFile() = 0;
  virtual bool SaveProgram(const char* path) = 0;
  virtual bool LoadProgram(const char* path) = 0;
  // FXP program files exist in the VST 2 build only; elsewhere both answer false.
  virtual bool SaveFxp(const char* path) = 0;
  virtual bool LoadFxp(const char* path) = 0;
  virtual ~IVrennFileController() = default;
};

class IScopeController
{
public:
  virtual void SetFreeze(bool frozen) = 0;
  // Zoom in (up) or out by 10 x amount percent, held in 10..500.
  virtual void Zoom(bool up, double amount) = 0;
  virtual int32_t GetDrawMode() = 0;
  virtual void SetDrawMode(int32_t mode) = 0;
  virtual bool IsInputShown() = 0;
  virtual bool IsOutputShown() = 0;
  virtual void SetInputShown(double value) = 0;
  virtual void SetOutputShown(double value) = 0;
  virtual ~IScopeController() = default;
};
} // namespace Halvaren
