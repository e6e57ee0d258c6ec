// The VST 2 binding: it owns the effect record through which a VST 2 host reaches the
// plug-in (dispatcher, process and parameter callbacks) and reaches the host through the
// host callback it was created with. The plug-in class derives from it. Its code is kept by
// role: IEffectVST.cpp (construction, the dispatcher and set-up), IEffectVSTPrograms.cpp
// (parameters and programs), IEffectVSTChunks.cpp (chunks and banks), IEffectVSTEditor.cpp
// (the editor), IEffectVSTHost.cpp (host information and capabilities) and
// IEffectVSTAudio.cpp (audio callbacks and events).
#pragma once

#include "plugin/IEffectBase.h"
#include "vst2/LentChunks.h"
#include "vst2/VstApi.h"

#include <optional>

class IEffectVST : public IEffectBase
{
public:
  static constexpr int32_t kChunkMagic = 0x70666674; // 'pfft'
  static constexpr int32_t kChunkVersion = 0x00010000;
  static constexpr VstIntPtr kCockosAnswer = VstIntPtr(0xBEEF0000u);
  static constexpr VstIntPtr kVendorAnswer = 0xBEEF;

  explicit IEffectVST(const ProductIdentity& product, audioMasterCallback host = nullptr,
                      const char* channelIOText = "1-1 2-2");
  ~IEffectVST() override;

  AEffect* GetAEffect() { return &effect_; }
  audioMasterCallback GetHostCallback() const { return host_; }
  // For plug-in classes constructed without arguments: the entry point hands over the
  // host callback right after construction, before the host sees the record.
  void SetHostCallback(audioMasterCallback host) { host_ = host; }
  const ERect& GetEditRect() const { return editRect_; }
  const VstSpeakerArrangement& GetInputArrangement() const { return inputArrangement_; }
  const VstSpeakerArrangement& GetOutputArrangement() const { return outputArrangement_; }
  bool IsHostSetUp() const { return hostSetUp_; }

  // The version number that hosts see: 0x00010800 (1.8.0) reads as 10800.
  static int32_t HostVersionNumber(int32_t version);
  static int32_t ArrangementTypeForChannels(int channels);

  // The host-facing operations of the plug-in base.
  void BeginParamEdit(int index) override;
  void SendParamToHost(int index, double normalized) override;
  void EndParamEdit(int index) override;
  void NotifyHostProgramChanged() override;
  bool IsOffline() override;
  int32_t GetSamplePosition() override;
  double GetTempo() override;
  void GetTimeSignature(int* numerator, int* denominator) override;
  void GetTransportInfo(TransportInfo* info) override;
  int32_t GetHostCode() override;
  int32_t GetApiCode() override { return 0; }
  void ResizeEditor(int width, int height) override;
  void InitForHost() override;
  void AttachGraphics(IGraphics* graphics) override;
  void SetLatency(int samples) override;
  bool SendMidiToHost(const MidiMessage& message) override;
  bool SendSysExToHost(const SysExMessage& message) override;
  void SetBlockSize(int frames) override;

  // Program and bank chunks: an 8-byte header, then one state (program) or every preset
  // slot as name, initialised flag and state, then the instance's tail (bank: the
  // current preset's index, the editor's size).
  static void WriteChunkHeader(StateChunk& chunk);
  // The header's version, advancing position past it; 0 without a header (position
  // unchanged), or 0 with position -1 when the chunk ends inside the header.
  static int32_t ReadChunkHeader(const StateChunk& chunk, int* position);
  bool SerializePresets(StateChunk& chunk);
  // Takes a whole bank or none of it, and the state of the current slot: the one the bank
  // names, or for a bank saved before it carried the index, the instance's current one.
  // Called without the plug mutex, it takes the mutex only to put the prepared slots in
  // place.
  int UnserializePresets(const StateChunk& chunk, int position);
  // The byte size of the largest chunk of a kind, header included: a program holds one
  // state, a bank every slot with the longest name a slot keeps and the longest tail read.
  int64_t LargestChunkSize(bool bank) const;

  // The dispatcher's work for one call, the plug mutex held by the caller (but for the
  // chunk opcodes, which take it only to read or apply a state).
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  // The record's function fields.
  static VstIntPtr VSTCALLBACK VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt);
  static void VSTCALLBACK VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs,
                                                    VstInt32 frames);
  static float VSTCALLBACK VSTGetParameter(AEffect* effect, VstInt32 index);
  static void VSTCALLBACK VSTSetParameter(AEffect* effect, VstInt32 index, float value);

private:
  // The dispatcher's work by role: each answers the opcodes of its role and nothing for
  // any other opcode.
  using DispatchRole = std::optional<VstIntPtr> (IEffectVST::*)(VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                                void* ptr, float opt);
  std::optional<VstIntPtr> DispatchSetup(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::optional<VstIntPtr> DispatchPrograms(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::optional<VstIntPtr> DispatchChunks(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::optional<VstIntPtr> DispatchEditor(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::optional<VstIntPtr> DispatchEvents(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::optional<VstIntPtr> DispatchHostInfo(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  void EditRectFromGraphics();
  VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  const VstTimeInfo* GetTimeInfo(VstInt32 flags);
  VstIntPtr GetChunk(int index, void** data);
  VstIntPtr SetChunk(int index, VstIntPtr size, const void* data);
  VstIntPtr String2Parameter(int index, const char* text);
  VstIntPtr PinProperties(bool input, int pin, VstPinProperties* properties);
  VstIntPtr CanDo(const char* text);
  VstIntPtr VendorSpecific(int index, VstIntPtr value, void* ptr, float opt);
  void ProcessEvents(const VstEvents* events);
  void ConnectByArrangement(const VstSpeakerArrangement* arrangement, bool input);
  // Host float blocks: replaced, or added to what the host's outputs hold.
  void ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate);
  bool HostBuffersUsable(float** inputs, float** outputs) const;
  bool HostBuffersUsable(double** inputs, double** outputs) const;
  // A replacing block that must not run (another thread is resetting the plug-in) is
  // silence.
  template <class Sample>
  void SilenceHostOutputs(Sample** outputs, VstInt32 frames) const
  {
    if (!outputs || frames <= 0)
      return;
    for (int c = 0; c < NOutChannels(); ++c)
      if (outputs[c])
        for (VstInt32 i = 0; i < frames; ++i)
          outputs[c][i] = Sample(0);
  }

  // Members in construction order: the effect record is filled in from the fields above it.
  ERect editRect_{};
  // When the host's idle call last ticked the editor's timer (steady clock, ms); -1: not yet.
  int64_t lastEditorTickMs_ = -1;
  audioMasterCallback host_;
  VstSpeakerArrangement inputArrangement_{};
  VstSpeakerArrangement outputArrangement_{};
  bool hostSetUp_ = false;
  LentChunks lent_;
  AEffect effect_{};
  // The accumulating process callback's float copy of one piece of output.
  HeapBuffer accumulateScratch_{4096};
};
