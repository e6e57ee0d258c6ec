// Helpers for the library filters that the filter unit, the equaliser, the dump/expand and
// the idle units own: creation with a complete first block, parameter access by kind, the
// cutoff ceiling, and running a filter over a stereo block.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "dsp/Filter.h"
#include "units/AudioUnit.h"

namespace Halvaren
{
using FilterPtr = std::unique_ptr<Dsp::Filter>;

// Every unit's filters glide over this many samples after a parameter change.
constexpr int kFilterTransitionSamples = 512;
constexpr double kMinFilterCutoff = 20.0;
constexpr double kMaxFilterCutoff = 21000.0;
// Above this fraction of the sample rate the designs would reach Nyquist.
constexpr double kMaxFilterCutoffRatio = 0.49;

// The highest cutoff a unit gives a library filter at the sample rate fs: 21 kHz, or
// 0.49 fs where that is lower (below 42.9 kHz), so a design never reaches Nyquist.
inline double CutoffCeiling(double fs)
{
  return std::fmin(kMaxFilterCutoff, kMaxFilterCutoffRatio * fs);
}

// A sample rate a unit can be designed for.
inline bool UsableSampleRate(double fs)
{
  return fs > 0.0 && std::isfinite(fs);
}

struct KindValue
{
  int kind;
  double value;
};

// Writes value into the block's last parameter of that kind; false when the filter has none.
inline bool SetParamOfKind(Dsp::FilterParams& block, const Dsp::Filter& f, int kind, double value)
{
  const int index = f.findParamIndex(kind);
  if (index < 0)
    return false;
  block[index] = value;
  return true;
}

// The block's last parameter of that kind, or fallback when the filter has none.
inline double ParamOfKind(const Dsp::FilterParams& block, const Dsp::Filter& f, int kind, double fallback = 0.0)
{
  const int index = f.findParamIndex(kind);
  return index < 0 ? fallback : block[index];
}

// A smoothed two-channel filter of the design, whose first block is the design's defaults
// with the given settings written in. The block is complete before it is first applied,
// so the filter starts settled on it instead of gliding from the defaults (an order of 4
// would otherwise pass through order 3 for half a transition). The block is returned in
// `block` when asked for.
template <class Design, class State>
FilterPtr MakeSmoothedFilter(std::initializer_list<KindValue> settings, Dsp::FilterParams* block = nullptr)
{
  FilterPtr f = std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, State>>(kFilterTransitionSamples);
  Dsp::FilterParams p = f->defaultParams();
  for (const KindValue& s : settings)
    SetParamOfKind(p, *f, s.kind, s.value);
  f->setParams(p);
  f->reset();
  if (block != nullptr)
    *block = p;
  return f;
}

// The block's sample rate := fs, applied (a glide to the new rate).
inline void ApplySampleRate(Dsp::Filter& f, Dsp::FilterParams& block, double fs)
{
  SetParamOfKind(block, f, Dsp::SampleRate, fs);
  f.setParams(block);
}

// count frames of from into to; both must hold them.
inline void CopyFrames(const StereoBuffer& from, StereoBuffer& to, int count)
{
  std::copy(from.left, from.left + count, to.left);
  std::copy(from.right, from.right + count, to.right);
}

// Both channels of count frames of b through the filter, in place.
inline void RunFilter(Dsp::Filter& f, StereoBuffer& b, int count)
{
  double* const channels[2] = {b.left, b.right};
  f.process(count, channels);
}

// Clears a filter whose memory is no longer finite: its recursion would otherwise feed
// the NaN or infinity back for ever, and everything after it would stay silent or pinned.
inline void ClearIfNotFinite(Dsp::Filter& f)
{
  if (!f.memoryFinite())
    f.reset();
}

// Runs the filters in order over both channels of b in one pass, when all of them are
// settled stereo filters of that direct form (the result is the same as one after the
// other), with the stages gathered kept in gathered from the block before where nothing
// changed, and afterwards clears a filter whose memory is no longer finite. (Every
// filter's memory is finite after each block, and a cascade touches no memory beyond the
// stages it ran, so a cascade that left those finite leaves nothing to clear.) False, with
// b and the filters untouched, otherwise.
template <class Form>
bool RunAsOneCascade(StereoBuffer& b, int count, Dsp::GatheredStages<Form>& gathered,
                     std::initializer_list<Dsp::Filter*> filters)
{
  const Dsp::StereoStages<Form>* stages = gathered.gather(filters);
  if (stages == nullptr)
    return false;
  if (!stages->process(b.left, b.right, 0, count))
    for (Dsp::Filter* f : filters)
      ClearIfNotFinite(*f);
  return true;
}

// Runs the filters (all of one direct form) in order over count frames of io, in place,
// as one cascade when they are all settled; afterwards a filter whose memory is no longer
// finite is cleared. The unit's working buffer is sized for the host's longest block; a
// block longer than io or than it is skipped, so a unit never filters more than it was
// prepared for. (Filtering a copy and copying it back, which the working buffer was made
// for, gives the same samples.) gathered keeps the cascade's stages for the unit's next
// block.
template <class Form>
void FilterBlock(StereoBuffer& io, const StereoBuffer& work, int count, Dsp::GatheredStages<Form>& gathered,
                 std::initializer_list<Dsp::Filter*> filters)
{
  if (count <= 0 || count > io.size || count > work.size)
    return;
  if (RunAsOneCascade<Form>(io, count, gathered, filters))
    return;
  for (Dsp::Filter* f : filters)
    RunFilter(*f, io, count);
  for (Dsp::Filter* f : filters)
    ClearIfNotFinite(*f);
}

// The whole buffer zeroed, without changing its size.
inline void ClearFrames(StereoBuffer& b)
{
  std::fill(b.left, b.left + b.size, 0.0);
  std::fill(b.right, b.right + b.size, 0.0);
}
} // namespace Halvaren
