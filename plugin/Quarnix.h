// The plug-in class: one object per plug-in instance. It owns every audio unit, the
// factory curve tables, the current program and the configuration record, runs the
// audio block through the chain, maps parameter changes into the units and keeps the
// state chunk. It derives from the host binding of its build: the one deliberate place where
// a layer sits above the bindings it derives from, so its sources are compiled once per
// binding rather than built as a library below them.
#pragma once

// The binding and its traits record (QuarnixBindingTraits: what the editor shows and which
// program files it offers in this build) come from the header of this name that the
// binding's own folder provides: each build of the plug-in object has that folder, and
// only that one, on its include path.
#include "QuarnixBinding.h"

#include "graphics/GraphicsRecords.h"
#include "plugin/EditorInterfaces.h"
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
#include <memory>
#include <string>
#include <vector>

// The editor's controls; the plug-in keeps plain pointers to the ones it updates, and the
// graphics object owns them.
class IGraphics;
class IControl;
class ISwitchControl;
class IKnobMultiControl;
class ITextControl;
class IHvHostInfoText;
class IHvMaxLevelText;
class IHvVuEyeDrawer;
class IZoomTextControl;
namespace Halvaren
{
class IHvTabButton;
class IHvDistortionCurveEditor;
class IHvPresetMenu;
class IHvFilterUnitMenu;
class IHvVrennPresetMenu;
class IHvWaveDrawer;
class IHvDrawModeButton;
class IHvScopeWaveSwitch;
} // namespace Halvaren

namespace Halvaren
{
// An empty placeholder the plug-in holds as a member; nothing reads it (the version hosts see is not kept here).
struct VersionInfo
{
  virtual ~VersionInfo() = default;
};
} // namespace Halvaren

