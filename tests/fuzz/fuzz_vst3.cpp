// The real plug-in over its VST 3 binding, fed where a host hands it bytes: the state
// stream (the state, then the bypass flag and the current preset's index) through the component's setState and the
// controller's setEditorState, and a parameter's text through getParamValueByString,
// whose value then reaches the plug-in as a host's parameter change. The input's first
// byte picks the path, the rest is what it reads. A refused input must change nothing; an
// accepted one must leave a plug-in that sounds. A state holding a value that is not
// finite is refused.
#include "FuzzHarness.h"
#include "FuzzPaths.h"

#include "plugin/Quarnix.h"
#include "vst3/HostDoubles.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace qxtest;
using namespace qxfuzz;

struct Rig
{
  Rig()
  {
    Require(plug->initialize(&host) == kResultOk);
    plug->activateBus(kAudio, kInput, 0, true);
    plug->activateBus(kAudio, kOutput, 0, true);
    ProcessSetup setup{kRealtime, kSample64, qxfuzz::kBlockFrames, 44100.0};
    Require(plug->setupProcessing(setup) == kResultOk);
    Require(plug->setActive(true) == kResultOk);
    ByteStream stream;
    Require(plug->getState(&stream) == kResultOk);
    state = stream.bytes;
  }

  void Process(double** io, int frames, IParameterChanges* changes = nullptr)
  {
    HostBus<double> in(2, frames, 0.0);
    HostBus<double> out(2, frames, 0.0);
    for (int c = 0; c < 2; ++c)
      std::memcpy(in.channels[size_t(c)].data(), io[c], sizeof(double) * size_t(frames));
    ProcessData data = BlockData(&in, &out, frames, changes);
    Require(plug->process(data) == kResultOk);
    for (int c = 0; c < 2; ++c)
      std::memcpy(io[c], out.channels[size_t(c)].data(), sizeof(double) * size_t(frames));
  }
  // Back to the state the run began with, so that every input meets the same plug-in.
  void Restore()
  {
    ByteStream stream(state);
    plug->setState(&stream);
  }

  NamedHost host{u"Quarnix Fuzz Host"};
  Quarnix* plug = new Quarnix(); // released by nobody: the run ends with the process
  std::vector<uint8> state;
};

Rig& TheRig()
{
  static Rig* rig = new Rig;
  return *rig;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  Rig& rig = TheRig();
  Quarnix& plug = *rig.plug;
  const Vst3Path path = static_cast<Vst3Path>(data[0] % kVst3PathCount);
  ++data;
  --size;

  const std::vector<uint8_t> before = qxfuzz::Snapshot(plug);
  bool accepted = false;
  ParamChanges changes;
  switch (path)
  {
  case kState:
  case kEditorState: {
    ByteStream stream(std::vector<uint8>(data, data + size));
    const bool bypassed = plug.IsBypassed();
    const int preset = plug.GetCurrentPresetIdx();
    accepted = (path == kState ? plug.setState(&stream) : plug.setEditorState(&stream)) == kResultOk;
    // A whole state without the bypass flag after it is taken and leaves the bypass as
    // it was, and one without the preset index's whole record after the flag the preset;
    // a flag cut short refuses the state like any other short one.
    const size_t stateSize = size_t(plug.StateSize());
    const size_t presetEnd = stateSize + 4 + 12;
    if (accepted && size == stateSize)
      Require(plug.IsBypassed() == bypassed);
    if (accepted && size < presetEnd)
      Require(plug.GetCurrentPresetIdx() == preset);
    Require(!(accepted && HoldsNonFiniteValue(data, stateSize, plug.NParams())));
    break;
  }
  case kParamValueText: {
    // Every parameter, the program and bypass parameters, and an id nobody has.
    const int count = plug.NParams() + 3;
    const int pick = size > 0 ? data[0] % count : 0;
    const ParamID id = pick < plug.NParams()          ? ParamID(pick)
                       : pick == plug.NParams()       ? IEffectVST3::kBypassId
                       : pick == plug.NParams() + 1   ? IEffectVST3::kPresetId
                                                      : ParamID(plug.NParams());
    std::vector<TChar> text;
    for (size_t i = 1; i + 1 < size; i += 2)
      text.push_back(static_cast<TChar>(data[i] | data[i + 1] << 8));
    text.push_back(0);
    ParamValue value = -1.0;
    accepted = plug.getParamValueByString(id, text.data(), value) == kResultOk;
    if (accepted)
    {
      Require(value >= 0.0 && value <= 1.0);
      // As a host would: the value comes back as an automation point of the next block.
      changes.Add(id, {{0, value}});
    }
    break;
  }
  default:
    return 0;
  }
  bool first = true;
  qxfuzz::RequireOutcome(plug, before, accepted, [&](double** io, int frames) {
    rig.Process(io, frames, first ? &changes : nullptr);
    first = false;
  });
  if (accepted)
    rig.Restore();
  return 0;
}
