// The real plug-in over its VST 2 binding, fed where hosts and users hand it bytes: bank
// and program chunks (effSetChunk, with the bank's rollback over all 101 slots), FXP
// program files, program text files with their configuration section, a parameter's text
// (effString2Parameter), a program name (effSetProgramName) and event lists
// (effProcessEvents). The input's first byte picks the path, the rest is what it reads.
// A refused input must change nothing; an accepted one must leave a plug-in that sounds. A
// program (chunk or FXP file) holding a value that is not finite is refused.
#include "FuzzHarness.h"
#include "FuzzPaths.h"

#include "vst2/Fxp.h"
#include "vst2/QuarnixVst2Support.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace qxfuzz;

struct Rig
{
  Rig()
  {
    qxtest::Dispatch(instance.e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    qxtest::Dispatch(instance.e, effSetBlockSize, 0, qxfuzz::kBlockFrames);
    qxtest::Dispatch(instance.e, effOpen);
    qxtest::Dispatch(instance.e, effMainsChanged, 0, 1);
    const std::string stem = (std::filesystem::temp_directory_path() / ("quarnix-fuzz-" + std::to_string(getpid()))).string();
    fxpPath = stem + ".fxp";
    programPath = stem + ".tqm";
    // A program load records its path whether or not it reads the file; loading from the
    // same path once first makes that record a constant of this run.
    instance.plug->SaveProgram(programPath.c_str());
    instance.plug->LoadProgram(programPath.c_str());
    bank = Chunk(0);
    program = Chunk(1);
    const char* name = instance.plug->GetPreset(instance.plug->GetCurrentPresetIdx())->presetName;
    programName.assign(name, name + std::strlen(name) + 1);
  }
  ~Rig()
  {
    std::remove(fxpPath.c_str());
    std::remove(programPath.c_str());
  }

  std::vector<uint8_t> Chunk(int index)
  {
    void* data = nullptr;
    const VstIntPtr size = qxtest::Dispatch(instance.e, effGetChunk, index, 0, &data);
    Require(size > 0);
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }
  bool SetChunk(int index, std::vector<uint8_t>& bytes)
  {
    return qxtest::Dispatch(instance.e, effSetChunk, index, VstIntPtr(bytes.size()), bytes.data()) != 0;
  }
  // Whether the state in a program chunk that starts at `offset` of the bytes (behind
  // the chunk header, if there is one) holds a value that is not finite.
  bool StateHoldsNonFiniteValue(const std::vector<uint8_t>& bytes, size_t offset)
  {
    StateChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    int position = static_cast<int>(offset);
    IEffectVST::ReadChunkHeader(chunk, &position);
    const size_t stateSize = program.size() - 8;
    return position >= 0 && bytes.size() >= size_t(position) + stateSize &&
           HoldsNonFiniteValue(bytes.data() + position, stateSize, instance.plug->NParams());
  }
  void Process(double** io, int frames)
  {
    instance.e->processDoubleReplacing(instance.e, io, io, frames);
  }
  // Back to the state the run began with, so that every input meets the same plug-in: the
  // whole bank after a bank, else the current program and its slot's name (the paths
  // other than a bank change no other slot).
  void Restore(bool wholeBank)
  {
    if (wholeBank)
      SetChunk(0, bank);
    SetChunk(1, program);
    qxtest::Dispatch(instance.e, effSetProgramName, 0, 0, programName.data());
  }

  qxtest::QuarnixInstance instance;
  std::string fxpPath;
  std::string programPath;
  std::vector<uint8_t> bank;
  std::vector<uint8_t> program;
  std::vector<char> programName;
};

Rig& TheRig()
{
  static Rig rig; // its files go when the run ends
  return rig;
}

// An event list laid out from the bytes: MIDI events with any status, data and offset, and
// SysEx events whose dump lies inside the input.
void SendEvents(AEffect* e, const uint8_t* data, size_t size)
{
  const int count = size > 0 ? data[0] % 8 : 0;
  std::vector<VstMidiEvent> midi(8);
  std::vector<VstMidiSysexEvent> sysex(8);
  std::vector<uint8_t> events(sizeof(VstEvents) + 8 * sizeof(VstEvent*));
  VstEvents* header = reinterpret_cast<VstEvents*>(events.data());
  header->numEvents = count;
  VstEvent** slots = header->events;
  size_t at = 1;
  for (int i = 0; i < count && at + 5 <= size; ++i, at += 5)
  {
    const int8_t offset = static_cast<int8_t>(data[at + 1]);
    if (data[at] & 1)
    {
      VstMidiSysexEvent& s = sysex[size_t(i)];
      s.type = kVstSysExType;
      s.byteSize = sizeof s;
      s.deltaFrames = offset;
      const size_t rest = size - (at + 5);
      s.dumpBytes = static_cast<VstInt32>(data[at + 2] % (rest + 1));
      s.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(data + at + 5));
      slots[i] = reinterpret_cast<VstEvent*>(&s);
    }
    else
    {
      VstMidiEvent& m = midi[size_t(i)];
      m.type = kVstMidiType;
      m.byteSize = sizeof m;
      m.deltaFrames = offset;
      std::memcpy(m.midiData, data + at + 2, 3);
      slots[i] = data[at] & 2 ? reinterpret_cast<VstEvent*>(&m) : nullptr;
    }
  }
  qxtest::Dispatch(e, effProcessEvents, 0, 0, header);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  Rig& rig = TheRig();
  Quarnix& plug = *rig.instance.plug;
  AEffect* e = rig.instance.e;
  qxtest::Host().calls.clear();
  qxtest::Host().midiBack.clear();
  const Vst2Path path = static_cast<Vst2Path>(data[0] % kVst2PathCount);
  std::vector<uint8_t> input(data + 1, data + size);

