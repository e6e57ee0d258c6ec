// The VST 2 interface as hosts see it: the effect record, the callback signatures, the
// dispatcher and host-callback opcodes, and the records passed through them. Layouts are
// the published ones; the 32-bit module's record sizes are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On Windows the host and the module must agree on the calling convention of every function
// pointer they exchange; elsewhere the platform default is the only one.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Both callbacks share one generic signature: the opcode picks the operation, and index, value,
// ptr and opt carry its arguments. VstIntPtr is wide enough for value and the result to carry a
// pointer in either build.
struct AEffect;

using audioMasterCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                    VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(VSTCALLBACK*)(AEffect* effect, double** inputs, double** outputs,
                                                    VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);

constexpr VstInt32 kEffectMagic = 0x56737450; // 'VstP'

struct AEffect
{
  VstInt32 magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  // The module's entry point raises this to at least 1 before the host sees the record.
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;
  // With 4-byte pointers every field up to future is 4 bytes, so future starts at 88 and the
  // record is 88 + 56 = 144. With 8-byte pointers, magic is padded to 8 and flags to 64. That puts
  // resvd1 at 64, object at 96, processReplacing at 120 and future at 136, for 192 in all.
  // Reordering or resizing any field breaks the static_asserts below.
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

// Bit values, combined with OR into AEffect::flags.
enum VstAEffectFlags : VstInt32
{
  effFlagsHasEditor = 1,
  effFlagsCanMono = 8,
  effFlagsCanReplacing = 0x10,
  // With this bit the host saves and restores state through effGetChunk and effSetChunk.
  effFlagsProgramChunks = 0x20,
  effFlagsIsSynth = 0x100,
  effFlagsNoSoundInStop = 0x200,
  effFlagsCanDoubleReplacing = 0x1000,
};

// The values are the interface's, so each name must keep its number. Gaps between values are
// opcodes that have no name here.
enum AEffectOpcodes : VstInt32
{
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetVstVersion = 58,
  effGetMidiKeyName = 66,
  effGetSpeakerArrangement = 69,
};

// Opcodes of the host callback, which the module calls; the numbers are fixed like the
// dispatcher's.
enum AudioMasterOpcodes : VstInt32
{
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterSizeWindow = 15, // index: width, value: height
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// The answer to audioMasterGetCurrentProcessLevel that means the host is rendering offline.
constexpr VstIntPtr kVstProcessLevelOffline = 4;
// Answers to effGetPlugCategory.
constexpr VstInt32 kPlugCategEffect = 1;
constexpr VstInt32 kPlugCategSynth = 2;
// The answer to effGetVstVersion.
constexpr VstInt32 kVstVersion = 2400;

// effVendorSpecific indices (hosts' extensions): the display text of a parameter for a
// normalised value given in opt, and whether a parameter moves in integer steps.
enum VstVendorSpecificIndex : VstInt32
{
  kVendorParamDisplayForValue = 7,
  kVendorParamIsStepped = 8,
};

// Eight doubles and six 32-bit fields give 88 bytes with no padding in either layout.
struct VstTimeInfo
{
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  VstInt32 flags;
};

// Bit values in VstTimeInfo::flags. A field whose Valid bit is clear holds nothing to rely on.
enum VstTimeInfoFlags : VstInt32
{
  kVstTransportChanged = 1,
  kVstTransportPlaying = 2,
  kVstTransportCycleActive = 4,
  kVstTransportRecording = 8,
  kVstNanosValid = 0x100,
  kVstPpqPosValid = 0x200,
  kVstTempoValid = 0x400,
  kVstBarsValid = 0x800,
  kVstCyclePosValid = 0x1000,
  kVstTimeSigValid = 0x2000,
  kVstSmpteValid = 0x4000,
  kVstClockValid = 0x8000,
};

// The common head of every event: readers look at type before casting to the record of that type.
struct VstEvent
{
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

struct VstEvents
{
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[2]; // numEvents entries in truth
};

enum VstEventTypes : VstInt32
{
  kVstMidiType = 1,
  kVstSysExType = 6,
};

// The byteSize a MIDI or SysEx event carries: its record's size in the 32-bit layout.
constexpr VstInt32 kVstEventByteSize = 32;

struct VstMidiEvent
{
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  // The bytes of one short MIDI message. char may be signed, so compare status and data bytes
  // through unsigned char.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

struct VstMidiSysexEvent
{
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  // sysexDump points at dumpBytes bytes. On 64-bit the two pointer-sized fields pad the record to
  // 48 bytes against 32 on 32-bit.
  VstInt32 dumpBytes;
  VstIntPtr resvd1;
  char* sysexDump;
  VstIntPtr resvd2;
};

// Program names: hosts size their buffers by this, terminator included.
constexpr int kVstMaxProgNameLen = 24;
// Sizes of the fixed text fields below, terminator included.
constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;
constexpr int kVstMaxNameLen = 64;

// Answer records for effGetInputProperties and effGetOutputProperties.
struct VstPinProperties
{
  char label[kVstMaxLabelLen];
  VstInt32 flags;
  // A VstSpeakerArrangementType value.
  VstInt32 arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

enum VstPinPropertiesFlags : VstInt32
{
  kVstPinIsActive = 1,
  kVstPinIsStereo = 2,
  kVstPinUseSpeaker = 4,
};

// Sixteen bytes of floats, a 64-byte name, a 4-byte type and 28 reserved bytes make 112, the
// figure the asserts use per speaker.
struct VstSpeakerProperties
{
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  VstInt32 type;
  char future[28];
};

struct VstSpeakerArrangement
{
  VstInt32 type;
  VstInt32 numChannels;
  // A fixed array, so this record can describe at most eight channels.
  VstSpeakerProperties speakers[8];
};

enum VstSpeakerArrangementType : VstInt32
{
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
};

// Edges in pixels; the width is right minus left and the height is bottom minus top.
struct ERect
{
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// thisProgramIndex and thisKeyNumber say which key is asked about; keyName carries the answer.
struct MidiKeyName
{
  VstInt32 thisProgramIndex;
  VstInt32 thisKeyNumber;
  char keyName[kVstMaxNameLen];
  VstInt32 reserved;
  VstInt32 flags;
};

#if defined(_WIN32) && !defined(_WIN64)
// What a 32-bit host expects of the records it shares with the module.
static_assert(sizeof(AEffect) == 144);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 32);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112);
#elif UINTPTR_MAX == UINT64_MAX
// What a 64-bit host expects: pointer-sized fields of eight bytes, aligned to eight.
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, resvd1) == 64 && offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, processReplacing) == 120 && offsetof(AEffect, future) == 136);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112);
#endif
