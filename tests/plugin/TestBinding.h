// A host binding for tests: it records what the plug-in base asks of the host.
#pragma once

#include "core/DenormalScope.h"
#include "plugin/IEffectBase.h"
#include "tests/TestProduct.h"

#include <utility>
#include <vector>

class TestBinding : public IEffectBase
{
public:
  using IEffectBase::IEffectBase;
  explicit TestBinding(const char* channelIOText = "1-1 2-2") : IEffectBase(kTestProduct, channelIOText) {}

  // The audio entry, as the real bindings have one: the block runs with flush-to-zero and
  // denormals-are-zero, and the caller's mode comes back afterwards.
  void ProcessAudio(double** inputs, double** outputs, int frames)
  {
    DenormalScope denormals;
    ProcessBlock(inputs, outputs, frames);
  }

  void BeginParamEdit(int index) override { begun.push_back(index); }
  void SendParamToHost(int index, double normalized) override { sent.emplace_back(index, normalized); }
  void EndParamEdit(int index) override { ended.push_back(index); }
  void NotifyHostProgramChanged() override { ++programChanges; }
  int32_t GetSamplePosition() override { return samplePosition; }
  double GetTempo() override { return tempo; }
  void GetTimeSignature(int* numerator, int* denominator) override
  {
    *numerator = 4;
    *denominator = 4;
  }
  void GetTransportInfo(TransportInfo* info) override { info->tempo = tempo; }
  void ResizeEditor(int width, int height) override { resized = {width, height}; }
  bool SendMidiToHost(const MidiMessage& message) override
  {
    midi.push_back(message);
    return true;
  }

  std::vector<int> begun;
  std::vector<std::pair<int, double>> sent;
  std::vector<int> ended;
  std::vector<MidiMessage> midi;
  int programChanges = 0;
  int32_t samplePosition = 0;
  double tempo = 120.0;
  std::pair<int, int> resized{0, 0};
};
