// The VST 2 binding over a plain effect: the record a host sees, the host-facing
// operations, the dispatcher and the audio and parameter callbacks.
#include "tests/TestProduct.h"
#include "Vst2Host.h"

#include "DenormalTestSupport.h"

#include "plugin/HostIdentification.h"
#include "vst2/IEffectVST.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace qxtest;

namespace
{
// A pass-through effect that records what the binding asks of the plug-in.
class ProbeEffect : public IEffectVST
{
public:
  // Sets up three parameters the later tests read: Gain (0..1, unit "dB"), Mode (0..2 in steps of
  // 1, with texts for plain values 0 and 1) and Mix at index 5; every other parameter keeps
  // whatever the base class gives it.
  ProbeEffect() : IEffectVST(kTestProduct, &HostCallback)
  {
    GetParam(0)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.01, "dB", "Input");
    GetParam(1)->InitDouble("Mode", 0.0, 0.0, 2.0, 1.0, "", "Input");
    // TextsAndAnswersOfTheDispatcher, VendorSpecificDisplayAndStepQueries and
    // TextTypedIntoAParameter match against these texts, so renaming them breaks those cases.
    GetParam(1)->SetDisplayText(0, "Soft");
    GetParam(1)->SetDisplayText(1, "Hard");
    GetParam(5)->InitDouble("Mix", 0.0, 0.0, 1.0, 0.01, "%", "Output");
  }
  // Counts deletions across instances, so NothingThrownReachesTheHostAndCloseDeletes can see that
  // effClose deleted the object behind an AEffect.
  ~ProbeEffect() override { ++destroyed; }

  // In slow mode it records no "reset" event. Instead it marks itself as inside the reset and
  // holds the calling thread for 40 ms before setting resetDone. That gives the audio-callback
  // test a window in which to call in from another thread.
  void Reset() override
  {
    if (slowReset)
    {
      insideReset = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      resetDone = true;
      return;
    }
    events.push_back("reset");
  }
  // Notes whether the reset had finished and whether denormal flushing was active when the binding
  // handed it a block. It then passes audio straight through, so output equals input in the
  // processing tests.
  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    blockSawResetDone = resetDone.load();
    flushedInBlock = DenormalScope::Active();
    IEffectVST::ProcessBlock(inputs, outputs, frames);
  }
  // With Reset's "reset" entry, this gives SampleRateBlockSizeAndActivation its expected "off",
  // "reset", "on" sequence.
  void OnActivate(bool active) override { events.push_back(active ? "on" : "off"); }
  // Sends this path into ApplyParamOnAudio too, so changed records an index whichever way the
  // binding delivers a value.
  void OnParameterChange(int index) override { ApplyParamOnAudio(index, 0.0); }
  // A host's value reaches the units through the audio side.
  void ApplyParamOnAudio(int index, double) override
  {
    // Lets NothingThrownReachesTheHostAndCloseDeletes check that an exception from the plug-in
    // does not escape a host-facing call.
    if (throwOnChange)
      throw std::runtime_error("unit refused the value");
    changed.push_back(index);
    // Read after the UI thread is joined: true only if the value was applied once the slow reset
    // had completed.
    changeSawResetDone = resetDone.load();
  }
  void OnHostKnown() override { ++hostKnown; }

  // Activation and reset events in the order they arrived.
  std::vector<std::string> events;
  std::vector<int> changed;
  int hostKnown = 0;
  bool throwOnChange = false;
  bool slowReset = false;
  bool flushedInBlock = false;
  // Atomic because the slow reset runs on a separate thread while the test thread reads these
  // flags.
  std::atomic<bool> insideReset{false};
  std::atomic<bool> resetDone{false};
  std::atomic<bool> blockSawResetDone{false};
  std::atomic<bool> changeSawResetDone{false};
  // Static and inline, so the count survives the deletion of the instance it belongs to.
  static inline int destroyed = 0;
};

// Each test gets a fresh ProbeEffect. TearDown closes it through the dispatcher, and effClose
// deletes the object, so tests never delete plug themselves.
class Vst2Binding : public ::testing::Test
{
protected:
  // Runs after the member initialisers, so any host calls made while plug was being built are
  // dropped along with those of earlier tests.
  void SetUp() override { Host() = RecordingHost{}; }
  void TearDown() override { Dispatch(e, effClose); }

  // Declared before e on purpose, since e's initialiser reads plug and members are initialised in
  // declaration order.
  ProbeEffect* plug = new ProbeEffect();
  AEffect* e = plug->GetAEffect();
};
} // namespace

