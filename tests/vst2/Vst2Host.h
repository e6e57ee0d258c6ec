// A VST 2 host for tests: one host callback that records what the plug-in asks (from any
// thread) and answers from fields the test sets, and a helper to call the dispatcher.
#pragma once

#include "vst2/VstApi.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest
{
struct HostCall
{
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
  AEffect* effect; // the instance that called
};

struct RecordingHost
{
  std::vector<HostCall> calls;
  std::string product = "Quarnix Test Host";
  VstIntPtr vendorVersion = 2 * 10000 + 3 * 100 + 5;
  VstIntPtr processLevel = 0;
  bool giveTime = false;
  VstTimeInfo time{};
  std::vector<VstMidiEvent> midiBack;
  VstIntPtr processEventsAnswer = 1;

  int Count(VstInt32 opcode) const
  {
    int n = 0;
    for (const HostCall& c : calls)
      n += c.opcode == opcode ? 1 : 0;
    return n;
  }
};

inline RecordingHost& Host()
{
  static RecordingHost host;
  return host;
}

inline VstIntPtr VSTCALLBACK HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt)
{
  RecordingHost& h = Host();
  // The audio thread and a host thread may both call back at once.
  static std::mutex recording;
  const std::lock_guard<std::mutex> lock(recording);
  h.calls.push_back({opcode, index, value, opt, effect});
  switch (opcode)
  {
  case audioMasterVersion:
    return 2400;
  case audioMasterGetTime:
    return h.giveTime ? reinterpret_cast<VstIntPtr>(&h.time) : 0;
  case audioMasterGetProductString:
    std::strcpy(static_cast<char*>(ptr), h.product.c_str());
    return 1;
  case audioMasterGetVendorVersion:
    return h.vendorVersion;
  case audioMasterGetCurrentProcessLevel:
    return h.processLevel;
  case audioMasterProcessEvents: {
    const VstEvents* events = static_cast<const VstEvents*>(ptr);
    for (int i = 0; i < events->numEvents; ++i)
      if (events->events[i]->type == kVstMidiType)
        h.midiBack.push_back(*reinterpret_cast<const VstMidiEvent*>(events->events[i]));
    return h.processEventsAnswer;
  }
  default:
    return 0;
  }
}

inline VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f)
{
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Host-side channel buffers of one sample type.
template <class Sample>
struct Buffers
{
  Buffers(int channels, int frames, Sample fill) : data(size_t(channels), std::vector<Sample>(size_t(frames), fill))
  {
    for (auto& c : data)
      pointers.push_back(c.data());
  }
  Sample** get() { return pointers.data(); }
  std::vector<std::vector<Sample>> data;
  std::vector<Sample*> pointers;
};
} // namespace qxtest
