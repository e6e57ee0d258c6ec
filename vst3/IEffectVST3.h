// The VST 3 binding: one object that is the host's component, audio processor, edit
// controller and unit information, turning host calls into IEffectBase operations.
// The plug-in class derives from it. Its code is kept by role: IEffectVST3.cpp (construction,
// initialise, terminate), IEffectVST3Process.cpp (buses and processing), IEffectVST3Params.cpp
// (parameters and the controller), IEffectVST3State.cpp (state), IEffectVST3Units.cpp (units
// and program lists) and IEffectVST3View.cpp (the editor view).
#pragma once

// The SDK's single-component header renames the controller's state calls to
// setEditorState and getEditorState (the component's setState and getState keep their
// names), so it comes before any other header that declares the controller interface.
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

#include "plugin/IEffectBase.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <atomic>
#include <vector>

class IEffectVST3View;

class IEffectVST3 : public IEffectBase, public Steinberg::Vst::SingleComponentEffect
{
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;
  using tresult = Steinberg::tresult;

  static constexpr ParamID kPresetId = static_cast<ParamID>(FourCC('p', 'r', 's', 't'));
  static constexpr ParamID kBypassId = static_cast<ParamID>(FourCC('b', 'p', 'a', 's'));

  explicit IEffectVST3(const ProductIdentity& product, const char* channelIOText = "1-1 2-2");
  ~IEffectVST3() override;

  // The speaker arrangement for a channel count (0 when there is none), and back.
  static Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels);
  static int ChannelsOfArrangement(Steinberg::Vst::SpeakerArrangement arrangement);

  // Component and processor.
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
  tresult PLUGIN_API terminate() SMTG_OVERRIDE;
  // A negative bus index is refused like any other index the plug-in does not have.
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                Steinberg::int32 index, Steinberg::Vst::BusInfo& info) SMTG_OVERRIDE;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                 Steinberg::int32 index, Steinberg::TBool state) SMTG_OVERRIDE;
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arrangement) SMTG_OVERRIDE;
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs,
                                        Steinberg::int32 numOuts) SMTG_OVERRIDE;
  tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
  tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;

  // State: the component and the controller answer with the same stream.
  tresult PLUGIN_API getState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
  tresult PLUGIN_API setState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
  tresult PLUGIN_API getEditorState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
  tresult PLUGIN_API setEditorState(Steinberg::IBStream* stream) SMTG_OVERRIDE;

  // Controller.
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) SMTG_OVERRIDE;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized,
                                           Steinberg::Vst::String128 text) SMTG_OVERRIDE;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* text,
                                           ParamValue& normalized) SMTG_OVERRIDE;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) SMTG_OVERRIDE;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) SMTG_OVERRIDE;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue normalized) SMTG_OVERRIDE;
  // A new editor view for the name "editor" (owned by the caller), else null.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;
  tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) SMTG_OVERRIDE;

  // Unit information.
  Steinberg::int32 PLUGIN_API getUnitCount() SMTG_OVERRIDE;
  tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) SMTG_OVERRIDE;
  Steinberg::int32 PLUGIN_API getProgramListCount() SMTG_OVERRIDE;
  tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                        Steinberg::Vst::ProgramListInfo& info) SMTG_OVERRIDE;
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                    Steinberg::Vst::String128 name) SMTG_OVERRIDE;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                    Steinberg::Vst::CString attributeId,
                                    Steinberg::Vst::String128 attributeValue) SMTG_OVERRIDE;
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                          Steinberg::int32 programIndex) SMTG_OVERRIDE;
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                         Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) SMTG_OVERRIDE;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() SMTG_OVERRIDE { return Steinberg::Vst::kRootUnitId; }
  tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) SMTG_OVERRIDE;
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                  Steinberg::int32 busIndex, Steinberg::int32 channel,
                                  Steinberg::Vst::UnitID& unitId) SMTG_OVERRIDE;
  tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                        Steinberg::IBStream* data) SMTG_OVERRIDE;

  // The host-facing operations of the plug-in base.
  void BeginParamEdit(int index) override;
  void SendParamToHost(int index, double normalized) override;
  void EndParamEdit(int index) override;
  // From the editor's thread every value is an edit of its own (begin, perform, end), and
  // the whole preset one group edit when the host's handler offers them, all sent without
  // the plug mutex; from inside process the values go back with the block.
  void SendAllParamsToHost() override;
  void NotifyHostProgramChanged() override {}
  bool IsOffline() override;
  int32_t GetSamplePosition() override;
  double GetTempo() override;
  void GetTimeSignature(int* numerator, int* denominator) override;
  void GetTransportInfo(TransportInfo* info) override;
  int32_t GetApiCode() override { return 1; }
  void ResizeEditor(int width, int height) override;
  void ShowHostParamMenu(int index, int x, int y) override;
  void SetLatency(int samples) override;
  bool SendMidiToHost(const MidiMessage&) override { return false; }
  bool SendSysExToHost(const SysExMessage&) override { return false; }

  OBJ_METHODS(IEffectVST3, SingleComponentEffect)
  REFCOUNT_METHODS(SingleComponentEffect)

  const Steinberg::Vst::ProcessContext& GetProcessContext() const { return processContext_; }

  // The views the host created, first one first; not owned. A view that goes away empties
  // the list (see IEffectVST3View).
  const std::vector<IEffectVST3View*>& Views() const { return views_; }
  void ForgetViews() { views_.clear(); }

private:
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  void ProcessAudio(Steinberg::Vst::ProcessData& data);
  int UnitForGroup(const char* group);
  // The processor's bypass, with the controller's view of it following.
  void ApplyBypass(bool bypassed);
  tresult WriteState(Steinberg::IBStream* stream);
  tresult ReadState(Steinberg::IBStream* stream);
  // A program chosen inside a block (audio thread): applied now when the plug mutex is
  // free, else handed to the next block. False when it had to wait.
  bool ApplyProgramChange(int program);

  Steinberg::Vst::ProcessContext processContext_;
  // The last block's tempo, which the editor's host text reads on its own thread.
  std::atomic<double> tempo_{0.0};
  std::vector<IEffectVST3View*> views_;
  // The bypass parameter's normalised value as the controller reports it: what the host
  // last set, or what the processor last applied.
  std::atomic<double> bypassValue_{0.0};
  // The host's output parameter changes of the block in progress, set by process for
  // its whole call on the audio thread. A parameter sent to the host from the audio side
  // goes there: the controller's edits must not be called from the audio thread.
  Steinberg::Vst::IParameterChanges* blockOutputChanges_ = nullptr;
  // A program the host chose inside a block while another thread held the plug mutex:
  // the next block takes it (-1: none).
  std::atomic<int> pendingProgram_{-1};
};