TEST_F(Vst2Binding, RecordAsHostsSeeIt)
{
  EXPECT_EQ(e->magic, 0x56737450);
  EXPECT_EQ(e->object, plug);
  // Replacing, chunks, double replacing and mono ("1-1"); no editor in this build.
  EXPECT_EQ(e->flags, 0x1038);
  EXPECT_EQ(e->version, 20304);
  // Four characters packed with the first in the high byte.
  EXPECT_EQ(e->uniqueID, ('t' << 24) | ('E' << 16) | ('s' << 8) | 't');
  // 101 programs and 63 parameters; later tests use 101 and 63 as the first index out of range.
  EXPECT_EQ(e->numPrograms, 101);
  EXPECT_EQ(e->numParams, 63);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(plug->GetApiCode(), 0);
  // The block size before any host has set one.
  EXPECT_EQ(plug->GetBlockSize(), 1024);
  EXPECT_EQ(plug->GetInputArrangement().type, kSpeakerArrStereo);
  EXPECT_EQ(plug->GetOutputArrangement().numChannels, 2);
  // Latency set by the plug-in shows up at once in the record the host reads.
  plug->SetLatency(32);
  EXPECT_EQ(e->initialDelay, 32);
  // Only 0 and 1 channels get named types here; 6 channels get the user-defined type.
  EXPECT_EQ(IEffectVST::ArrangementTypeForChannels(0), kSpeakerArrEmpty);
  EXPECT_EQ(IEffectVST::ArrangementTypeForChannels(1), kSpeakerArrMono);
  EXPECT_EQ(IEffectVST::ArrangementTypeForChannels(6), kSpeakerArrUserDefined);
}

TEST_F(Vst2Binding, SamplePositionAndTempoFromTheHostsTime)
{
  EXPECT_EQ(plug->GetSamplePosition(), 0); // no time from the host
  EXPECT_EQ(plug->GetTempo(), 0.0);
  Host().giveTime = true;
  const struct
  {
    double position;
    int32_t expected;
  } positions[] = {{41.5, 42}, {41.4, 41}, {-3.0, 0}, {NAN, 0}, {3.0e9, INT32_MAX}};
  for (const auto& p : positions)
  {
    Host().time.samplePos = p.position;
    EXPECT_EQ(plug->GetSamplePosition(), p.expected) << p.position;
  }
  Host().time.tempo = 133.0;
  // A tempo counts only with kVstTempoValid set, and a negative one is refused as 0.
  EXPECT_EQ(plug->GetTempo(), 0.0) << "tempo without its valid flag";
  Host().time.flags = kVstTempoValid;
  EXPECT_EQ(plug->GetTempo(), 133.0);
  Host().time.tempo = -1.0;
  EXPECT_EQ(plug->GetTempo(), 0.0);

  // Both start at 9, to show that without the valid flag they are written as 0 rather than left
  // alone.
  int num = 9, den = 9;
  plug->GetTimeSignature(&num, &den);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 0);
  Host().time.flags = kVstTimeSigValid;
  Host().time.timeSigNumerator = 7;
  Host().time.timeSigDenominator = 8;
  plug->GetTimeSignature(&num, &den);
  EXPECT_EQ(num, 7);
  EXPECT_EQ(den, 8);
}

// samplePosition is taken along with the valid tempo, but ppqPosition and the time signature lack
// their flags and keep the values set beforehand (-7 and 3).
TEST_F(Vst2Binding, TransportTakesOnlyTheFieldsTheHostMarksValid)
{
  Host().giveTime = true;
  Host().time = VstTimeInfo{};
  Host().time.samplePos = 1000.0;
  Host().time.tempo = 120.0;
  Host().time.ppqPos = 4.0;
  Host().time.flags = kVstTempoValid | kVstTransportPlaying;
  TransportInfo info;
  info.ppqPosition = -7.0;
  info.timeSigNumerator = 3;
  plug->GetTransportInfo(&info);
  EXPECT_EQ(info.tempo, 120.0);
  EXPECT_EQ(info.samplePosition, 1000.0);
  EXPECT_TRUE(info.transportRunning);
  EXPECT_FALSE(info.cycleActive);
  EXPECT_EQ(info.ppqPosition, -7.0);
  EXPECT_EQ(info.timeSigNumerator, 3);

  // Only the playing flag: none of the five fields is valid, the record stays as it was.
  TransportInfo untouched;
  untouched.tempo = 55.0;
  Host().time.flags = kVstTransportPlaying;
  plug->GetTransportInfo(&untouched);
  EXPECT_EQ(untouched.tempo, 55.0);
  EXPECT_FALSE(untouched.transportRunning);

  Host().time.flags = kVstCyclePosValid | kVstTransportCycleActive;
  Host().time.cycleStartPos = 2.0;
  Host().time.cycleEndPos = -1.0; // one negative end: neither is taken
  TransportInfo cycle;
  plug->GetTransportInfo(&cycle);
  // Neither cycle end is taken, yet the active flag still is.
  EXPECT_EQ(cycle.cycleStart, 0.0);
  EXPECT_TRUE(cycle.cycleActive);
}

