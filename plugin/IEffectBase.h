// The plug-in base class: parameters, presets, channel records and scratch buffers,
// the identity reported to hosts, the plug mutex and the graphics object. Host
// bindings derive from it and fill the host-facing operations; the plug-in class
// fills the processing, state and notification hooks.
#pragma once

#include "core/AudioGate.h"
#include "core/HandOverQueue.h"
#include "core/Mutex.h"
#include "core/ScratchPool.h"
#include "plugin/AudioHandOver.h"
#include "plugin/ParamRecord.h"
#include "core/Records.h"
#include "plugin/Product.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IGraphics;

struct TransportInfo
{
  double tempo = 0.0;
  double samplePosition = 0.0;
  double ppqPosition = 0.0;
  double lastBarPosition = 0.0;
  double cycleStart = 0.0;
  double cycleEnd = 0.0;
  int32_t timeSigNumerator = 0;
  int32_t timeSigDenominator = 0;
  bool transportRunning = false;
  bool cycleActive = false;
};

struct MidiMessage
{
  int32_t offset = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct SysExMessage
{
  int32_t offset = 0;
  int32_t size = 0;
  const uint8_t* data = nullptr;
};

struct ChannelIO
{
  int32_t inputs;
  int32_t outputs;
};

// A channel's connected flag (here and in OutChannel) changes only through
// ConnectInputChannels and ConnectOutputChannels, which keep the counts of connected
// channels that the host path reads.
struct InChannel
{
  bool connected = false;
  double** slot = nullptr;
  HeapBuffer scratch{4096};
  // During a host block only: the pool's memory that stands in for scratch, or nullptr.
  double* lent = nullptr;
  GrowString label;
};

struct OutChannel
{
  bool connected = false;
  double** slot = nullptr;
  float* floatDestination = nullptr;
  HeapBuffer scratch{4096};
  // During a host block only: the pool's memory that stands in for scratch, or nullptr.
  double* lent = nullptr;
  GrowString label;
};

struct LatencyDelay
{
  HeapBuffer samples{4096};
  int32_t writePosition = 0;
  int32_t inputChannels = 0;
  int32_t outputChannels = 0;
  int32_t length = 0;
};

struct PresetRecord
{
  bool initialised = false;
  char presetName[256] = "empty";
  StateChunk chunk;
};


class IEffectBase
{
public:
  // The plug-in's parameters and preset slots: the constructor makes this many records,
  // and every count of parameters or presets elsewhere (the parameter table, the state
  // chunk, the factory programs) is this one.
  static constexpr int kNumParams = 63;
  static constexpr int kNumPresets = 101;
  static constexpr int kMaxChannels = 8;

  explicit IEffectBase(const ProductIdentity& product, const char* channelIOText = "1-1 2-2");

