/*
 * Builds and drives the equaliser's three Butterworth shelves and the sweep's two Chebyshev
 * filters. Each filter is a smoothed library filter whose parameter block the unit keeps beside it
 * and writes back with setParams. Knob setters turn a normalised value into the filter's native
 * one through that parameter's own toNative mapping. ProcessBlock runs a unit's filters through
 * FilterBlock with a cached gathering of their stages, and recreating the filters drops that
 * cache. ProcessWithSweep first tries one cascade of all five filters and falls back to the two
 * units' blocks in turn; DumpExpand's counter tells it when its combined gathering has gone stale.
 */
#include "units/Equalizer.h"

#include <cmath>
#include <cstdio>

#include "units/ChainMath.h"

namespace Halvaren
{
namespace
{
using DF1 = Dsp::DirectFormI;

// Up to this rate the sweep is held to [20 Hz, 21 kHz]; above it the knob's own range
// of 10 Hz to 22.04 kHz is used.
constexpr double kSweepClampRate = 44100.0;
} // namespace

Equalizer::Equalizer()
{
  wet.Reserve(kInitialBlock);
  CreateFilters();
}

void Equalizer::CreateFilters()
{
  // Both gatherings hold the stages of the filters about to be replaced, so they are dropped
  // before the new ones are made.
  gathered.forget();
  gatheredWithSweep.forget();
  using namespace Dsp;
  using O = KindValue;
  lowShelf = MakeSmoothedFilter<Butterworth::Design::LowShelf<2>, DF1>(
    {O{SampleRate, sampleRate}, O{Frequency, kLowCutoff}, O{Order, 2}}, &lowParams);
  highShelf = MakeSmoothedFilter<Butterworth::Design::HighShelf<2>, DF1>(
    {O{SampleRate, sampleRate}, O{Frequency, kHighCutoff}, O{Order, 2}}, &highParams);
  bandShelf = MakeSmoothedFilter<Butterworth::Design::BandShelf<2>, DF1>(
    {O{SampleRate, sampleRate}, O{Frequency, kBandCentre}, O{BandwidthHz, kBandWidth}, O{Order, 2}}, &bandParams);
}

void Equalizer::SetSampleRate(double fs)
{
  if (!UsableSampleRate(fs))
    return;
  AudioProcessingUnit::SetSampleRate(fs);
  ApplySampleRate(*lowShelf, lowParams, fs);
  ApplySampleRate(*bandShelf, bandParams, fs);
  ApplySampleRate(*highShelf, highParams, fs);
}

void Equalizer::SetGain(Dsp::Filter& shelf, Dsp::FilterParams& block, double& control, double v)
{
  if (!std::isfinite(v))
    return;
  // The control is kept held in [0, 1] even when the shelf turns out to have no Gain parameter and
  // the filter stays as it was.
  control = HoldIn(v, 0.0, 1.0);
  const int index = shelf.findParamIndex(Dsp::Gain);
  if (index < 0)
    return;
  const Dsp::ParamInfo info = shelf.paramInfo(index);
  // The block is the unit's own copy of the parameters, so the frequency and order set at creation
  // stay as they were; only the gain entry changes.
  block[index] = info.toNative(info, control);
  shelf.setParams(block);
}

void Equalizer::SetLowControl(double v)
{
  SetGain(*lowShelf, lowParams, lowControl, v);
}

void Equalizer::SetMidControl(double v)
{
  SetGain(*bandShelf, bandParams, midControl, v);
}

void Equalizer::SetHighControl(double v)
{
  SetGain(*highShelf, highParams, highControl, v);
}

void Equalizer::ResetFilters()
{
  lowShelf->reset();
  bandShelf->reset();
  highShelf->reset();
}

void Equalizer::ResizeBuffers(int n)
{
  wet.Reserve(n);
}

void Equalizer::ProcessBlock(StereoBuffer& io, int count)
{
  FilterBlock<DF1>(io, wet, count, gathered, {lowShelf.get(), bandShelf.get(), highShelf.get()});
}

void Equalizer::ProcessWithSweep(DumpExpand& sweep, StereoBuffer& io, int count)
{
  // A counter rather than the filter pointers is compared, because new filters can sit at the
  // addresses of the old ones.
  if (sweep.FiltersMade() != sweepFiltersSeen)
  {
    gatheredWithSweep.forget();
    sweepFiltersSeen = sweep.FiltersMade();
  }
  // Each unit skips a block longer than its own buffer; then they run one by one. Each
  // filter is cleared as its own unit clears it: no pass reads another's memory.
  if (count > 0 && count <= io.size && count <= wet.size && count <= sweep.work.size &&
      RunAsOneCascade<DF1>(io, count, gatheredWithSweep,
                           {lowShelf.get(), bandShelf.get(), highShelf.get(), sweep.lowPass.get(), sweep.highPass.get()}))
    return;
  // Reached when the block fails a size test or RunAsOneCascade declines; each unit then applies
  // its own size checks.
  ProcessBlock(io, count);
  sweep.ProcessBlock(io, count);
}

DumpExpand::DumpExpand()
{
  work.Reserve(kInitialBlock);
  CreateFilters();
  // At 0.5 the low-pass control is 1 and the high-pass control 0, so both filters sit at the open
  // ends of their ranges.
  SetSweep(0.5);
}

void DumpExpand::CreateFilters()
{
  gathered.forget();
  // Bumped on every recreation, constructor included, so an Equalizer compares it against its seen
  // count rather than testing for zero.
  ++filtersMade;
  using namespace Dsp;
  using O = KindValue;
  highPass = MakeSmoothedFilter<ChebyshevI::Design::HighPass<4>, DF1>(
    {O{SampleRate, sampleRate}, O{Order, 2}, O{Frequency, kMinFilterCutoff}}, &highPassParams);
  lowPass = MakeSmoothedFilter<ChebyshevI::Design::LowPass<4>, DF1>(
    {O{SampleRate, sampleRate}, O{Order, 2}, O{Frequency, CutoffCeiling(sampleRate)}}, &lowPassParams);
}

void DumpExpand::SetSampleRate(double fs)
{
  if (!UsableSampleRate(fs))
    return;
  AudioProcessingUnit::SetSampleRate(fs);
  // Only the blocks change here; SetSweep below passes both blocks to the filters with setParams,
  // along with the re-held cutoffs.
  SetParamOfKind(highPassParams, *highPass, Dsp::SampleRate, fs);
  SetParamOfKind(lowPassParams, *lowPass, Dsp::SampleRate, fs);
  // The kept position again: a cutoff set at a higher rate may lie above this one's
  // ceiling, and one held down at a lower rate can rise again.
  SetSweep(sweep);
}

double DumpExpand::SweepCutoff(const Dsp::Filter& f, double control) const
{
  const int index = f.findParamIndex(Dsp::Frequency);
  if (index < 0)
    return kMinFilterCutoff;
  const Dsp::ParamInfo info = f.paramInfo(index);
  const double hz = info.toNative(info, control);
  // At or below 44.1 kHz the mapped value is held in [20 Hz, 21 kHz]; above that rate only the
  // upper cap of kMaxFilterCutoffRatio times the rate applies.
  if (sampleRate <= kSweepClampRate)
    return HoldIn(hz, kMinFilterCutoff, CutoffCeiling(sampleRate));
  return std::fmin(hz, kMaxFilterCutoffRatio * sampleRate);
}

void DumpExpand::SetSweep(double v)
{
  if (!std::isfinite(v))
    return;
  const double x = HoldIn(v, 0.0, 1.0);
  sweep = x;
  // One knob splits into two halves. For x = 0.25, low = 0.5 and high = 0, so the low-pass is
  // halfway and the high-pass open. For x = 0.75, low = 1 and high = 0.5.
  const double low = HoldIn(2.0 * x, 0.0, 1.0);
  const double high = HoldIn(2.0 * x - 1.0, 0.0, 1.0);
  SetParamOfKind(highPassParams, *highPass, Dsp::Frequency, SweepCutoff(*highPass, high));
  highPass->setParams(highPassParams);
  SetParamOfKind(lowPassParams, *lowPass, Dsp::Frequency, SweepCutoff(*lowPass, low));
  lowPass->setParams(lowPassParams);
}

double DumpExpand::GetDisplayCutoff() const
{
  // Exactly 0.5 reports the high-pass, matching the "HP" label FormatDisplay prints for the same
  // test.
  if (sweep >= 0.5)
    return ParamOfKind(highPassParams, *highPass, Dsp::Frequency);
  return ParamOfKind(lowPassParams, *lowPass, Dsp::Frequency);
}

int DumpExpand::FormatDisplay(char* text, int size) const
{
  if (text == nullptr || size <= 0)
    return 0;
  // snprintf cuts the text to size - 1 characters but returns the full length, which can exceed
  // size.
  return std::snprintf(text, static_cast<size_t>(size), "%d Hz (%s)", static_cast<int>(GetDisplayCutoff()),
                       sweep >= 0.5 ? "HP" : "LP");
}

void DumpExpand::ResetFilters()
{
  lowPass->reset();
  highPass->reset();
}

void DumpExpand::ResizeBuffers(int n)
{
  work.Reserve(n);
}

void DumpExpand::ProcessBlock(StereoBuffer& io, int count)
{
  // The order in this list sets the processing order: low-pass first, then high-pass.
  FilterBlock<DF1>(io, work, count, gathered, {lowPass.get(), highPass.get()});
}
} // namespace Halvaren
