// The plug-in's files: program text files and the curve editor's CSV, WAV and source
// files. No file is read or written under the plug mutex: saves and exports write what
// they took under it, loads and imports apply under it what they read.
#include "plugin/Quarnix.h"

#include "plugin/ParamTable.h"
#include "core/TextIO.h"
#include "units/CurveFiles.h"

#include <initializer_list>
#include <string>
#include <vector>

using namespace Halvaren;

namespace
{
using Extensions = std::initializer_list<const char*>;
constexpr Extensions kCsvExtensions = {".csv", ".CSV"};
constexpr Extensions kWavExtensions = {".wav", ".WAV"};
constexpr Extensions kSourceExtensions = {".h", ".H", ".c", ".C"};

// The extension may stand anywhere in the path, in exactly these letter cases.
bool ContainsAny(const std::string& path, Extensions extensions)
{
  for (const char* extension : extensions)
    if (path.find(extension) != std::string::npos)
      return true;
  return false;
}
} // namespace

bool Quarnix::SaveProgram(const char* path)
{
  const std::string target = path != nullptr ? path : "";
  bool saved = false;
  if (!target.empty())
  {
    // What the file holds is copied under the plug mutex; the text is made and written
    // without it, so an audio block never waits for formatting or for a slow disk.
    QuarnixProgram program;
    std::vector<double> curve;
    PlugConfig section;
    {
      MutexLock lock(GetMutex());
      SyncPreview();
      const PresetRecord* preset = GetPreset(GetCurrentPresetIdx());
      program.name = preset != nullptr ? preset->presetName : "";
      // The records hold what the units were given: the program block is made of them.
      for (int id = 0; id <= kParamOversampling; ++id)
        program.params.Set(id, GetParam(id)->Value());
      if (const DistortionCurve* current = previewStage.distortion.GetCurrentCurve())
        curve.assign(current->current.data, current->current.data + current->pointCount);
      // The section names the program file chosen before this one.
      section = config;
    }
    const std::string programPart = program.MakeText(CurveToText(curve.data(), static_cast<int>(curve.size())));
    // The section follows the program part in the same write, so it can only reach a file
    // whose program part went in whole.
    saved = TextIO::WriteFileBytes(target.c_str(), TextIO::WithCrlf(programPart) + section.SectionText());
  }
  // Also after a failed write: the user chose the file. A state saved meanwhile copies it.
  MutexLock lock(GetMutex());
  PlugConfig::StoreText(config.LastSelectedProgramFile, target.c_str());
  return saved;
}

bool Quarnix::LoadProgram(const char* path)
{
  const std::string source = path != nullptr ? path : "";
  // The file is read and checked whole, the paths its section names included, without the
  // plug mutex: an audio block never waits for a file. A refused file changes nothing, not
  // even the last program file.
  ProgramFileContent file;
  if (!ReadProgramFile(source.c_str(), file))
    return false;
  MutexLock lock(GetMutex());
  {
    // The audio side takes the program whole, in one block.
    HandOverBatch batch(*this);
    for (int id = 0; id < kNumParamsTotal; ++id)
    {
      const double v = file.program.GetValue(id);
      if (ParamRecord* param = GetParam(id))
        param->SetNormalized(v);
      ApplyParameter(id);
    }
    // The audio stage takes a copy of the preview's points, so the two stay identical.
    if (!file.curve.empty())
    {
      if (DistortionCurve* curve = previewStage.distortion.GetCurrentCurve())
        curve->AssignValues(file.curve);
      HandOverCurve();
      UpdateCurveDisplay();
    }
  }
  // The preset takes the program's name and its state once the values and the curve
  // are in place, so that recalling it gives the loaded program.
  ModifyCurrentPreset(file.program.name.c_str());
  OnPresetChanged();
  PlugConfig::StoreText(config.LastSelectedProgramFile, source.c_str());
  config.TakeSection(file.config);
  PublishConfig();
  MarkEditorStale(kStaleUiState);
  return true;
}

namespace
{
using CurveReader = bool (*)(const char*, std::vector<double>&);
using CurveWriter = bool (*)(const DistortionCurve&, const char*);

// The file dialog starts from it next time. Also after a failed export (the user chose
// where to write), but not after a refused import, which changes nothing. Called under
// the plug mutex, since a state being saved on another thread copies the field.
void RememberCurveFile(Quarnix& plug, const std::string& file)
{
  PlugConfig::StoreText(plug.config.LastSelectedVrennCurveFile, file.c_str());
}

// The file is read without the plug mutex; only the finished points are written into the
// curves under it, so an audio block never sees a curve half rewritten and the two stages
// never differ.
bool ImportCurveFile(Quarnix& plug, const GrowString& path, Extensions extensions, CurveReader read)
{
  const std::string file = path.Get();
  if (!ContainsAny(file, extensions))
    return false;
  std::vector<double> points;
  bool imported = read(file.c_str(), points);
  {
    MutexLock lock(plug.GetMutex());
    plug.SyncPreview();
    DistortionCurve* curve = plug.previewStage.distortion.GetCurrentCurve();
    imported = imported && curve != nullptr && points.size() == static_cast<size_t>(curve->pointCount);
    if (imported)
    {
      curve->AssignValues(points);
      plug.HandOverCurve();
      RememberCurveFile(plug, file);
    }
  }
  if (imported)
    plug.UpdateCurveDisplay();
  return imported;
}

// A copy of the preview stage's curve is taken under the plug mutex (an audio block may
// be applying a curve action to it); the file is written from the copy without the lock.
bool ExportCurveFile(Quarnix& plug, const GrowString& path, Extensions extensions, CurveWriter write)
{
  const std::string file = path.Get();
  if (!ContainsAny(file, extensions))
    return false;
  DistortionCurve copy;
  bool haveCurve = false;
  {
    MutexLock lock(plug.GetMutex());
    plug.SyncPreview();
    if (const DistortionCurve* curve = plug.previewStage.distortion.GetCurrentCurve())
    {
      copy.CopyFrom(*curve);
      haveCurve = true;
    }
  }
  const bool written = haveCurve && write(copy, file.c_str());
  MutexLock lock(plug.GetMutex());
  RememberCurveFile(plug, file);
  return written;
}
} // namespace

bool Quarnix::ImportCurveCsv(const GrowString& path) { return ImportCurveFile(*this, path, kCsvExtensions, ReadCsvCurve); }
bool Quarnix::ImportCurveWav(const GrowString& path) { return ImportCurveFile(*this, path, kWavExtensions, ReadWavCurve); }
bool Quarnix::ExportCurveCsv(const GrowString& path) { return ExportCurveFile(*this, path, kCsvExtensions, WriteCsvCurve); }
bool Quarnix::ExportCurveWav(const GrowString& path) { return ExportCurveFile(*this, path, kWavExtensions, WriteWavCurve); }
bool Quarnix::ExportCurveSource(const GrowString& path)
{
  return ExportCurveFile(*this, path, kSourceExtensions, WriteCurveSource);
}