  // The 45 virtual operations. The bindings, the plug-in and the graphics framework override
  // them in this order, grouped by who calls them: keep new ones at the end of their group.
  virtual ~IEffectBase();
  virtual void Reset();
  virtual void OnParameterChange(int index);
  virtual void ProcessBlock(double** inputs, double** outputs, int frames);
  virtual void OnEditorOpen() {}
  virtual void OnEditorClose() {}
  virtual void OnIdle() {}
  virtual void OnActivate(bool active);
  virtual void OnMidiMessage(const MidiMessage& message) { SendMidiToHost(message); }
  virtual void OnSysEx(const SysExMessage&) {}
  virtual bool GetMidiNoteName(int note, char* text);
  virtual bool SerializeState(StateChunk& chunk) { return SerializeParams(chunk); }
  // A state is taken only whole: one that CheckState refuses changes nothing and reads -1.
  virtual int UnserializeState(const StateChunk& chunk, int position)
  {
    return CheckState(chunk, position) < 0 ? -1 : UnserializeParams(chunk, position);
  }
  virtual bool CompareState(const double* data, int position);
  virtual void OnEditorResized() {}
  // The DPI of the editor window's screen changed (the window moved to another monitor, or
  // the user changed the desktop's scale); the window layer calls it on the window thread.
  virtual void OnScreenScaleChanged() {}
  // A reserved place in the interface: nothing calls it; the operations after it keep their slots.
  virtual bool ReservedQuery() { return false; }
  virtual void OnHostKnown() {}
  virtual void ShowHostParamMenu(int, int, int) {}
  virtual void SetParamFromEditor(int index, double normalized);
  virtual void BeginParamEdit(int index) = 0;
  virtual void SendParamToHost(int index, double normalized) = 0;
  virtual void EndParamEdit(int index) = 0;
  virtual void NotifyHostProgramChanged() = 0;
  virtual bool IsOffline() { return false; }
  virtual int32_t GetSamplePosition() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSignature(int* numerator, int* denominator) = 0;
  virtual void GetTransportInfo(TransportInfo* info) = 0;
  virtual int32_t GetHostCode() { return hostCode_; }
  virtual int32_t GetApiCode() { return apiCode_; }
  // The editor's size changed to width x height device pixels: the binding tells the host.
  virtual void ResizeEditor(int width, int height) = 0;
  virtual void InitForHost() {}
  virtual void AttachGraphics(IGraphics* graphics);
  virtual void SetLatency(int samples);
  virtual bool SendMidiToHost(const MidiMessage& message) = 0;
  virtual bool SendSysExToHost(const SysExMessage&) { return false; }
  virtual void RefreshControls();
  // Reserved like ReservedQuery: nothing calls it.
  virtual void ReservedHook() {}
  virtual void OnPresetChanged() {}
  // The largest block the host will send, as it declares it: the block size becomes that,
  // held to kMaxBlockSize; a size that is not positive is ignored.
  virtual void SetBlockSize(int frames);
  // The editor's window thread calls this at every redraw tick, before it collects the
  // controls to repaint: the displays that other threads marked stale are brought up to
  // date here, under the plug mutex.
  virtual void OnEditorTick();
  // One stale parameter's displays, from the tick: every control bound to it gets its
  // value. A plug-in adds its own read-outs.
  virtual void RefreshParamDisplay(int index);
  // Whether UnserializeState takes the state at position, without taking it: the position
  // after the state, or -1 when it is short, foreign or holds a value that is not a
  // number. Banks check every slot with it first, so that one bad slot refuses them whole.
  virtual int CheckState(const StateChunk& chunk, int position) const
  {
    return CheckNumbers(chunk, position, NParams());
  }
  // The byte size of a whole state as SerializeState writes it. It is fixed for a
  // plug-in, so a host's stream or chunk can be sized and read before the plug mutex is
  // taken.
  virtual int StateSize() const { return NParams() * 8; }
  // Appends to out the state at position as the plug-in holds it once taken (what
  // SerializeState writes after UnserializeState took it), without taking it and without
  // the plug mutex: a bank's slots are prepared so, and only put in place under the
  // mutex. The position after the state, or -1 when CheckState refuses it. A plug-in with
  // a state layout of its own overrides it with SerializeState and UnserializeState.
  virtual int PrepareState(const StateChunk& chunk, int position, StateChunk& out) const;
  // Every parameter's value to the host, after the editor restored or renamed a preset.
  // A binding whose host records edits overrides it to bracket them.
  virtual void SendAllParamsToHost();

  // Edits from the editor reach the host between a begin and an end of their parameter's
  // edit. A press opens one (BeginEditorEdit) that its release closes (EndEditorEdit), and
  // what the press drags is sent within it; a value that SetParamFromEditor sets outside
  // an open edit of its parameter (a menu choice, a wheel step, a double click, a switch
  // that steps another parameter) is an edit of its own, begun and ended around it. The
  // window thread alone calls these.
  void BeginEditorEdit(int index);
  void EndEditorEdit(int index);
  // A value the plug-in sets itself (the editor's controls do): the record takes it under
  // the plug mutex, the plug-in maps it (its own mirrors at once, its units through a
  // hand-over), and the host is sent it as a value with no edit around it once the mutex
  // is released. On the audio side it is SetParamFromAudio. Values that are not finite
  // change nothing.
  void SetParamFromPlugIn(int index, double normalized);
  // A value the audio side sets (tempo sync does): the record takes it, the units follow at
  // once, and the host is sent it when the binding ends its block (SendAudioParamsToHost).
  // Only on the audio side (OnAudioSide()); takes no lock.
  void SetParamFromAudio(int index, double normalized);
  // Every parameter's value goes to the host when the binding ends its block, as a value
  // the audio side set: a program the host chose inside the block changed them all. Only
  // on the audio side; takes no lock.
  void SendAllParamsWithBlock();

