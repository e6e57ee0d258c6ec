/*
 * Implements the test plug-in. The constructor builds the parameters and the presets. ProcessBlock
 * records what each block saw and scales the inputs by Gain(). The state is a tag, then 0xA5
 * padding, then the parameters, filling exactly kStateBytes. UnserializeState only reads after
 * CheckState accepts the chunk.
 */
#include "TestEffect.h"
#include "tests/TestProduct.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

int TestEffect::liveInstances = 0;
// Lets a test make CreateEffectInstance return null, as if the factory failed.
bool gCreateFails = false;

IEffectVST3* CreateEffectInstance()
{
  if (gCreateFails)
    return nullptr;
  return new TestEffect();
}

TestEffect::TestEffect() : IEffectVST3(kTestProduct)
{
  ++liveInstances;
  for (int i = 0; i < NParams(); ++i)
  {
    char name[32];
    std::snprintf(name, sizeof name, "Param %d", i);
    // Indices 0–9 go to "Input", 10–29 to "Filter" and 30–44 to "Distortion"; later ones get no
    // group and default to 0 instead of 0.5.
    const char* group = i < 10 ? "Input" : i < 30 ? "Filter" : i < 45 ? "Distortion" : "";
    GetParam(i)->InitDouble(name, i < 45 ? 0.5 : 0.0, 0.0, 1.0, 0.001, "%", group);
  }
  GetParam(kSwitchParam)->SetDisplayText(0, "Off");
  GetParam(kSwitchParam)->Set(0.0);
  GetParam(kNegatedParam)->SetNegateDisplay(true);
  GetParam(kFixedParam)->SetCanAutomate(false);

  // Preset k sets the gain parameter to k / 100.
  for (int k = 0; k < NPresets(); ++k)
  {
    // Each preset snapshots the whole state after only the gain changes. For example, k = 50
    // stores a gain value of 0.5, which makes Gain() 1.0.
    GetParam(kGainParam)->Set(k / 100.0);
    StateChunk chunk;
    SerializeState(chunk);
    char name[32];
    std::snprintf(name, sizeof name, "Program %d", k);
    MakePresetFromChunk(name, chunk);
  }
  // The loop leaves the last preset's gain behind, so the default is restored here.
  GetParam(kGainParam)->Set(0.5);
}

void TestEffect::ProcessBlock(double** inputs, double** outputs, int frames)
{
#if defined(__SSE__) || defined(__x86_64__)
  // Keeps the floating-point control word seen inside the block so tests can check it.
  mxcsrInBlock = _mm_getcsr();
#endif
  blockFrames.push_back(frames);
  if (throwInBlock)
    throw std::runtime_error("block failed");
  if (editInBlock >= 0)
    SetParamFromPlugIn(editInBlock, editInBlockValue);
  if (sendAllInBlock)
    SendAllParamsToHost();
  const double g = Gain();
  for (int c = 0; c < NOutChannels(); ++c)
    for (int s = 0; s < frames; ++s)
      outputs[c][s] = c < NInChannels() ? inputs[c][s] * g : 0.0;
}

void TestEffect::Reset()
{
  IEffectVST3::Reset();
  ++resetCalls;
}

void TestEffect::ApplyParamOnAudio(int index, double)
{
  changedParams.push_back(index);
}

void TestEffect::OnActivate(bool active)
{
  IEffectVST3::OnActivate(active);
  activations.push_back(active);
}

bool TestEffect::SerializeState(StateChunk& chunk)
{
  if (throwInSerialize)
    throw std::runtime_error("serialise failed");
  const int32_t before = chunk.Size();
  chunk.PutInt(kStateTag);
  // Padding is kStateBytes minus the 4-byte tag minus 8 bytes per parameter, so the parameters end
  // exactly at kStateBytes.
  const std::vector<uint8_t> padding(kStateBytes - 4 - 8 * kNumParams, 0xA5);
  chunk.PutBytes(padding.data(), static_cast<int32_t>(padding.size()));
  return SerializeParams(chunk) && chunk.Size() == before + kStateBytes;
}

int TestEffect::CheckState(const StateChunk& chunk, int position) const
{
  int32_t tag = 0;
  const int next = chunk.GetInt(&tag, position);
  if (next < 0 || tag != kStateTag || chunk.Size() - position < kStateBytes)
    return -1;
  // The parameters occupy the last 8 × kNumParams bytes of the state.
  return CheckNumbers(chunk, position + kStateBytes - 8 * kNumParams, kNumParams);
}

int TestEffect::UnserializeState(const StateChunk& chunk, int position)
{
  // A chunk that is not ours, or a damaged one, changes nothing.
  if (CheckState(chunk, position) < 0)
    return -1;
  return UnserializeParams(chunk, position + kStateBytes - 8 * kNumParams);
}
