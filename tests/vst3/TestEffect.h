// A small plug-in on the VST 3 binding, standing in for the real effect in tests: 63
// parameters in three groups (the last 18 without one), 101 presets that differ in the
// gain parameter, a block that multiplies by a gain, and a fixed-size state with a tag.
#pragma once

#include "vst3/IEffectVST3.h"

#include <string>
#include <vector>

class TestEffect : public IEffectVST3
{
public:
  static constexpr int kStateBytes = 9800;
  static constexpr int32_t kStateTag = 0x51783354;
  static constexpr int kGainParam = 0;
  static constexpr int kSwitchParam = 5;    // has the display text "Off" for 0
  static constexpr int kNegatedParam = 6;   // shown negated
  static constexpr int kFixedParam = 7;     // not automatable

  TestEffect();

  // Output = input × 2 × gain parameter, per channel; outputs beyond the inputs are zero.
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  void Reset() override;
  void ApplyParamOnAudio(int index, double value) override;
  void OnActivate(bool active) override;
  void OnHostKnown() override { ++hostKnownCalls; }
  bool SerializeState(StateChunk& chunk) override;
  int UnserializeState(const StateChunk& chunk, int position) override;
  int CheckState(const StateChunk& chunk, int position) const override;
  int StateSize() const override { return kStateBytes; }

  double Gain() const { return 2.0 * GetParam(kGainParam)->Value(); }

  int resetCalls = 0;
  int hostKnownCalls = 0;
  std::vector<int> changedParams;
  std::vector<bool> activations;
  std::vector<int> blockFrames;
  unsigned int mxcsrInBlock = 0;
  bool throwInBlock = false;
  // A parameter the block sets itself (tempo sync does so), or -1.
  int editInBlock = -1;
  double editInBlockValue = 0.0;
  // The block sends every value to the host, as the editor does after a preset.
  bool sendAllInBlock = false;
  bool throwInSerialize = false;

  static int liveInstances;
  ~TestEffect() override { --liveInstances; }
};

// What the binding handed to the host table, and whether the factory may create.
extern bool gCreateFails;