  // Any thread (the audio thread too): lock-free and without allocation, the parameter's
  // controls are updated by the editor's next tick. Only the window thread touches
  // controls.
  void MarkParamDisplayStale(int index);
  void MarkAllParamDisplaysStale();

  // Parameters and identity.
  // A value a host sent for one parameter (automation, its own parameter view): the record
  // takes it, the editor's controls follow, and the plug-in maps it into its units: at
  // once on the audio side (a VST 3 block's own changes), else through a hand-over that
  // the next block applies. Any thread; it takes no lock and never waits for a block.
  // Values that are not finite change nothing.
  void SetParamFromHost(int index, double value, bool normalized);
  ParamRecord* GetParam(int index) const;
  int NParams() const { return params_.GetCount(); }
  int NPresets() const { return presets_.GetCount(); }
  PresetRecord* GetPreset(int index) const { return presets_.Get(index); }
  // Any thread: a host asks for it without the plug mutex; it changes under the mutex.
  int GetCurrentPresetIdx() const { return currentPreset_.load(std::memory_order_relaxed); }
  double GetSampleRate() const { return sampleRate_; }
  int GetBlockSize() const { return blockSize_; }
  IGraphics* GetGraphics() const { return graphics_; }
  Mutex& GetMutex() { return mutex_; }
  const char* GetEffectName() const { return effectName_; }
  const char* GetProductName() const { return productName_; }
  const char* GetMakerName() const { return makerName_; }
  int32_t GetUniqueId() const { return uniqueId_; }
  int32_t GetMakerId() const { return makerId_; }
  int32_t GetVersion() const { return version_; }
  int32_t GetHostVersion() const { return hostVersion_; }
  int GetLatency() const { return latency_; }
  int GetTailSize() const { return tailSize_; }
  bool HasStateChunks() const { return stateChunks_; }
  bool IsInstrument() const { return isInstrument_; }
  bool DoesMidi() const { return doesMidi_; }
  bool IsBypassed() const { return isBypassed_.load(std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { isBypassed_.store(bypassed, std::memory_order_relaxed); }
  void SetSampleRateField(double sampleRate) { sampleRate_ = sampleRate; }
  void SetHost(int32_t hostCode, int32_t hostVersion) { hostCode_ = hostCode; hostVersion_ = hostVersion; }
  void SetProductName(const char* name);
  PtrList& GetGroupList() { return groups_; }
  StringList& GetInputBusNames() { return inputBusNames_; }
  StringList& GetOutputBusNames() { return outputBusNames_; }

  // Channels.
  bool LegalIO(int inputs, int outputs) const;
  int NInChannels() const { return inChannels_.GetCount(); }
  int NOutChannels() const { return outChannels_.GetCount(); }
  InChannel* GetInChannel(int index) const { return inChannels_.Get(index); }
  OutChannel* GetOutChannel(int index) const { return outChannels_.Get(index); }
  void ConnectInputChannels(int first, int count, bool connected);
  void ConnectOutputChannels(int first, int count, bool connected);
  void ZeroScratchBuffers();
  void AttachInputBuffers(int first, int count, double** host, int offset = 0);
  void AttachInputBuffersFromFloat(int first, int count, float** host, int frames, int offset = 0);
  void AttachOutputBuffers(int first, int count, double** host, int offset = 0);
  void AttachOutputBuffersToFloat(int first, int count, float** host, int offset = 0);
  // After a block: each connected output with a 32-bit destination gets its scratch converted.
  void CopyScratchToFloatOutputs(int frames);
  void PassThroughBuffers(int frames);
  double** InputSlots() const { return channels_->inSlots; }
  double** OutputSlots() const { return channels_->outSlots; }

  // The plug-in's block size never exceeds this, whatever the host declares: nothing
  // sized by it grows with a number the host made up, and a longer host block runs in
  // pieces of it. Host blocks of every common size, 8192 frames included, still run
  // whole; longer pieces would gain nothing, the audio path runs no faster on them.
  static constexpr int kMaxBlockSize = 8192;

  // Runs one host block of any length: in pieces of at most the prepared block size,
  // so no scratch buffer is ever overrun. host arrays hold one buffer per connected
  // channel, in channel order. Nothing prepared (block size 0) gives silence. A bypassed
  // plug-in passes its input through. Nothing thrown inside reaches the host: the block
  // becomes silence instead.
  void ProcessHostBlock(double** hostIn, double** hostOut, int frames);
  void ProcessHostBlock(float** hostIn, float** hostOut, int frames);

  static void FloatToDouble(double* out, const float* in, int n);
  static void DoubleToFloat(float* out, const double* in, int n);

  // Presets and parameter serialisation.
  bool MakePresetFromChunk(const char* name, const StateChunk& chunk);
  bool RestorePreset(int index);
  void ModifyCurrentPreset(const char* name = nullptr);
  bool SerializeParams(StateChunk& chunk);
  int UnserializeParams(const StateChunk& chunk, int position);
  // The position after count doubles from position when all of them are there and finite,
  // else -1.
  static int CheckNumbers(const StateChunk& chunk, int position, int count);
  // Appends the parameter values read from position as the parameters will hold them
  // (each held inside its range), without taking them: for PrepareState, whose caller
  // has checked that the values are there. Returns the position after them.
  int PrepareParams(const StateChunk& chunk, int position, StateChunk& out) const;
  void SetCurrentPresetIdx(int index) { if (index >= 0 && index < NPresets()) currentPreset_.store(index, std::memory_order_relaxed); }

  // The bindings create the latency delay line when the plug-in has inputs.
  void CreateLatencyDelay();

  // ---- The editor's scale: 100, 150 or 200 % of its layout size. The scale that applies
  // goes by precedence: the instance's own choice (made in the editor's size menu, kept in
  // the instance's state) > the host's content scale > the user's default for new
  // instances (the last size chosen in any instance, kept in the user's settings file) >
  // the screen's scale > 100 %. A source that gives none stands aside (0).

  // The scale that applies now. Any thread.
  int32_t EditorScalePercent() const;
  // The instance's own choice, 0 when it made none. Any thread.
  int32_t ChosenEditorScale() const { return chosenScale_.load(std::memory_order_relaxed); }
  // The host's content scale as a factor (1 = 100 %), taken as the nearest drawn scale
  // (below 1 as 100 %, above 2 as 200 %); 0 takes it back. A factor that is not a number is
  // refused (false) and changes nothing. Window thread.
  bool SetHostContentScale(double factor);
  // The user chose a size in the editor's menu: the instance keeps it, the editor takes
  // it, and it becomes the user's default for new instances (in the settings file, when
  // the plug-in keeps one). Window thread, without the plug mutex.
  void ChooseEditorScale(int32_t percent);
  // The file that keeps the user's default: the default is read from it now, and the
  // sizes chosen from here on are written to it. A missing or garbled file gives no
  // default. Called once, while the plug-in is being made.
  void UseSettingsFile(const std::string& path);
  // The graphics object takes the scale that applies, with the screen's asked again; when
  // that changes while its window is open, the host is asked to resize the editor to its
  // device size (ResizeEditor). The bindings call it before the window opens and when the
  // host asks for the size of a closed editor; the editor's tick calls it after a state
  // brought another choice. Window thread, without the plug mutex.
  void FollowEditorScale();
  // The key of the user's default in the settings file.
  static constexpr const char* kEditorScaleKey = "EditorScale";

  // ---- What a saved state or bank carries after the plug-in's state (see StateTail.h):
  // the current preset's index, so that a host that restores either and never chooses a
  // program afterwards gets the preset back, and the instance's settings that are no part
  // of a preset (the editor's size: a preset change never changes it).

  // Appends the instance's records; false when the chunk could not take them.
  bool PutStateTail(StateChunk& chunk) const;
  // What the records from position hold, read without taking it: a value a tail lacks, or
  // holds damaged, stays unset (-1), and the instance keeps its own.
  struct StateTailValues
  {
    int32_t editorScale = -1;
    int32_t presetIndex = -1;
    // The tail names a preset the plug-in does not have: the state or bank is damaged.
    bool presetDamaged = false;
  };
  StateTailValues ReadStateTail(const StateChunk& chunk, int position) const;
  // Takes the values that are set; any thread. An open editor follows at its next tick.
  void TakeStateTail(const StateTailValues& values);

  // ---- The audio side and the threads that hand over to it.
  //
  // The units belong to the audio side: the audio thread while it runs a block, or
  // another thread that holds the audio gate while no block runs. Other threads hand
  // over what the units must take (HandOver), and the next block applies it first, in
  // the order it was made; while audio is stopped the hand-over is applied at once.

  // Held by the audio thread for one host call (the bindings' process callbacks): it
  // enters the gate without waiting and applies what was handed over since the last
  // block. When another thread holds the gate (a host that processes while it resets the
  // plug-in), the block must not run: the scope is false.
  class AudioBlock
  {
  public:
    // Inline: every host call makes one.
    explicit AudioBlock(IEffectBase& plug) : plug_(plug), entered_(plug.audioGate_.TryEnterAudio())
    {
      if (!entered_)
        return;
      plug_.audioSideThread_.store(CurrentThreadToken(), std::memory_order_relaxed);
      plug_.audioRunning_.store(true, std::memory_order_release);
      plug_.DrainHandOvers();
    }
    ~AudioBlock()
    {
      if (!entered_)
        return;
      plug_.audioSideThread_.store(0, std::memory_order_relaxed);
      plug_.audioGate_.LeaveAudio();
    }
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;
    explicit operator bool() const { return entered_; }

  private:
    IEffectBase& plug_;
    bool entered_;
  };
  // Held by a thread that is not the audio thread while it changes what a block reads
  // directly (sample rate, block size, buses, a reset): it waits for a block in progress
  // to end, applies what was handed over, and keeps blocks out until it ends. Nests.
  class AudioSideScope
  {
  public:
    // kIfFree takes the gate only when no block (and no other thread) is inside.
    enum Wait
    {
      kWait,
      kIfFree,
    };
    explicit AudioSideScope(IEffectBase& plug, Wait wait = kWait);
    ~AudioSideScope();
    AudioSideScope(const AudioSideScope&) = delete;
    AudioSideScope& operator=(const AudioSideScope&) = delete;

  private:
    IEffectBase& plug_;
    Wait wait_;
    bool entered_ = false;
  };
  // Commands handed over inside this scope reach the audio side together, in one block.
  // The plug mutex is held. Nests.
  class HandOverBatch
  {
  public:
    explicit HandOverBatch(IEffectBase& plug);
    ~HandOverBatch();
    HandOverBatch(const HandOverBatch&) = delete;
    HandOverBatch& operator=(const HandOverBatch&) = delete;

  private:
    IEffectBase& plug_;
  };

  // Whether the calling thread is on the audio side of this plug-in now.
  bool OnAudioSide() const;
  // A command for the audio side, with what it carries (object, when it owns something).
  // On the audio side it is applied at once; in a batch it joins the batch. The plug
  // mutex is held (except on the audio side).
  void HandOver(AudioCommand command, std::unique_ptr<HandOverObject> object = nullptr);
  // The same for a command that carries nothing, from any thread without the plug mutex.
  void HandOverFromAnyThread(const AudioCommand& command);
  // The host stopped audio (deactivation): hand-overs are applied at once until the next
  // block runs.
  void AudioStopped() { audioRunning_.store(false, std::memory_order_release); }
  bool AudioRunning() const { return audioRunning_.load(std::memory_order_acquire); }
  // The parameters whose records changed without the plug mutex (the host's automation,
  // the audio side's own values) since the last call, one bit each: the plug-in's own
  // mirrors of them follow under the mutex.
  uint64_t TakeParamsChangedWithoutMutex()
  {
    return paramsChangedWithoutMutex_.exchange(0, std::memory_order_acq_rel);
  }
  // The values the audio side set (SetParamFromAudio) to the host: the binding calls it in
  // its process call, on the audio thread.
  void SendAudioParamsToHost();

protected:
  void DeleteGraphics();
  // Inside ProcessBlock when the host path runs it: the slot of the shared working memory
  // the host block holds (what the float conversions took of it is taken), or nullptr.
  ScratchPool::Lease* BlockScratch() { return blockScratch_ ? &blockScratch_ : nullptr; }
  // A plug-in whose block reads 32-bit host input itself calls this once when it is made:
  // the host path then hands over the host's own input channels (HostFloatInputs) instead
  // of converting each into a double buffer first, a pass over memory of its own.
  void ReadFloatInputsInBlock() { readsFloatInputs_ = true; }
  // Inside ProcessBlock when the host path runs it on 32-bit samples for a plug-in that
  // reads them itself: the host's input channels at the block's first frame, one per input
  // channel (every one connected), which InputSlots() then does not hold; otherwise
  // nullptr, and the block reads InputSlots().
  const float* const* HostFloatInputs() const { return hostFloatIn_; }
  // A plug-in whose block can write 32-bit host output itself calls this once when it is
  // made: the host path then offers it the host's own output channels
  // (TakeHostFloatOutputs), where the block would otherwise write doubles that the base
  // converts in a pass of its own.
  void WriteFloatOutputsInBlock() { writesFloatOutputs_ = true; }
  // Inside ProcessBlock when the host path runs it on 32-bit samples for a plug-in that
  // writes them itself, and every output is connected: the host's output channels at the
  // block's first frame, one per output channel; otherwise nullptr. A block that takes
  // them must write every frame of every one of them (OutputSlots() are then its own
  // scratch, which the base no longer reads).
  float* const* TakeHostFloatOutputs()
  {
    floatOutputsTaken_ = hostFloatOut_ != nullptr;
    return hostFloatOut_;
  }
  // The audio side takes a parameter's plain value into the units.
  virtual void ApplyParamOnAudio(int, double) {}
  // The audio side applies a command of the plug-in's own kind.
  virtual void ApplyPlugInCommand(const AudioCommand&) {}

private:
  template <class Sample>
  void ProcessHostBlockT(Sample** hostIn, Sample** hostOut, int frames);
  // Whether a block on 32-bit samples may hand the plug-in the host's input itself: it
  // reads it in its block, and every input is connected.
  bool ReadsHostFloatInputs() const { return readsFloatInputs_ && connectedInputs_ == NInChannels(); }
  // The same for the host's 32-bit output: the plug-in writes it in its block, and every
  // output is connected.
  bool WritesHostFloatOutputs() const { return writesFloatOutputs_ && connectedOutputs_ == NOutChannels(); }
  // Whoever holds the gate: applies every command ready, in order. Inline: every block
  // starts with it, and mostly finds nothing.
  void DrainHandOvers()
  {
    AudioCommand command;
    while (handOvers_.Take(command))
      ApplyCommand(command);
  }
  void ApplyCommand(const AudioCommand& command);
  // Into the queue (after the objects the audio side took were freed); applied at once
  // while audio is stopped.
  void PushHandOver(AudioCommand command, std::unique_ptr<HandOverObject> object);
  void PushCommand(const AudioCommand& command);
  void ApplyAtOnceWhileStopped();
  void MarkParamChangedWithoutMutex(int index);
  // The host block's hold on the shared working memory: the float conversions of the
  // connected channels take their buffers from it, and their own come back at the end.
  class LentScratch;
  void ZeroHostOutputs(double** hostOut, int frames, int offset);
  void ZeroHostOutputs(float** hostOut, int frames, int offset);
  int NConnectedOutputs() const { return connectedOutputs_; }

  // Members in construction order: the mutex exists before anything that may take it. The
  // destructor deletes the graphics object first, since its controls point into the
  // parameter records after it.
  TypedPtrList<ChannelIO> channelIO_;
  Mutex mutex_;
  char effectName_[128];
  char productName_[128];
  char makerName_[128];
  int32_t uniqueId_;
  int32_t makerId_;
  int32_t version_;
  int32_t apiCode_;
  int32_t hostCode_;
  int32_t hostVersion_;
  bool stateChunks_;
  bool isInstrument_;
  bool doesMidi_;
  std::atomic<bool> isBypassed_;
  std::atomic<int32_t> currentPreset_;
  double sampleRate_;
  int32_t blockSize_;
  int32_t latency_;
  int32_t tailSize_;
  LatencyDelay* delay_;
  PtrList groups_;
  IGraphics* graphics_;
  TypedPtrList<ParamRecord> params_;
  TypedPtrList<PresetRecord> presets_;
  // Every block walks the channels' records and slots: they live together in one
  // allocation that never crosses a page, so that the walk reads one page of memory
  // rather than one a record. The lists point into it.
  struct alignas(2048) ChannelStore
  {
    double* inSlots[kMaxChannels] = {};
    double* outSlots[kMaxChannels] = {};
    InChannel in[kMaxChannels];
    OutChannel out[kMaxChannels];
  };
  static_assert(sizeof(ChannelStore) <= 2048, "the channels fit one aligned piece of a page");
  std::unique_ptr<ChannelStore> channels_;
  TypedPtrList<InChannel> inChannels_;
  TypedPtrList<OutChannel> outChannels_;
  // How many of the channels are connected (kept by ConnectInputChannels and
  // ConnectOutputChannels).
  int connectedInputs_ = 0;
  int connectedOutputs_ = 0;
  StringList inputBusNames_;
  StringList outputBusNames_;

  // The stale parameter displays, one bit per parameter; allStale_ stands for every
  // parameter (also those beyond the bits).
  static constexpr int kStaleWords = 4;
  std::atomic<uint64_t> staleParams_[kStaleWords] = {};
  std::atomic<bool> allStale_{false};
  // The parameter of the editor's open edit, -1 when none is open (window thread only).
  int editorEdit_ = -1;

  // The hand-overs. The queue's one consumer is whoever holds the gate.
  AudioGate audioGate_;
  // The thread inside the gate (CurrentThreadToken), 0 when none.
  std::atomic<uintptr_t> audioSideThread_{0};
  std::atomic<bool> audioRunning_{false};
  // Held by the audio thread for one host block.
  ScratchPool::Lease blockScratch_;
  bool readsFloatInputs_ = false;
  const float* const* hostFloatIn_ = nullptr;
  bool writesFloatOutputs_ = false;
  float* const* hostFloatOut_ = nullptr;
  bool floatOutputsTaken_ = false; // by this block: the base converts nothing
  HandOverQueue<AudioCommand, 1024> handOvers_;
  // What queued commands carry, freed once taken (plug mutex held).
  std::vector<std::unique_ptr<HandOverObject>> inFlight_;
  // The batch being gathered and how deeply batches nest (plug mutex held).
  std::unique_ptr<CommandBatch> batch_;
  int batchDepth_ = 0;
  static_assert(kNumParams <= 64, "one bit per parameter");
  std::atomic<uint64_t> paramsChangedWithoutMutex_{0};
  std::atomic<uint64_t> audioParamsForHost_{0};

  // The editor's scale by its sources, as drawn percentages (the screen's as it answers);
  // 0 where a source gives none.
  std::atomic<int32_t> chosenScale_{0};
  std::atomic<int32_t> hostScale_{0};
  std::atomic<int32_t> userDefaultScale_{0};
  std::atomic<int32_t> screenScale_{0};
  // A state brought another choice: the editor's tick follows it.
  std::atomic<bool> editorScaleStale_{false};
  // The user's settings file, empty when the plug-in keeps none (set while it is made).
  std::string settingsPath_;
};

// The framework's trace hook: it records nothing.
void Trace(const char* function, int line, const char* format, ...);
