// What every fuzz target that drives the plug-in checks, whatever binding it goes through:
// an input the plug-in refuses changes nothing (its serialised state, every preset slot,
// the current program and the bypass flag compared byte for byte), and an input it
// accepts leaves a plug-in that turns a loud signal and then silence into finite audio. A
// state holding a value that is not finite is never accepted.
#pragma once

#include "plugin/IEffectBase.h"
#include "units/DistortionCurve.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qxfuzz
{
// A broken promise ends the run with the input that broke it.
inline void Require(bool ok)
{
  if (!ok)
    __builtin_trap();
}

// Everything a host or a file can change in the plug-in, as bytes.
inline std::vector<uint8_t> Snapshot(IEffectBase& plug)
{
  std::vector<uint8_t> bytes;
  auto append = [&](const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  StateChunk state;
  plug.SerializeState(state);
  bytes.reserve(size_t(state.Size()) * size_t(plug.NPresets() + 1) + 4096);
  append(state.GetData(), size_t(state.Size()));
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    const PresetRecord* p = plug.GetPreset(i);
    append(p->presetName, strnlen(p->presetName, sizeof p->presetName) + 1);
    append(&p->initialised, sizeof p->initialised);
    if (p->initialised)
      append(p->chunk.GetData(), size_t(p->chunk.Size()));
  }
  const int32_t program = plug.GetCurrentPresetIdx();
  const bool bypassed = plug.IsBypassed();
  append(&program, sizeof program);
  append(&bypassed, sizeof bypassed);
  return bytes;
}

// Whether the curve points and parameter values that end the state at `state` (its
// `size` bytes) hold a number that is not finite. The plug-in must refuse such a state as
// a whole: taking the rest of it would apply half a state.
inline bool HoldsNonFiniteValue(const uint8_t* state, size_t size, int nParams)
{
  const size_t numbers = size_t(Halvaren::kCurvePoints) + size_t(nParams);
  if (size < 8 * numbers)
    return false;
  for (size_t at = size - 8 * numbers; at < size; at += 8)
  {
    double v = 0.0;
    std::memcpy(&v, state + at, 8);
    if (!std::isfinite(v))
      return true;
  }
  return false;
}

constexpr int kBlockFrames = 64;

// Blocks of a loud stereo signal, then of silence, through process(double** io, frames),
// which runs the plug-in on the two channels in place: every sample out must be finite.
template <class Process>
void RequireFiniteAudio(Process&& process)
{
  double left[kBlockFrames];
  double right[kBlockFrames];
  double* io[] = {left, right};
  for (int block = 0; block < 4; ++block)
  {
    for (int i = 0; i < kBlockFrames; ++i)
    {
      left[i] = block < 2 ? 0.9 * std::sin(0.05 * (block * kBlockFrames + i)) : 0.0;
      right[i] = -0.5 * left[i];
    }
    process(io, kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i)
      Require(std::isfinite(left[i]) && std::isfinite(right[i]));
  }
}

// The promise of every host call and file load: refused, it changed nothing (`before` is
// the snapshot taken just before it); accepted, the plug-in still sounds.
template <class Process>
void RequireOutcome(IEffectBase& plug, const std::vector<uint8_t>& before, bool accepted, Process&& process)
{
  if (!accepted)
    Require(Snapshot(plug) == before);
  else
    RequireFiniteAudio(process);
}
} // namespace qxfuzz
