/*
 * Runs two filter slots, A and B, each picking one of kTypeCount types from its own bank of
 * library filters and state-variable filters. Both slots share one cutoff, resonance and
 * transition speed. The setters store the value, then update the two current filters and every
 * state-variable filter, and SelectSlot pushes the stored values onto a newly chosen filter.
 * ProcessBlock saturates the input and filters it into both slot buffers, together in one loop
 * when both slots hold library filters. It then clears any memory that went non-finite and blends
 * A into B by the smoothed balance, with a per-frame path while the bypass ramp fades.
 */
#include "units/FilterUnit.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/Lanes.h"
#include "units/ChainMath.h"

namespace Halvaren
{
namespace
{
using DF2 = Dsp::DirectFormII;

// kTypeNames, kTypeShortNames and kTypeFilter are all indexed by type number, so they must keep
// the same order.
const char* const kTypeNames[FilterUnit::kTypeCount] = {
  "RBJ LowPass",
  "RBJ HighPass",
  "RBJ BandPass 1",
  "RBJ BandStop",
  "StateVariable LowPass",
  "StateVariable HighPass",
  "Chebyshev HighPass 12dB",
  "Chebyshev HighPass 24dB",
  "Chebyshev LowPass 12dB",
  "Chebyshev LowPass 24dB",
  "Butterworth BandPass 12dB",
  "Butterworth BandStop 12dB",
};

const char* const kTypeShortNames[FilterUnit::kTypeCount] = {
  "RBJ-LP", "RBJ-HP", "RBJ-BP1", "RBJ-BS", "SV LP", "SV HP",
  "CH-HP12", "CH-HP24", "CH-LP12", "CH-LP24", "BW-BP12", "BW-BS12",
};

// Names that older program files and panels used, read back besides the long names.
struct NameAlias
{
  const char* name;
  int32_t type;
};
// Searched only after the long names. "RBJ-BP" and "RBJ-BP1" both give type 2, and the remaining
// short names come back through here too.
const NameAlias kAliases[] = {
  {"RBJ-LP", 0}, {"RBJ-HP", 1}, {"RBJ-BP1", 2}, {"RBJ-BS", 3}, {"RBJ-BP", 2},
  {"HP 12dB", 6}, {"HP 24dB", 7}, {"LP 12dB", 8}, {"LP 24dB", 9}, {"BP 12dB", 10}, {"BS 12dB", 11},
};

// The bank filter of each type, by the bank's creation order.
const int kTypeFilter[FilterUnit::kTypeCount] = {
  FilterBank::kRbjLowPass,          FilterBank::kRbjHighPass,         FilterBank::kRbjBandPass,
  FilterBank::kRbjBandStop,         FilterBank::kRbjLowPass,          FilterBank::kRbjHighPass,
  FilterBank::kChebyshevHighPass2,  FilterBank::kChebyshevHighPass4,  FilterBank::kChebyshevLowPass2,
  FilterBank::kChebyshevLowPass4,   FilterBank::kButterworthBandPass, FilterBank::kButterworthBandStop,
};

// Every lookup into the type tables goes through this test first.
bool KnownType(int32_t type)
{
  return type >= 0 && type < FilterUnit::kTypeCount;
}
} // namespace

FilterUnit::FilterUnit()
{
  saturator.threshold = kDriveThreshold;
  saturator.factor = kDriveFactor;
  bufferA.Reserve(kInitialBlock);
  bufferB.Reserve(kInitialBlock);
  // Each bank's state-variable filters take the unit's rate, cutoff and resonance before its
  // library filters are built.
  for (FilterBank* bank : {&bankA, &bankB})
  {
    InitStateVariableBank(*bank);
    CreateFilterBank(*bank);
  }
  // The slot filters can only be configured after both banks exist; ResetFilters then clears every
  // memory.
  currentA = GetBankFilter(bankA, typeA);
  currentB = GetBankFilter(bankB, typeB);
  for (auto [current, type] : {std::pair{currentA, typeA}, std::pair{currentB, typeB}})
  {
    SetFilterResonance(current, type, resonance);
    SetFilterCutoff(current, cutoff);
    current->setTransitionSamples(transitionSamples);
  }
  ResetFilters();
}

template <class Visit>
void FilterUnit::ForEachStateVariable(FilterBank& bank, Visit visit)
{
  // All four are set and reset, though RunSlot only ever runs the low-pass and the high-pass.
  visit(bank.svLowPass);
  visit(bank.svHighPass);
  visit(bank.svBandPass);
  visit(bank.svBandStop);
}

void FilterUnit::InitStateVariableBank(FilterBank& bank)
{
  ForEachStateVariable(bank, [&](auto& f) {
    f.SetSampleRate(sampleRate);
    f.SetCutoff(svCutoff);
    f.SetResonance(resonance);
  });
}

void FilterUnit::CreateFilterBank(FilterBank& bank)
{
  using namespace Dsp;
  using O = KindValue;
  FilterPtr* f = bank.filters;
  // The template argument 4 is the largest order the Chebyshev design makes room for; the Order
  // value picks 2 or 4 within it.
  f[FilterBank::kRbjHighPass] = MakeSmoothedFilter<RBJ::Design::HighPass, DF2>({});
  f[FilterBank::kRbjLowPass] = MakeSmoothedFilter<RBJ::Design::LowPass, DF2>({});
  f[FilterBank::kRbjBandPass] = MakeSmoothedFilter<RBJ::Design::BandPass1, DF2>({});
  f[FilterBank::kRbjBandStop] = MakeSmoothedFilter<RBJ::Design::BandStop, DF2>({});
  f[FilterBank::kChebyshevHighPass2] = MakeSmoothedFilter<ChebyshevI::Design::HighPass<4>, DF2>({O{Order, 2}});
  f[FilterBank::kChebyshevLowPass2] = MakeSmoothedFilter<ChebyshevI::Design::LowPass<4>, DF2>({O{Order, 2}});
  f[FilterBank::kChebyshevHighPass4] = MakeSmoothedFilter<ChebyshevI::Design::HighPass<4>, DF2>({O{Order, 4}});
  f[FilterBank::kChebyshevLowPass4] = MakeSmoothedFilter<ChebyshevI::Design::LowPass<4>, DF2>({O{Order, 4}});
  f[FilterBank::kButterworthBandPass] = MakeSmoothedFilter<Butterworth::Design::BandPass<2>, DF2>({O{Order, 2}});
  f[FilterBank::kButterworthBandStop] = MakeSmoothedFilter<Butterworth::Design::BandStop<2>, DF2>({O{Order, 2}});
}

Dsp::Filter* FilterUnit::GetBankFilter(FilterBank& bank, int32_t type)
{
  // An unknown type falls back to the RBJ low-pass. The state-variable types map to the RBJ
  // low-pass and high-pass, which take the slot's settings while RunSlot runs the state-variable
  // filter instead.
  const int index = KnownType(type) ? kTypeFilter[type] : FilterBank::kRbjLowPass;
  return bank.filters[index].get();
}

void FilterUnit::SetFilterCutoff(Dsp::Filter* filter, double hz) const
{
  if (filter == nullptr)
    return;
  Dsp::FilterParams block = filter->params();
  // The cutoff is held to [kMinFilterCutoff, ceiling of the current rate]; setParams runs only if
  // the filter has a Frequency parameter.
  if (SetParamOfKind(block, *filter, Dsp::Frequency, HoldIn(hz, kMinFilterCutoff, CutoffCeiling(sampleRate))))
    filter->setParams(block);
}

void FilterUnit::SetFilterResonance(Dsp::Filter* filter, int32_t type, double x)
{
  if (filter == nullptr)
    return;
  // Only the first of these kinds the filter has takes the resonance; the loop returns after
  // setting it.
  for (int kind : {Dsp::Q, Dsp::BandwidthOctaves, Dsp::BandwidthHz, Dsp::RippleDb})
  {
    const int index = filter->findParamIndex(kind);
    if (index < 0)
      continue;
    // The Butterworth band-pass takes the knob reversed and halved: x = 0 gives 0.5, x = 0.2 gives
    // 0.4 and x = 1 gives 0.
    const double control = type == kFilterButterworthBandPass ? (1.0 - x) / 2.0 : x;
    const Dsp::ParamInfo info = filter->paramInfo(index);
    Dsp::FilterParams block = filter->params();
    block[index] = info.toNative(info, HoldIn(control, 0.0, 1.0));
    filter->setParams(block);
    return;
  }
}

double FilterUnit::GetFilterCutoff(const Dsp::Filter* filter)
{
  // A missing filter reads as 0 Hz.
  return filter == nullptr ? 0.0 : ParamOfKind(filter->params(), *filter, Dsp::Frequency);
}

void FilterUnit::SetSampleRate(double fs)
{
  if (!UsableSampleRate(fs))
    return;
  AudioProcessingUnit::SetSampleRate(fs);
  const double ceiling = CutoffCeiling(fs);
  for (FilterBank* bank : {&bankA, &bankB})
  {
    for (FilterPtr& f : bank->filters)
    {
      Dsp::FilterParams block = f->params();
      SetParamOfKind(block, *f, Dsp::SampleRate, fs);
      // The slots' filters get the unit's cutoff back, so a cutoff lowered by an earlier
      // low rate returns at a higher one; the others only keep below the new ceiling.
      const bool current = f.get() == currentA || f.get() == currentB;
      const double hz = ParamOfKind(block, *f, Dsp::Frequency);
      SetParamOfKind(block, *f, Dsp::Frequency,
                     HoldIn(current ? cutoff : hz, kMinFilterCutoff, ceiling));
      f->setParams(block);
    }
    // State-variable filters get the new rate and the unheld svCutoff back; their resonance is
    // left as it was.
    ForEachStateVariable(*bank, [&](auto& f) {
      f.SetSampleRate(fs);
      f.SetCutoff(svCutoff);
    });
  }
}

void FilterUnit::SetCutoff(double hz)
{
  if (!std::isfinite(hz))
    return;
  // Stored unheld, so that a later, higher sample rate can restore the full value the filters had
  // to hold down.
  cutoff = hz;
  SetFilterCutoff(currentA, cutoff);
  SetFilterCutoff(currentB, cutoff);
  svCutoff = hz;
  for (FilterBank* bank : {&bankA, &bankB})
    ForEachStateVariable(*bank, [&](auto& f) { f.SetCutoff(hz); });
}

void FilterUnit::SetResonance(double x)
{
  if (!std::isfinite(x))
    return;
  // Kept as given; the value is held to [0, 1] only after each filter's mapping.
  resonance = x;
  SetFilterResonance(currentA, typeA, x);
  SetFilterResonance(currentB, typeB, x);
  for (FilterBank* bank : {&bankA, &bankB})
    ForEachStateVariable(*bank, [&](auto& f) { f.SetResonance(x); });
}

void FilterUnit::SelectSlot(FilterBank& bank, int32_t& type, Dsp::Filter*& current, int32_t newType)
{
  // The type is stored even when unknown, and the slot then runs the fallback RBJ low-pass.
  type = newType;
  current = GetBankFilter(bank, newType);
  if (current == nullptr)
    return;
  // The setters reached only the filter that was current before, so the newly chosen one gets
  // resonance, cutoff and transition speed here.
  SetFilterResonance(current, type, resonance);
  SetFilterCutoff(current, cutoff);
  current->setTransitionSamples(transitionSamples);
}

void FilterUnit::SetTypeA(int32_t type)
{
  SelectSlot(bankA, typeA, currentA, type);
}

void FilterUnit::SetTypeB(int32_t type)
{
  SelectSlot(bankB, typeB, currentB, type);
}

void FilterUnit::SetSpeed(double v)
{
  if (std::isnan(v))
    return;
  // v is held in [0, 1] and rounded from 2v: below 0.25 gives 0, below 0.75 gives 1, and above
  // that 2. Only 0 picks the slow transition.
  speed = static_cast<int32_t>(std::floor(2.0 * HoldIn(v, 0.0, 1.0) + 0.5));
  transitionSamples = speed == 0 ? kSlowTransitionSamples : kFastTransitionSamples;
  // Filters outside the slots keep their old transition until SelectSlot gives them this one.
  for (Dsp::Filter* f : {currentA, currentB})
    if (f != nullptr)
      f->setTransitionSamples(transitionSamples);
}

void FilterUnit::ResetFilters()
{
  for (FilterBank* bank : {&bankA, &bankB})
  {
    // All bank filters are cleared, not just the current ones, so switching type never starts from
    // a stale memory.
    for (FilterPtr& f : bank->filters)
      f->reset();
    ForEachStateVariable(*bank, [](auto& f) { f.Reset(); });
  }
}

void FilterUnit::ResizeBuffers(int n)
{
  bufferA.Reserve(n);
  bufferB.Reserve(n);
  saturator.buffer.Reserve(n);
  // The saturator's buffer is zeroed after the resize, unlike the two slot buffers.
  ClearFrames(saturator.buffer);
}

QX_SAMPLE_INLINE bool FilterUnit::RunSlotsAlongside(const StereoBuffer& io, int count, bool& finite)
{
  // Both slots settled library filters (all of the bank's are DF2): independent, so in
  // one loop.
  if (IsStateVariable(typeA) || IsStateVariable(typeB))
    return false;
  // The gathering for B is only attempted when A's succeeded; a null from either sends the block
  // down the path that runs one slot after the other.
  const Dsp::StereoStages<DF2>* a = gatheredA.gather({currentA});
  const Dsp::StereoStages<DF2>* b = a != nullptr ? gatheredB.gather({currentB}) : nullptr;
  if (b == nullptr)
    return false;
  // Reads io and writes straight into both slot buffers, so no copies are made; finite reports
  // whether the memories stayed finite.
  finite = a->processAlongsideFrom(io.left, io.right, *b, bufferA.left, bufferA.right, bufferB.left, bufferB.right,
                                   0, count);
  return true;
}

void FilterUnit::RunSlot(FilterBank& bank, int32_t type, Dsp::Filter* current, StereoBuffer& buffer, int count)
{
  // Every type other than the two state-variable ones, unknown types included, runs the slot's
  // library filter.
  if (type == kFilterSvLowPass)
    bank.svLowPass.ProcessBlock(buffer, count);
  else if (type == kFilterSvHighPass)
    bank.svHighPass.ProcessBlock(buffer, count);
  else
    RunFilter(*current, buffer, count);
}

void FilterUnit::ProcessBlock(StereoBuffer& io, int count)
{
  // Any failed test leaves io untouched for the whole block, saturation included.
  if (IsFullyBypassed() || count <= 0 || count > io.size || count > bufferA.size || count > bufferB.size ||
      currentA == nullptr || currentB == nullptr)
    return;
  // Saturation comes before the copies, so both slots filter the same input.
  saturator.ProcessBlock(io, count);
  bool finite = false;
  if (!RunSlotsAlongside(io, count, finite))
  {
    // Each slot filters its own buffer in place, so each needs its own copy of the input.
    CopyFrames(io, bufferA, count);
    CopyFrames(io, bufferB, count);
    RunSlot(bankA, typeA, currentA, bufferA, count);
    RunSlot(bankB, typeB, currentB, bufferB, count);
  }
  // Of the library filters only the current ones run, so only they can have taken a NaN
  // or an infinity in; of the state-variable filters a slot runs only the low-pass and
  // the high-pass, cheap enough to look at both. Every memory is finite after a block, so
  // when the slots ran alongside (no state-variable filter ran) and left theirs finite,
  // there is nothing to clear.
  if (!finite)
  {
    ClearIfNotFinite(*currentA);
    ClearIfNotFinite(*currentB);
    for (FilterBank* bank : {&bankA, &bankB})
    {
      bank->svLowPass.ClearIfNotFinite();
      bank->svHighPass.ClearIfNotFinite();
    }
  }
  if (bypassRamp == 1.0)
  {
    // No fade in progress: the balanced slots are the output.
    BlockGlide glide(smoothedBalance, balanceCoeff, balanceInput, balance);
    const double* const a[2] = {bufferA.left, bufferA.right};
    const double* const b[2] = {bufferB.left, bufferB.right};
    double* const out[2] = {io.left, io.right};
    // Frame i at balance m, in doubles or several frames in lanes.
    auto mix = [=](auto lane, int i, double m) {
      for (int c = 0; c < 2; ++c)
        StoreLike(out[c] + i,
                  Constant(lane, 1.0 - m) * LoadLike(lane, a[c] + i) + Constant(lane, m) * LoadLike(lane, b[c] + i));
    };
    // The first callback handles one frame at its own balance; the second handles a range of
    // frames that share one balance, in lanes.
    RunGlided(
      glide, count, [&](int i, double m) { mix(0.0, i, m); },
      [&](int from, int to, double m) { ForEachLane(from, to, [=](auto lane, int i) { mix(lane, i, m); }); });
    return;
  }
  // While the bypass fades, both the balance and the ramp step once per frame, in that order.
  for (int i = 0; i < count; ++i)
  {
    const double m = SmoothStep(smoothedBalance, balanceCoeff, balanceInput, balance);
    const double wetLeft = (1.0 - m) * bufferA.left[i] + m * bufferB.left[i];
    const double wetRight = (1.0 - m) * bufferA.right[i] + m * bufferB.right[i];
    const double r = bypassRamp;
    // The ramp can reach 1.0 partway through the block, and from that frame on the wet signal is
    // written alone.
    if (r == 1.0)
    {
      io.left[i] = wetLeft;
      io.right[i] = wetRight;
    }
    else
    {
      // A crossfade between io and the blend: at r = 0.25 the output is 0.75 of io plus 0.25 of
      // the wet signal.
      io.left[i] = (1.0 - r) * io.left[i] + r * wetLeft;
      io.right[i] = (1.0 - r) * io.right[i] + r * wetRight;
    }
    AdvanceBypassRamp();
  }
}

const char* FilterUnit::GetTypeName(int32_t type)
{
  // An unknown type gives an empty string, never a null pointer.
  return KnownType(type) ? kTypeNames[type] : "";
}

const char* FilterUnit::GetTypeShortName(int32_t type)
{
  return KnownType(type) ? kTypeShortNames[type] : "";
}

int32_t FilterUnit::TypeFromName(const char* text)
{
  // Null and unmatched text both give 0, the same result as a match on "RBJ LowPass".
  if (text == nullptr)
    return 0;
  // Names must match exactly, case included; long names are tried before aliases.
  for (int32_t t = 0; t < kTypeCount; ++t)
    if (std::strcmp(text, kTypeNames[t]) == 0)
      return t;
  for (const NameAlias& a : kAliases)
    if (std::strcmp(text, a.name) == 0)
      return a.type;
  return 0;
}
} // namespace Halvaren