class Quarnix : public QuarnixBinding,
                public Halvaren::ITabController,
                public Halvaren::IFilterDataProvider,
                public Halvaren::IEffectPresetProvider,
                public Halvaren::IVrennCurveEditor,
                public Halvaren::IVrennDataProvider,
                public Halvaren::IVrennFileController,
                public Halvaren::IScopeController
{
public:
  static constexpr int kInitialBlockSize = 1024;
  static constexpr int kScopeEntries = 520;
  // The break that unfreezing the scope leaves in the trace.
  static constexpr int kScopeUnfreezeGaps = 20;
  static constexpr double kClipLevel = 3.1622777; // +10 dB
  // Where the bypass fade ends: past it the chain's share of the output (under 2.3e-8, -153 dB) is not computed.
  static constexpr double kBypassMixThreshold = 0.9999999777;
  static constexpr int32_t kEditorWidth = 580;
  static constexpr int32_t kEditorHeight = 750;
  static constexpr int32_t kEditorFps = 25;
  // The folder of the user's settings file (UserSettings.h).
  static constexpr const char* kSettingsFolder = "Quarnix";

  Quarnix();
  ~Quarnix() override;

  void Reset() override;
  void OnParameterChange(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  void OnEditorOpen() override;
  // The screen's scale is the last of the editor's sources: the editor follows it when no
  // other one decides (window thread).
  void OnScreenScaleChanged() override;
  void OnActivate(bool active) override;
  bool SerializeState(StateChunk& chunk) override;
  int UnserializeState(const StateChunk& chunk, int position) override;
  int CheckState(const StateChunk& chunk, int position) const override;
  int StateSize() const override;
  int PrepareState(const StateChunk& chunk, int position, StateChunk& out) const override;
  bool CompareState(const double* data, int position) override;
  void OnHostKnown() override {}
  void OnPresetChanged() override;
  // The editor's timer tick (window thread): applies what other threads marked stale.
  void OnEditorTick() override;
  // A stale parameter's read-outs, then its bound controls (window thread, plug mutex held).
  void RefreshParamDisplay(int index) override;

  // The parameter's record changed (plug mutex held): the preview stage takes its value
  // at once, the units through a hand-over, and its read-outs follow.
  void ApplyParameter(int index);
  // The plug-in's own hand-overs.
  enum CommandKind : int32_t
  {
    // data: a DistortionCurve the audio stage's current curve becomes a copy of.
    kCommandCurve = kCommandPlugIn,
    // value: the curve type the audio stage selects (a program file keeps the type shown).
    kCommandCurveType,
  };
  // The preview stage's current curve to the audio stage (plug mutex held, or the audio
  // side).
  void HandOverCurve();
  // The preview stage follows the parameters whose records changed without the plug mutex
  // (host automation, tempo sync); the plug mutex is held.
  void SyncPreview();
  // Any thread: the parameter's read-outs and controls follow at the editor's next tick.
  void UpdateParamDisplay(int index);

  // Editor displays that any thread (the audio block too) marks stale; the editor's next
  // tick redraws or rewrites them on the window thread.
  enum EditorPart : uint32_t
  {
    kStaleMaxLevel = 1,  // the max-level text (the held peaks changed)
    kStaleHostInfo = 2,  // the host-information text (rate or tempo changed)
    kStaleScope = 4,     // the scope display (new entries)
    kStaleEyes = 8,      // the about tab's level eyes
    kStaleUiState = 16,  // the visible tab and the scope settings (a state was read)
    kStalePreset = 32,   // the curve emphasis and curve menu (another preset)
  };
  void MarkEditorStale(uint32_t parts) { staleEditorParts.fetch_or(parts, std::memory_order_release); }
  void UpdateTempoSync();

  // The oscilloscope step: how many samples apart two entries are at the current rate and
  // zoom; never 0.
  uint32_t ScopeStep() const;
  // The zoom the audio block uses: the configured one held to 10..500 (100 when not a number).
  double ScopeZoom() const;
  // The tab whose number the configuration holds (cut to a whole number); the plug-in tab
  // for a number no int holds.
  Halvaren::EditorTab VisibleTab() const;
  void SetVisibleTab(Halvaren::EditorTab tab);
  void SetScopeZoom(double zoom);
  // The configuration's tab and zoom to the readers without the plug mutex (the audio
  // block among them), after any change of them; the plug mutex is held.
  void PublishConfig();
  std::atomic<double> shownTab{0.0};
  std::atomic<double> shownScopeZoom{100.0};

  // The curve displays (the curve editor's draw area and preview) follow the curves on
  // the editor's thread: any thread asks for parts of them to be refreshed, and the
  // editor's timer applies what was asked (QuarnixCurveEditor.cpp).
  enum CurveDisplayPart : uint32_t
  {
    kCurveDisplayColumns = 1,       // the draw area's columns from the current curve
    kCurveDisplayCurvePreview = 2,  // the transfer curve and the distorted sine
    kCurveDisplayShaperPreview = 4, // the shaper's curve and the shaped sine
  };
  // Which array the displays draw bright: the curve's or the shaper's.
  static constexpr int32_t kEmphasisCurve = 0;
  static constexpr int32_t kEmphasisShaper = 1;
  // Asks for parts (CurveDisplayPart bits) with an emphasis (-1 keeps the shown one).
  // Any thread; allocates nothing and takes no lock.
  void RequestCurveDisplay(uint32_t parts, int32_t emphasis);
  // Every part, with the curve in front: after the curve changed other than by drawing.
  void UpdateCurveDisplay();
  // Renders what was asked under the plug mutex and marks the displays dirty; the
  // editor's window thread only.
  void ApplyCurveDisplay();
  // The curve displays that a parameter's change refreshes (distortion and shaper
  // settings); any thread.
  void UpdateCurvePreviews(int index);
  void RestoreUiState();
  void UpdateZoomText();

  // What the editor's controls show of the plug-in's state, copied under the plug mutex
  // once per timer tick: the controls draw from it and never wait for the audio thread
  // while they draw. The window thread only.
  struct EditorView
  {
    int32_t filterTypes[2] = {0, 0};
    int32_t curveType = 0;
    int32_t presetIndex = -1;
    char presetName[sizeof(PresetRecord::presetName)] = {};
    int32_t scopeDrawMode = 0;
    bool scopeInputShown = false;
    bool scopeOutputShown = false;
  };
  // Takes the view and marks dirty the controls whose part of it changed.
  void TakeEditorView();
  const EditorView& ShownView() const { return editorView; }

  // Program text files and curve files (QuarnixFiles.cpp). Program saving holds the plug
  // mutex throughout; program loading and the curve file actions access their files
  // without it. A path must contain the action's extension (".csv"/".CSV", ".wav"/".WAV",
  // ".h"/".H"/".c"/".C" for source text) or nothing happens. Each returns whether the
  // file was written or taken; a refused load or import changes nothing, the last file
  // recorded included.
  bool SaveProgram(const char* path) override;
  bool LoadProgram(const char* path) override;
  bool ImportCurveCsv(const GrowString& path) override;
  bool ImportCurveWav(const GrowString& path) override;
  bool ExportCurveCsv(const GrowString& path) override;
  bool ExportCurveWav(const GrowString& path) override;
  bool ExportCurveSource(const GrowString& path) override;

  // ---- The editor interfaces (QuarnixEditor.cpp, QuarnixCurveEditor.cpp)

  void ShowPlugInTab() override;
  void ShowScopeTab() override;
  void ShowAboutTab() override;
  void ShowTestTab() override;

  std::string GetFilterTypeName(int32_t unit) override;
  std::string GetFilterTypeAltName(int32_t unit) override;
  // The name of filter unit 0 or 1's type as nameOf gives it; empty for other units.
  std::string FilterTypeText(int32_t unit, const char* (*nameOf)(int32_t type));
  int32_t GetFilterType(int32_t unit) override;
  int32_t GetExtraFilterType(int32_t unit) override;

  std::string GetCurrentPresetText() override;

  void ApplyCurveAction(int32_t code) override;
  std::string GetLastCurveFile() override;
  void ResampleDrawnCurve() override;
  bool IsActive() override;

  int32_t GetCurveType() override;

  std::string GetLastProgramFile() override;
  bool SaveFxp(const char* path) override;
  bool LoadFxp(const char* path) override;

  void SetFreeze(bool frozen) override;
  void Zoom(bool up, double amount) override;
  int32_t GetDrawMode() override;
  void SetDrawMode(int32_t mode) override;
  bool IsInputShown() override;
  bool IsOutputShown() override;
  void SetInputShown(double value) override;
  void SetOutputShown(double value) override;

  // ---- The editor's panel builders (editor/Panel*.cpp), run once each by the editor
  // construction, in this order.
  void BuildInputPanel();
  void BuildInfoPanel();
  void BuildOutputPanel();
  void BuildPresetPanel();
  void BuildFilterFxPanel();
  void BuildModulationFxPanel();
  void BuildDistortionPanel();
  void BuildEqualizerPanel();
  void BuildAboutTab();
  void BuildScopeTab();

  // Attaches the control to the editor being built and appends its index to the tab
  // list; returns the index.
  int32_t AttachToTab(std::vector<int32_t>& tabList, IControl* control);

  const Halvaren::DistortionStage& AudioStage() const { return audioStage; }
  const Halvaren::DistortionStage& PreviewStage() const { return previewStage; }

  // What the editor shows of the units, published by the audio side when it applies a
  // parameter: the read-outs never read the units themselves.
  struct UnitReadouts
  {
    std::atomic<int32_t> channelMode{0};
    std::atomic<int32_t> filterTypes[2] = {};
    std::atomic<int32_t> transitionSpeed{0};
    std::atomic<int32_t> ringWaveform{0};
    std::atomic<double> filterCutoffHz{0.0};
    // Each band's gain in dB; NaN when its shelf has no gain to show.
    std::atomic<double> bandGainDb[3] = {};
    std::atomic<double> dumpExpandHz{0.0};
    std::atomic<bool> dumpExpandHighPass{false};
    std::atomic<bool> limiterOff{false};
  };
  UnitReadouts readouts;

  // Hand-offs between the editor's thread and the audio thread: single values, read and
  // written without a lock.
  std::atomic<bool> peakResetRequest{false};
  std::atomic<bool> scopeFrozen{false};
  std::atomic<double> peakLeft{0.0};
  std::atomic<double> peakRight{0.0};
  std::atomic<bool> audioActive{false};
  std::atomic<uint32_t> staleEditorParts{0};

protected:
  void ApplyParamOnAudio(int index, double value) override;
  void ApplyPlugInCommand(const AudioCommand& command) override;

private:
  // Which stage of the two a parameter's value goes to, for the settings both have.
  enum class ParamTarget
  {
    kPreview,
    kAudio,
  };
  void ApplyParameterTo(int index, double value, ParamTarget target);
  void PublishReadouts(int index);
  // Every read-out, after the units were made or reset (the audio side).
  void PublishAllReadouts();
  void InitUnitsAndReservedParams();
  void MakeFactoryPresets();
  // The effect units from the filters to the output saturator, on the work buffer.
  void ProcessChain(int frames);
  // Whether pan, dry/wet, the limiter's knee, the "Bypass All" crossfade and the output
  // volume all stand still through the next block, so that the output end can run as one
  // pass (SettledOutputEnd).
  bool OutputEndSettled();
  // Whether the output limiter is switched on.
  bool LimiterRuns() const { return currentProgram.limiterMode.value > 0.0 && outputLimiter.mode != 0; }
  // Pan and dry/wet, the limiter, and the crossfade against the input stage's output (in
  // outputs) into outputs, each over the block while its control glides.
  void GlidingOutputEnd(int frames, double** outputs);
  // The same with every control settled, together with the output volume, the clip and
  // the peaks; the input stage's output in outputs only read where the crossfade is not
  // at 0. keepDry stores the panned dry signal back for the scope. With floats, the
  // result goes there, rounded to 32 bits, instead of into outputs (only where the
  // crossfade is at 0 and keepDry is false).
  void SettledOutputEnd(int frames, double** outputs, float* const* floats, double (&peaks)[2], bool keepDry);
  // The output volume and the clip over the block, keeping the peaks.
  void ApplyOutputVolume(int frames, double** outputs, double (&peaks)[2]);
  void FeedScope(double** outputs, int frames);
  // The editor frame, built by the constructor when the platform has a graphics object.
  void BuildEditor();
  void ShowTab(Halvaren::EditorTab tab);
  void BuildTabButtons();
  // The tab switch releases the buttons of the two tabs not shown.
  void ReleaseOtherTabButtons(Halvaren::EditorTab tab);
  void MarkFilterMenuDirty(int unit);
  // The curve displays and the curve menu follow a preset change.
  void ShowPresetChange();
  // The displays the audio block marked (EditorPart bits) are redrawn.
  void MarkPartsDirty(uint32_t parts);
  // One parameter's own read-out (texts, tooltip, greying); window thread only.
  void ShowParamReadout(int index);

public:
  // Members in construction order: the units are built one after the other and destroyed
  // in reverse, and the stages keep the address of the curve provider made before them.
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
  // The factory curves, which every instance shares and the stages read.
  std::shared_ptr<const Halvaren::DistortionDataProvider> curveProvider;
  // What every block touches comes first, next to the controls above, so that a block
  // reads few pages of memory; what blocks touch rarely or never follows.
  Halvaren::DistortionStage audioStage;
  Halvaren::Equalizer equalizer;
  Halvaren::FilterUnit filterUnit;
  Halvaren::DumpExpand dumpExpand;
  Halvaren::Saturator outputSaturator{0};
  Halvaren::OutputLimiter outputLimiter;
  uint32_t scopeSampleCounter = 0;
  Halvaren::StereoBuffer dryBuffer;
  Halvaren::StereoBuffer workBuffer;
  // Frames the last block wrote into dryBuffer and workBuffer's own memory; beyond them
  // both hold zeros.
  int32_t workFrames = 0;
  // The working buffers that carry nothing from block to block, in the shared memory the
  // host block holds for the length of one block.
  class LentBuffers;
  double lastTempo = 120.0;
  // The phaser's tempo sync follows the host's tempo again at the next block (after an
  // activation).
  std::atomic<bool> tempoResync{false};
  Halvaren::OversamplingFilter oversamplers[5];
  Halvaren::DistortionStage previewStage;
  Halvaren::HardcoreBass hardcoreBass;
  Halvaren::HqFilterUnit hqFilterUnit;
  Halvaren::ScopeRing scopeRing;
  Halvaren::PlugConfig config;

  // ---- The editor. Everything below stays empty or null when no graphics object could
  // be made; only the window thread touches the controls.

  // The graphics object while the editor is being built (the plug-in base owns it once
  // attached, and GetGraphics() returns it).
  IGraphics* editorGraphics = nullptr;
  // Indices of the controls shown only on the plug-in, scope and about tab.
  std::vector<int32_t> PlugInTabList;
  std::vector<int32_t> ScopeTabList;
  std::vector<int32_t> AboutTabList;

  // The editor's text styles, copied into each control that uses them.
  ITextStyle LabelStyle;
  ITextStyle ZoomStyle;
  ITextStyle RightLabelStyle;
  ITextStyle LeftLabelStyle;
  ITextStyle MaxLevelStyle;
  ITextStyle HostInfoStyle;
  ITextStyle BassFreqStyle;
  ITextStyle MidFreqStyle;
  ITextStyle HighFreqStyle;

  Halvaren::IHvTabButton* plugInTabButton = nullptr;
  Halvaren::IHvTabButton* scopeTabButton = nullptr;
  Halvaren::IHvTabButton* aboutTabButton = nullptr;

  // Input, info, output and preset panels.
  ISwitchControl* channelModeSwitch = nullptr;
  IHvHostInfoText* hostInfoText = nullptr;
  IHvMaxLevelText* maxLevelText = nullptr;
  IKnobMultiControl* limiterKnob = nullptr;
  Halvaren::IHvPresetMenu* presetMenu = nullptr;

  // Filter FX and modulation FX panels.
  ITextControl* cutoffText = nullptr;
  ITextControl* transitionText = nullptr;
  ITextControl* balanceText = nullptr;
  Halvaren::IHvFilterUnitMenu* filterTypeMenus[2] = {nullptr, nullptr};
  ITextControl* ringWaveformText = nullptr;
  IKnobMultiControl* phaserRateKnob = nullptr;

  // Distortion and equaliser panels. The curve displays show the preview stage's
  // arrays: the draw area the transfer curve and the shaper's curve, the preview one sine
  // period through each (written on the editor's thread only).
  double curveValues[Halvaren::DistortionStage::kCurvePreviewPoints] = {};
  double shaperValues[Halvaren::DistortionStage::kCurvePreviewPoints] = {};
  double distortedSine[Halvaren::DistortionStage::kSinePreviewPoints] = {};
  double shapedSine[Halvaren::DistortionStage::kSinePreviewPoints] = {};
  std::atomic<uint32_t> curveDisplayRequests{0};
  std::atomic<int32_t> curveDisplayEmphasis{-1};
  Halvaren::IHvDistortionCurveEditor* curveEditor = nullptr;
  Halvaren::IHvDistortionCurveEditor* curvePreview = nullptr;
  Halvaren::IHvVrennPresetMenu* curveMenu = nullptr;
  ITextControl* interpolationText = nullptr;
  ITextControl* bitText = nullptr;
  ITextControl* sampleRateText = nullptr;
  ITextControl* gateText = nullptr;
  ITextControl* shaperWaveformText = nullptr;
  ITextControl* shaperModeText = nullptr;
  ITextControl* bandGainTexts[3] = {nullptr, nullptr, nullptr};
  ITextControl* dumpExpandText = nullptr;
  EditorView editorView;

  // About tab.
  IHvVuEyeDrawer* leftEye = nullptr;
  IHvVuEyeDrawer* rightEye = nullptr;

  // Scope tab.
  Halvaren::IHvWaveDrawer* waveDisplay = nullptr;
  Halvaren::IHvDrawModeButton* drawModeButton = nullptr;
  Halvaren::IHvScopeWaveSwitch* inputWaveSwitch = nullptr;
  Halvaren::IHvScopeWaveSwitch* outputWaveSwitch = nullptr;
  IZoomTextControl* zoomText = nullptr;
};
