#include "plugin/Quarnix.h"

#include "core/UserSettings.h"
#include "plugin/ParamTable.h"

#include <cmath>

using namespace Halvaren;

Quarnix::Quarnix()
    : QuarnixBinding(kQuarnixProduct), curveProvider(DistortionDataProvider::Shared()),
      audioStage(curveProvider.get()), previewStage(curveProvider.get())
{
  dryBuffer.Reserve(kInitialBlockSize);
  workBuffer.Reserve(kInitialBlockSize);
  scopeRing.Rebuild(kInitialBlockSize);
  lastTempo = 120.0;
  // The block's input pass converts 32-bit host samples as it reads them, and its settled
  // output end as it writes them.
  ReadFloatInputsInBlock();
  WriteFloatOutputsInBlock();

  config.Reset();
  config.SetCurrentVersion();
  PublishConfig();

  InitUnitsAndReservedParams();
  MakeFactoryPresets();
  InitAllParams(*this, currentProgram);
  // What the editor shows of the units, as they start.
  PublishAllReadouts();
  // The editor's size the user chose last, in any instance, for a new one.
  UseSettingsFile(UserSettingsPath(kSettingsFolder));
  // The editor exists from the start, closed, whenever the platform has a graphics
  // object; the host only opens and closes its window.
  BuildEditor();
}

Quarnix::~Quarnix()
{
  dryBuffer.Free();
  workBuffer.Free();
  for (OversamplingFilter& f : oversamplers)
    f.FreeBuffers();
  // The units are destroyed as members, in reverse order of construction.
}

void Quarnix::InitUnitsAndReservedParams()
{
  previewStage.distortion.Init();
  audioStage.distortion.Init();
  currentProgram.Reset();
  peakResetRequest.store(false, std::memory_order_relaxed);

  filterUnit.saturator.SelectCurve(*curveProvider);
  filterUnit.saturator.threshold = FilterUnit::kDriveThreshold;
  filterUnit.saturator.factor = FilterUnit::kDriveFactor;
  inputStage.saturator.SelectCurve(*curveProvider);
  outputSaturator.SelectCurve(*curveProvider);

  SetSmoothing(filterUnit.balanceCoeff, filterUnit.balanceInput, kAmountSmoothing);

  inputStage.volume = 1.0;
  inputStage.offsetValue = 0.5;
  SetSmoothing(inputStage.offsetCoeff, inputStage.offsetInput, kOffsetSmoothing);
  SetSmoothing(inputStage.gainSmoothCoeff, inputStage.gainSmoothInput, kAmountSmoothing);

  bypassMix.SetCoefficients(kBypassMixSmoothing);
  panSmoother.value = 0.5;
  outputVolumeSmoother.value = 1.0;
  panSmoother.SetCoefficients(kAmountSmoothing);
  outputVolumeSmoother.SetCoefficients(kAmountSmoothing);
  dryWetSmoother.SetCoefficients(kAmountSmoothing);

  envFollower.SetTimes(0.01, 0.5);

  scopeRing.Rebuild(kScopeEntries);
  InitReservedParams(*this);
}

void Quarnix::MakeFactoryPresets()
{
  const std::vector<QuarnixProgram> programs = MakeFactoryProgramList();
  if (!programs.empty())
    currentProgram = programs.front().params;
  for (const QuarnixProgram& program : programs)
  {
    StateChunk chunk;
    config.AppendToState(chunk);
    const std::vector<double> values = program.FlattenValues(audioStage.distortion);
    chunk.PutInt(static_cast<int32_t>(values.size()));
    chunk.PutBytes(values.data(), static_cast<int32_t>(values.size() * sizeof(double)));
    MakePresetFromChunk(program.name.c_str(), chunk);
  }
}

void Quarnix::OnActivate(bool active)
{
  audioActive.store(active, std::memory_order_relaxed);
  if (!active)
  {
    // What was handed over and not yet taken is applied now, after a block in progress;
    // from here on hand-overs are applied at once.
    AudioStopped();
    AudioSideScope audioSide(*this);
    return;
  }
  // The phaser's tempo sync follows the host's tempo from the first block on.
  tempoResync.store(true, std::memory_order_relaxed);
  MarkEditorStale(kStaleHostInfo);
}

void Quarnix::OnEditorOpen()
{
  RestoreUiState();
}

void Quarnix::OnScreenScaleChanged()
{
  FollowEditorScale();
}

void Quarnix::OnPresetChanged()
{
  MarkEditorStale(kStalePreset);
}

double Quarnix::ScopeZoom() const
{
  const double zoom = shownScopeZoom.load(std::memory_order_relaxed);
  if (std::isnan(zoom))
    return 100.0;
  return zoom < 10.0 ? 10.0 : (zoom > 500.0 ? 500.0 : zoom);
}

EditorTab Quarnix::VisibleTab() const
{
  const double tab = shownTab.load(std::memory_order_relaxed);
  if (!(std::isfinite(tab) && tab > -2147483648.0 && tab < 2147483647.0))
    return EditorTab::PlugIn;
  return static_cast<EditorTab>(static_cast<int32_t>(tab));
}

void Quarnix::SetVisibleTab(EditorTab tab)
{
  MutexLock lock(GetMutex()); // state reads rewrite the configuration under it
  config.VisibleTab = static_cast<double>(tab);
  PublishConfig();
}

void Quarnix::SetScopeZoom(double zoom)
{
  MutexLock lock(GetMutex());
  config.ScopeZoom = zoom;
  PublishConfig();
}

uint32_t Quarnix::ScopeStep() const
{
  const double perScreen = std::floor(GetSampleRate() * 100.0 / ScopeZoom());
  const uint32_t samples = perScreen > 0.0 && perScreen < 4294967295.0 ? static_cast<uint32_t>(perScreen) : 0;
  const uint32_t step = samples / kScopeEntries;
  return step > 0 ? step : 1;
}

void Quarnix::PublishConfig()
{
  shownTab.store(config.VisibleTab, std::memory_order_relaxed);
  shownScopeZoom.store(config.ScopeZoom, std::memory_order_relaxed);
}

void Quarnix::PublishAllReadouts()
{
  for (int index : {kParamInputMode, kParamFilterCutoff, kParamFilterTransition, kParamRingModWaveform, kParamEqBass,
                    kParamEqMid, kParamEqHigh, kParamDumpExpand, kParamLimiterMode})
    PublishReadouts(index);
}