// Two effOpen calls must identify the host only once: one product-string query and one
// OnHostKnown.
TEST_F(Vst2Binding, HostIdentifiedOnceWhenOpened)
{
  Host().product = "REAPER";
  Dispatch(e, effOpen);
  Dispatch(e, effOpen);
  EXPECT_TRUE(plug->IsHostSetUp());
  EXPECT_EQ(plug->hostKnown, 1);
  EXPECT_EQ(Host().Count(audioMasterGetProductString), 1);
  EXPECT_EQ(plug->GetHostCode(), LookUpHostCode("REAPER"));
  EXPECT_NE(plug->GetHostCode(), kHostUnknown);
  // Expected packed as 2 in bits 16 and up, 3 in bits 8 to 15 and 5 in the low byte.
  EXPECT_EQ(plug->GetHostVersion(), (2 << 16) | (3 << 8) | 5);
  // Every parameter reaches the plug-in at each open.
  EXPECT_EQ(plug->changed.size(), size_t(2 * IEffectBase::kNumParams));
}

// An empty name maps to unknown and is cached, so the second call asks nothing. With no name the
// vendor version is never asked for and stays 0.
TEST_F(Vst2Binding, AHostWithoutANameIsUnknownAndAskedOnce)
{
  Host().product = "";
  EXPECT_EQ(plug->GetHostCode(), kHostUnknown);
  EXPECT_EQ(plug->GetHostCode(), kHostUnknown);
  EXPECT_EQ(Host().Count(audioMasterGetProductString), 1);
  EXPECT_EQ(Host().Count(audioMasterGetVendorVersion), 0);
  EXPECT_EQ(plug->GetHostVersion(), 0);
}