  const std::vector<uint8_t> before = qxfuzz::Snapshot(plug);
  bool accepted = true;
  switch (path)
  {
  case kBankChunk:
    accepted = rig.SetChunk(0, input);
    break;
  case kProgramChunk:
    accepted = rig.SetChunk(1, input);
    Require(!(accepted && rig.StateHoldsNonFiniteValue(input, 0)));
    break;
  case kFxpFile: {
    Require(Fxp::WriteWholeFile(rig.fxpPath.c_str(), input));
    accepted = plug.LoadFxp(rig.fxpPath.c_str());
    Fxp::Header header;
    if (accepted && Fxp::ReadHeader(input.data(), input.size(), plug.GetUniqueId(), plug.NParams(), &header))
    {
      // A chunk file's state, or a parameter file's values: the bytes behind a chunk
      // file's header are no parameter values.
      float value = 0.0f;
      if (header.kind == Fxp::Kind::Chunk)
        Require(!rig.StateHoldsNonFiniteValue(input, Fxp::kChunkOffset));
      else
        for (int i = 0; i < plug.NParams() && Fxp::ReadParamValue(input.data(), input.size(), i, &value); ++i)
          Require(std::isfinite(value));
    }
    break;
  }
  case kProgramFile:
    Require(Fxp::WriteWholeFile(rig.programPath.c_str(), input));
    accepted = plug.LoadProgram(rig.programPath.c_str());
    break;
  case kParameterText: {
    // Indexes one past either end too.
    const int index = input.empty() ? 0 : input[0] % (plug.NParams() + 2) - 1;
    const std::string text = input.empty() ? std::string() : std::string(input.begin() + 1, input.end());
    accepted = qxtest::Dispatch(e, effString2Parameter, index, 0, const_cast<char*>(text.c_str())) == 1;
    break;
  }
  case kProgramName: {
    const std::string name(input.begin(), input.end());
    qxtest::Dispatch(e, effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    // Whatever the host sent, the name it reads back fits a host's program-name buffer.
    char back[256];
    std::memset(back, 'x', sizeof back);
    qxtest::Dispatch(e, effGetProgramName, 0, 0, back);
    Require(std::memchr(back, 0, kVstMaxProgNameLen) != nullptr);
    break;
  }
  case kEvents:
    SendEvents(e, input.data(), input.size());
    break;
  default:
    return 0;
  }
  qxfuzz::RequireOutcome(plug, before, accepted, [&](double** io, int frames) { rig.Process(io, frames); });
  if (accepted)
    rig.Restore(path == kBankChunk);
  return 0;
}
