// The plug-in class: one object per plug-in instance. It owns every audio unit, the
// factory curve tables, the current program and the configuration record, runs the
// audio block through the chain, maps parameter changes into the units and keeps the
// state chunk. It derives from the host binding of its build.
#pragma once

#if defined(QX_BINDING_VST3)
#include "vst3/IEffectVST3.h"
using QuarnixBinding = IEffectVST3;
#elif defined(QX_BINDING_VST2)
#include "vst2/IEffectVST.h"
using QuarnixBinding = IEffectVST;
#elif defined(QX_BINDING_TEST)
#include "TestBinding.h"
using QuarnixBinding = TestBinding;
#else
#error "Quarnix is built once per host binding: define QX_BINDING_VST3, QX_BINDING_VST2 or QX_BINDING_TEST"
#endif

#include "plugin/PlugConfig.h"
#include "plugin/QuarnixProgram.h"
#include "plugin/ScopeRing.h"
#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/DistortionData.h"
#include "units/DistortionStage.h"
#include "units/Equalizer.h"
#include "units/FilterUnit.h"
#include "units/IdleUnits.h"
#include "units/InputProcessor.h"
#include "units/OutputUnits.h"
#include "units/Phaser.h"
#include "units/RingModulator.h"
#include "units/Saturator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Halvaren
{
struct VersionInfo
{
  virtual ~VersionInfo() = default;
};
} // namespace Halvaren

class Quarnix : public QuarnixBinding
{
public:
  static constexpr int kInitialBlockSize = 1024;
  static constexpr int kScopeEntries = 520;
  static constexpr double kClipLevel = 3.1622777; // +10 dB
  static constexpr double kBypassMixThreshold = 0.9999999777;

  Quarnix();
  ~Quarnix() override;

  void Reset() override;
  void OnParameterChange(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  void OnEditorOpen() override;
  void OnActivate(bool active) override;
  bool SerializeState(StateChunk& chunk) override;
  int UnserializeState(const StateChunk& chunk, int position) override;
  bool CompareState(const double* data, int position) override;
  void OnHostKnown() override {}
  void OnPresetChanged() override;

  // Translates the parameter's value into the unit inputs, then refreshes its read-outs.
  void ApplyParameter(int index);
  void UpdateParamDisplay(int index);
  void UpdateTempoSync();

  // The oscilloscope step: how many samples apart two entries are at the current rate and
  // zoom; never 0.
  uint32_t ScopeStep() const;
  // The zoom the audio block uses: the configured one held to 10..500 (100 when not a number).
  double ScopeZoom() const;
  int VisibleTab() const;
  void SetVisibleTab(double tab);
  void SetScopeZoom(double zoom);

  // Curve displays of the editor; nothing to refresh while no editor exists.
  void UpdateCurveDisplay();
  void RestoreUiState();

  // Program text files and curve files (QuarnixFiles.cpp). Program saving and loading
  // hold the plug mutex throughout; the curve file actions access their files without it.
  // A path must contain the action's extension (".csv"/".CSV", ".wav"/".WAV",
  // ".h"/".H"/".c"/".C" for source text) or nothing happens. Each returns whether the
  // file was written or taken; a failure leaves the program and the curves as they were.
  bool SaveProgram(const char* path);
  bool LoadProgram(const char* path);
  bool ImportCurveCsv(const GrowString& path);
  bool ImportCurveWav(const GrowString& path);
  bool ExportCurveCsv(const GrowString& path);
  bool ExportCurveWav(const GrowString& path);
  bool ExportCurveSource(const GrowString& path);

  const Halvaren::DistortionStage& AudioStage() const { return audioStage; }
  const Halvaren::DistortionStage& PreviewStage() const { return previewStage; }

  // Hand-offs between the editor's thread and the audio thread: single values, read and
  // written without a lock.
  std::atomic<int32_t> pendingCurveAction{Halvaren::kCurveActionNone};
  std::atomic<bool> curveDrawn{false};
  std::atomic<bool> peakResetRequest{false};
  std::atomic<bool> scopeFrozen{false};
  std::atomic<double> peakLeft{0.0};
  std::atomic<double> peakRight{0.0};
  std::atomic<bool> audioActive{false};

private:
  void InitUnitsAndReservedParams();
  void MakeFactoryPresets();
  void ProcessChain(int frames, double** outputs);
  void FeedScope(double** outputs, int frames);
  void ResampleDrawnCurve() {}

public:
  // Members in their documented order.
  Halvaren::VersionInfo versionInfo;
  Halvaren::ProgramParams currentProgram;
  Halvaren::OnePoleSmoother panSmoother;
  Halvaren::OnePoleSmoother outputVolumeSmoother;
  Halvaren::OnePoleSmoother dryWetSmoother;
  Halvaren::OnePoleSmoother bypassMix;
  Halvaren::EnvFollower envFollower;
  Halvaren::InputProcessor inputStage;
  Halvaren::RingModulator ringModulator;
  Halvaren::Phaser phaser;
  Halvaren::DistortionStage previewStage;
  Halvaren::DistortionStage audioStage;
  Halvaren::DistortionDataProvider curveProvider;
  Halvaren::Equalizer equalizer;
  Halvaren::HardcoreBass hardcoreBass;
  Halvaren::FilterUnit filterUnit;
  Halvaren::DumpExpand dumpExpand;
  Halvaren::Saturator outputSaturator{0};
  Halvaren::HqFilterUnit hqFilterUnit;
  Halvaren::OutputLimiter outputLimiter;
  Halvaren::OversamplingFilter oversamplers[5];
  Halvaren::ScopeRing scopeRing;
  uint32_t scopeSampleCounter = 0;
  Halvaren::StereoBuffer dryBuffer;
  Halvaren::StereoBuffer workBuffer;
  double lastTempo = 120.0;
  Halvaren::PlugConfig config;
};