TEST_F(Vst2Binding, EditsProgramChangesAndMidiReachTheHost)
{
  // These must reach the host in exactly this order, four calls in all, with the value carried in
  // the float argument.
  plug->BeginParamEdit(4);
  plug->SendParamToHost(4, 0.75);
  plug->EndParamEdit(4);
  plug->NotifyHostProgramChanged();
  ASSERT_EQ(Host().calls.size(), 4u);
  EXPECT_EQ(Host().calls[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(Host().calls[0].index, 4);
  EXPECT_EQ(Host().calls[1].opcode, audioMasterAutomate);
  EXPECT_EQ(Host().calls[1].opt, 0.75f);
  EXPECT_EQ(Host().calls[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(Host().calls[3].opcode, audioMasterUpdateDisplay);

  // The host's process level decides offline: 4 means offline, 2 does not.
  Host().processLevel = 4;
  EXPECT_TRUE(plug->IsOffline());
  Host().processLevel = 2;
  EXPECT_FALSE(plug->IsOffline());

  // MIDI sent to the plug-in comes back unchanged; SysEx and empty entries do nothing.
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.deltaFrames = 17;
  note.midiData[0] = char(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  char dump[2] = {char(0xF0), char(0xF7)};
  sysex.dumpBytes = 2;
  sysex.sysexDump = dump;
  struct
  {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[3];
  } list{3, 0, {reinterpret_cast<VstEvent*>(&sysex), nullptr, reinterpret_cast<VstEvent*>(&note)}};
  EXPECT_EQ(Dispatch(e, effProcessEvents, 0, 0, &list), 1);
  ASSERT_EQ(Host().midiBack.size(), 1u);
  EXPECT_EQ(Host().midiBack[0].deltaFrames, 17);
  EXPECT_EQ(uint8_t(Host().midiBack[0].midiData[0]), 0x90);
  EXPECT_EQ(Host().midiBack[0].midiData[1], 60);
  EXPECT_EQ(Host().midiBack[0].midiData[2], 100);
  // The echoed event carries the 32-byte size of a VstMidiEvent.
  EXPECT_EQ(Host().midiBack[0].byteSize, 32);

  // When the host answers 0 to the events it is sent, SendMidiToHost reports failure.
  Host().processEventsAnswer = 0;
  EXPECT_FALSE(plug->SendMidiToHost(MidiMessage{0, 0x80, 60, 0}));
}

TEST_F(Vst2Binding, TextsAndAnswersOfTheDispatcher)
{
  // Filled with 'x' and terminated, so an untouched buffer reads as 299 x's.
  char text[300];
  const struct
  {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr answer;
    const char* expected; // null: the buffer stays untouched
  } cases[] = {
      {effGetParamName, 0, 0, "Gain"},
      {effGetParamName, 63, 0, nullptr},
      {effGetParamName, -1, 0, nullptr},
      {effGetParamLabel, 0, 0, "dB"},
      {effGetParamLabel, 1, 0, ""}, // "Soft" is shown: no unit
      {effGetParamDisplay, 1, 0, "Soft"},
      {effGetParamDisplay, 70, 0, nullptr},
      {effGetEffectName, 0, 1, "Test Effect"},
      {effGetVendorString, 0, 1, "Test Maker"},
      {effGetProductString, 0, 1, ""},
      {effGetProgramNameIndexed, 0, 1, "empty"},
      {effGetProgramNameIndexed, 101, 0, ""},
      {effGetProgramNameIndexed, -1, 0, ""},
  };
  for (const auto& c : cases)
  {
    std::memset(text, 'x', sizeof text);
    text[sizeof text - 1] = 0;
    EXPECT_EQ(Dispatch(e, c.opcode, c.index, 0, text), c.answer) << c.opcode << "/" << c.index;
    EXPECT_STREQ(text, c.expected ? c.expected : std::string(sizeof text - 1, 'x').c_str())
        << c.opcode << "/" << c.index;
  }
  // Only an initialised preset lends its stored name to the indexed query.
  plug->GetPreset(3)->initialised = true;
  std::strcpy(plug->GetPreset(3)->presetName, "Crunch");
  EXPECT_EQ(Dispatch(e, effGetProgramNameIndexed, 3, 0, text), 1);
  EXPECT_STREQ(text, "Crunch");
  // Null buffers: nothing is written and nothing is claimed.
  for (VstInt32 opcode : {effGetParamName, effGetEffectName, effGetVendorString, effGetProgramName, effCanDo})
    EXPECT_EQ(Dispatch(e, opcode, 0, 0, nullptr), 0) << opcode;

  EXPECT_EQ(Dispatch(e, effGetVstVersion), 2400);
  EXPECT_EQ(Dispatch(e, effGetVendorVersion), 20304);
  EXPECT_EQ(Dispatch(e, effIdentify), 0x4E764566);
  EXPECT_EQ(Dispatch(e, effGetPlugCategory), 1);
  EXPECT_EQ(Dispatch(e, effCanBeAutomated, 62), 1);
  EXPECT_EQ(Dispatch(e, effGetTailSize), 0);
  // 70 is not handled by the dispatcher, so it answers 0.
  EXPECT_EQ(Dispatch(e, 70), 0);
  // This build has no editor, so every editor opcode answers 0.
  EXPECT_EQ(Dispatch(e, effEditGetRect, 0, 0, text), 0); // no editor
  EXPECT_EQ(Dispatch(e, effEditOpen), 0);
  EXPECT_EQ(Dispatch(e, effEditClose), 0);
  MidiKeyName key{};
  key.keyName[0] = 'x';
  // The key name is cleared to an empty string even though the answer is 0.
  EXPECT_EQ(Dispatch(e, effGetMidiKeyName, 0, 0, &key), 0);
  EXPECT_EQ(key.keyName[0], 0);

  // Matching is exact, so a trailing space turns a supported text into 0.
  const struct
  {
    const char* text;
    VstIntPtr answer;
  } canDo[] = {{"receiveVstTimeInfo", 1},          {"receiveVstEvents", 0}, {"sendVstMidiEvent", 0},
               {"hasCockosExtensions", IEffectVST::kCockosAnswer}, {"hasCockosViewAsConfig", IEffectVST::kCockosAnswer},
               {"bypass", 0},                       {"receiveVstTimeInfo ", 0}};
  for (const auto& c : canDo)
    EXPECT_EQ(Dispatch(e, effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
}

TEST_F(Vst2Binding, VendorSpecificDisplayAndStepQueries)
{
  char text[64] = "untouched";
  // A value argument of 99, beyond the 63 parameters, still answers 0xBEEF but leaves the text
  // untouched. A null buffer answers 0.
  EXPECT_EQ(Dispatch(e, effVendorSpecific, 7, 99, text, 0.5f), 0xBEEF);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(Dispatch(e, effVendorSpecific, 7, 1, nullptr, 0.5f), 0);
  // Mode 0..2: 0.5 is plain 1, shown as its text.
  EXPECT_EQ(Dispatch(e, effVendorSpecific, 7, 1, text, 0.5f), 0xBEEF);
  EXPECT_STREQ(text, "Hard");
  // Indices 8 and 9 answer 0 for parameter 1.
  EXPECT_EQ(Dispatch(e, effVendorSpecific, 8, 1), 0);
  EXPECT_EQ(Dispatch(e, effVendorSpecific, 9, 1), 0);
}

TEST_F(Vst2Binding, TextTypedIntoAParameter)
{
  // Numbers are clamped into range ("7" gives 1.0, "-3" gives 0.0), and "nan" is refused. For Mode
  // the text is matched against its display texts. "Medium" is refused and leaves the 1.0 set by
  // the "Hard" case before it, so the order of these cases matters. changed holds the index only
  // when the text was accepted.
  const struct
  {
    int index;
    const char* text;
    VstIntPtr answer;
    double value;
  } cases[] = {
      {0, "0.25", 1, 0.25}, {0, "7", 1, 1.0},     {0, "-3", 1, 0.0}, {0, "nan", 0, 0.0},
      {1, "Hard", 1, 1.0},  {1, "Medium", 0, 1.0}, {1, "Soft", 1, 0.0},
  };
  for (const auto& c : cases)
  {
    plug->changed.clear();
    EXPECT_EQ(Dispatch(e, effString2Parameter, c.index, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(plug->GetParam(c.index)->Value(), c.value) << c.text;
    EXPECT_EQ(plug->changed, c.answer ? std::vector<int>{c.index} : std::vector<int>{}) << c.text;
  }
  // A null text answers 1, while index 63, one past the last parameter, answers 0.
  EXPECT_EQ(Dispatch(e, effString2Parameter, 0, 0, nullptr), 1);
  EXPECT_EQ(Dispatch(e, effString2Parameter, 63, 0, const_cast<char*>("0.5")), 0);
}

TEST_F(Vst2Binding, PinPropertiesAndSpeakerArrangements)
{
  // In-range pins are labelled "Input n" or "Output n", and the first pin of each pair gets one
  // more flag bit than the second. Out-of-range pins answer 0 and leave the record alone, and
  // shortLabel and arrangementType are never written.
  const struct
  {
    VstInt32 opcode;
    int pin;
    VstIntPtr answer;
    VstInt32 flags;
    const char* label;
  } pins[] = {{effGetInputProperties, 0, 1, 3, "Input 1"},   {effGetInputProperties, 1, 1, 1, "Input 2"},
              {effGetInputProperties, 2, 0, -1, "host's"},   {effGetOutputProperties, 0, 1, 3, "Output 1"},
              {effGetOutputProperties, 1, 1, 1, "Output 2"}, {effGetOutputProperties, -1, 0, -1, "host's"}};
  for (const auto& p : pins)
  {
    VstPinProperties props{};
    std::strcpy(props.label, "host's");
    std::strcpy(props.shortLabel, "short");
    props.flags = -1;
    props.arrangementType = 77;
    EXPECT_EQ(Dispatch(e, p.opcode, p.pin, 0, &props), p.answer);
    EXPECT_EQ(props.flags, p.flags);
    EXPECT_STREQ(props.label, p.label);
    EXPECT_STREQ(props.shortLabel, "short");
    EXPECT_EQ(props.arrangementType, 77);
  }
  EXPECT_EQ(Dispatch(e, effGetInputProperties, 0, 0, nullptr), 0);

  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // The binding hands out pointers to the plug-in's own arrangement records, through both the
  // value and ptr arguments. With null arguments it still answers 1.
  EXPECT_EQ(Dispatch(e, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  EXPECT_EQ(in, &plug->GetInputArrangement());
  EXPECT_EQ(out, &plug->GetOutputArrangement());
  EXPECT_EQ(Dispatch(e, effGetSpeakerArrangement), 1);

  // One input channel: the host's single buffer feeds channel 0, channel 1 reads silence.
  VstSpeakerArrangement mono{};
  mono.numChannels = 1;
  // A 1000-channel output request is accepted, and both output channels stay connected.
  VstSpeakerArrangement huge{};
  huge.numChannels = 1000;
  EXPECT_EQ(Dispatch(e, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&mono), &huge), 1);
  EXPECT_TRUE(plug->GetInChannel(0)->connected);
  EXPECT_FALSE(plug->GetInChannel(1)->connected);
  EXPECT_TRUE(plug->GetOutChannel(1)->connected);
  EXPECT_EQ(plug->GetInputArrangement().numChannels, 2); // the plug-in's own record stays
  Buffers<float> hostIn(1, 64, 0.5f);
  Buffers<float> hostOut(2, 64, 9.0f);
  // Output 0 copies the single 0.5 input. Output 1, prefilled with 9.0, comes out as the silence
  // of the unconnected input 1.
  e->processReplacing(e, hostIn.get(), hostOut.get(), 64);
  EXPECT_EQ(hostOut.data[0][63], 0.5f);
  EXPECT_EQ(hostOut.data[1][0], 0.0f);
}

TEST_F(Vst2Binding, SampleRateBlockSizeAndActivation)
{
  Dispatch(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(plug->GetSampleRate(), 96000.0);
  // Zero, negative, NaN and infinite rates are all ignored, so 96000 stays.
  for (float bad : {0.0f, -44100.0f, NAN, INFINITY})
    Dispatch(e, effSetSampleRate, 0, 0, nullptr, bad);
  EXPECT_EQ(plug->GetSampleRate(), 96000.0);
  Dispatch(e, effSetBlockSize, 0, 512);
  EXPECT_EQ(plug->GetBlockSize(), 512);
  // A size that is not positive is ignored whole: no reset either.
  plug->events.clear();
  for (VstIntPtr bad : {VstIntPtr(0), VstIntPtr(-5)})
    Dispatch(e, effSetBlockSize, 0, bad);
  EXPECT_EQ(plug->GetBlockSize(), 512);
  EXPECT_TRUE(plug->events.empty());
  // A valid new size resets the plug-in once. Switching mains off then on gives off, reset, on.
  Dispatch(e, effSetBlockSize, 0, 128);
  EXPECT_EQ(plug->events, std::vector<std::string>{"reset"});
  plug->events.clear();
  Dispatch(e, effMainsChanged, 0, 0);
  Dispatch(e, effMainsChanged, 0, 1);
  EXPECT_EQ(plug->events, (std::vector<std::string>{"off", "reset", "on"}));
}

TEST_F(Vst2Binding, ProgramsByIndexAndName)
{
  // Stores presets 2 and 7 holding Gain 0.2 and 0.7 respectively.
  for (int i : {2, 7})
  {
    plug->GetPreset(i)->initialised = true;
    plug->GetParam(0)->Set(i / 10.0);
    plug->SerializeState(plug->GetPreset(i)->chunk);
  }
  Dispatch(e, effSetProgram, 0, 7);
  EXPECT_EQ(Dispatch(e, effGetProgram), 7);
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.7);
  // -1, 101 (one past the last program) and INT32_MAX are ignored, so program 7 stays current.
  for (VstIntPtr bad : {VstIntPtr(-1), VstIntPtr(101), VstIntPtr(INT32_MAX)})
    Dispatch(e, effSetProgram, 0, bad);
  EXPECT_EQ(Dispatch(e, effGetProgram), 7);
  Dispatch(e, effSetProgram, 0, 2);
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.2);

  // Program 2 is current here, so the rename below stores 0.9 into slot 2. Switching to 7 and back
  // then reloads 0.9 rather than 0.2.
  plug->GetParam(0)->Set(0.9);
  Dispatch(e, effSetProgramName, 0, 0, const_cast<char*>("Mine"));
  char name[256];
  Dispatch(e, effGetProgramName, 0, 0, name);
  EXPECT_STREQ(name, "Mine");
  // Renaming stores the current values into the slot.
  Dispatch(e, effSetProgram, 0, 7);
  Dispatch(e, effSetProgram, 0, 2);
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.9);
}

// Hosts give program-name buffers of the format's 24 bytes. Whatever the name's length, the
// two name opcodes write at most 23 characters and a terminator and nothing around them;
// the preset itself keeps its whole name.
TEST_F(Vst2Binding, ProgramNamesFitTheHostsBuffer)
{
  const std::string longest(255, 'n');
  // Lengths 23 and 24 sit on either side of the 23-character limit.
  const std::string names[] = {"", "Soft Limiter", std::string(23, 'a'), std::string(24, 'b'),
                               "More presets available in PRO version", longest};
  for (int i = 0; i < 6; ++i)
  {
    PresetRecord* preset = plug->GetPreset(i);
    preset->initialised = true;
    plug->SerializeState(preset->chunk);
    std::strcpy(preset->presetName, names[i].substr(0, 200).c_str());
  }
  // A host's rename is kept whole.
  Dispatch(e, effSetProgram, 0, 5);
  Dispatch(e, effSetProgramName, 0, 0, const_cast<char*>(longest.c_str()));
  EXPECT_EQ(plug->GetPreset(5)->presetName, longest);
  constexpr int kGuard = 16;
  constexpr char kUntouched = '#';
  for (int i = 0; i < 6; ++i)
  {
    SCOPED_TRACE(names[i].size());
    const std::string expected = names[i].substr(0, 23);
    for (VstInt32 opcode : {effGetProgramNameIndexed, effGetProgramName})
    {
      Dispatch(e, effSetProgram, 0, i);
      // The 24-byte window has 16 guard bytes on each side, so any write outside it changes a '#'.
      char host[kGuard + 24 + kGuard];
      std::memset(host, kUntouched, sizeof host);
      const VstIntPtr answer = Dispatch(e, opcode, i, 0, host + kGuard);
      EXPECT_EQ(std::string(host + kGuard), expected) << opcode;
      // The indexed query answers 1 only for a non-empty name, while effGetProgramName always
      // answers 0.
      EXPECT_EQ(answer, opcode == effGetProgramNameIndexed && !names[i].empty() ? 1 : 0) << opcode;
      for (int g = 0; g < kGuard; ++g)
      {
        ASSERT_EQ(host[g], kUntouched) << opcode << " before the buffer, byte " << g;
        ASSERT_EQ(host[kGuard + 24 + g], kUntouched) << opcode << " after the buffer, byte " << g;
      }
    }
  }
}

// Reads outside 0..62 give 0. A valid set stores the value and tells the plug-in once. NaN and
// out-of-range indices change nothing and leave changed as it was.
TEST_F(Vst2Binding, ParameterCallbacks)
{
  EXPECT_EQ(e->getParameter(e, 63), 0.0f);
  EXPECT_EQ(e->getParameter(e, -1), 0.0f);
  e->setParameter(e, 5, 0.5f);
  EXPECT_EQ(plug->GetParam(5)->Value(), 0.5);
  EXPECT_EQ(e->getParameter(e, 5), 0.5f);
  EXPECT_EQ(plug->changed, std::vector<int>{5});
  e->setParameter(e, 5, NAN);
  e->setParameter(e, 63, 0.1f);
  e->setParameter(e, -1, 0.1f);
  EXPECT_EQ(plug->GetParam(5)->Value(), 0.5);
  EXPECT_EQ(plug->changed, std::vector<int>{5});
  EXPECT_EQ(Host().Count(audioMasterAutomate), 0); // the host is not told back
}

TEST_F(Vst2Binding, ReplacingAccumulatingAndDoubleBlocksOfAnyLength)
{
  // At block size 64 the binding works through 200 frames as 64, 64, 64 and 8.
  Dispatch(e, effSetBlockSize, 0, 64);
  // 200 frames: longer than the block size, so the binding works in pieces.
  const int frames = 200;
  Buffers<float> in(2, frames, 0.0f);
  for (int i = 0; i < frames; ++i)
  {
    in.data[0][size_t(i)] = 0.001f * float(i);
    in.data[1][size_t(i)] = -0.5f;
  }
  Buffers<float> accumulated(2, frames, 0.25f);
  e->process(e, in.get(), accumulated.get(), frames);
  Buffers<float> replaced(2, frames, 0.25f);
  e->processReplacing(e, in.get(), replaced.get(), frames);
  for (int i = 0; i < frames; ++i)
  {
    ASSERT_EQ(accumulated.data[0][size_t(i)], 0.25f + 0.001f * float(i)) << i;
    // process adds to what the output held, so 0.25 plus -0.5 gives -0.25.
    ASSERT_EQ(accumulated.data[1][size_t(i)], -0.25f) << i;
    ASSERT_EQ(replaced.data[0][size_t(i)], 0.001f * float(i)) << i;
    ASSERT_EQ(replaced.data[1][size_t(i)], -0.5f) << i;
  }
  Buffers<double> din(2, frames, 0.125);
  Buffers<double> dout(2, frames, 3.0);
  e->processDoubleReplacing(e, din.get(), dout.get(), frames);
  EXPECT_EQ(dout.data[0][199], 0.125);
  EXPECT_EQ(dout.data[1][0], 0.125);

  // Missing host buffers: nothing is read or written.
  float* missing[2] = {in.pointers[0], nullptr};
  e->processReplacing(e, missing, replaced.get(), frames);
  e->process(e, in.get(), missing, frames);
  e->processReplacing(e, nullptr, nullptr, frames);
  e->processDoubleReplacing(e, nullptr, dout.get(), frames);
  e->processReplacing(e, in.get(), replaced.get(), -1);
  // Channel 1 still holds -0.5 and dout still holds 0.125, so none of the calls with missing
  // buffers or a negative length wrote anything.
  EXPECT_EQ(replaced.data[1][0], -0.5f);
  EXPECT_EQ(dout.data[0][0], 0.125);
}

TEST_F(Vst2Binding, AudioCallbacksFlushDenormalsOnlyDuringTheCall)
{
  Buffers<float> in(2, 8, 0.5f), out(2, 8, 0.0f);
  Buffers<double> din(2, 8, 0.5), dout(2, 8, 0.0);
  // Wraps one audio callback: clears the flag, runs the call, and returns whether flushing was
  // active inside ProcessBlock. ExpectFlushedOnlyDuringTheCall from DenormalTestSupport is given
  // one such probe per callback.
  auto probe = [this](auto run) {
    return [this, run] {
      plug->flushedInBlock = false;
      run();
      return plug->flushedInBlock;
    };
  };
  ExpectFlushedOnlyDuringTheCall("process", probe([&] { e->process(e, in.get(), out.get(), 8); }));
  ExpectFlushedOnlyDuringTheCall("processReplacing", probe([&] { e->processReplacing(e, in.get(), out.get(), 8); }));
  ExpectFlushedOnlyDuringTheCall("processDoubleReplacing",
                                 probe([&] { e->processDoubleReplacing(e, din.get(), dout.get(), 8); }));
}

TEST_F(Vst2Binding, TheAudioCallbacksNeverWaitForADispatcherCallInProgress)
{
  // A host's user-interface thread sets the sample rate while its audio thread processes
  // and automates: neither callback waits, and neither runs inside the reset. The block
  // that finds the reset in progress is silence; the value is applied after the reset.
  plug->slowReset = true;
  // Runs the sample-rate change, and so the slow reset, on a thread of its own.
  std::thread ui([&] { Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f); });
  // Spins until the reset has begun, so the block below is sure to meet it in progress.
  while (!plug->insideReset)
    std::this_thread::yield();
  // The output is prefilled with 0.5, so silence written by the binding can be told from an
  // untouched buffer.
  Buffers<float> in(2, 32, 0.1f), out(2, 32, 0.5f);
  e->processReplacing(e, in.get(), out.get(), 32);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(out.get()[c][i], 0.0f) << c << " " << i;
  EXPECT_FALSE(plug->resetDone.load()); // it returned while the reset went on
  // Set while the reset is still running. changeSawResetDone checked after the join shows the
  // value was applied after the reset.
  e->setParameter(e, 0, 0.2f);
  ui.join();
  EXPECT_TRUE(plug->changeSawResetDone);
  e->processReplacing(e, in.get(), out.get(), 32);
  EXPECT_TRUE(plug->blockSawResetDone);
}

TEST_F(Vst2Binding, NothingThrownReachesTheHostAndCloseDeletes)
{
  plug->throwOnChange = true;
  // effOpen passes every parameter to the plug-in, so the throwing path runs here too.
  EXPECT_NO_THROW(Dispatch(e, effOpen));
  EXPECT_NO_THROW(e->setParameter(e, 0, 0.3f));
  EXPECT_NO_THROW(Dispatch(e, effString2Parameter, 0, 0, const_cast<char*>("0.3")));
  const int before = ProbeEffect::destroyed;
  // A second instance, used only to show that effClose answers 0 and deletes its object exactly
  // once.
  AEffect* other = (new ProbeEffect())->GetAEffect();
  EXPECT_EQ(Dispatch(other, effClose), 0);
  EXPECT_EQ(ProbeEffect::destroyed, before + 1);
  AEffect orphan{};
  // A zeroed AEffect has a null object, and the static dispatcher answers 0 for it without writing
  // anything.
  EXPECT_EQ(IEffectVST::VSTDispatcher(&orphan, effGetVstVersion, 0, 0, nullptr, 0.0f), 0); // no object behind it
  EXPECT_EQ(orphan.object, nullptr);
}
