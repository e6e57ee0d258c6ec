// The three-band equaliser and the one-knob low-pass/high-pass sweep that follows it. Both
// always run while the chain runs (they have no on/off switch), and all their filters are
// smoothed, so knob moves glide over 512 samples.
#pragma once

#include <cstdint>

#include "units/AudioUnit.h"
#include "units/SmoothedFilters.h"

namespace Halvaren
{
class DumpExpand;

// Low shelf at 150 Hz, band shelf at 800 Hz (700 Hz wide) and high shelf at 4 kHz, each a
// second-order Butterworth shelf with a gain knob of -24 to +24 dB.
class Equalizer : public AudioProcessingUnit
{
public:
  static constexpr int kInitialBlock = 1024;
  static constexpr double kLowCutoff = 150.0;
  static constexpr double kBandCentre = 800.0;
  static constexpr double kBandWidth = 700.0;
  static constexpr double kHighCutoff = 4000.0;

  // Builds the three shelves (CreateFilters) and the wet buffer. Until a gain is applied
  // a shelf holds its design's default gain of -6 dB.
  Equalizer();

  // (Re)creates the shelves at the unit's sample rate and clears them.
  void CreateFilters();
  // A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  // The gain controls v in [0, 1]: -24 + 48 v dB, so 0.5 is flat. A value that is not
  // finite is ignored; others are held in [0, 1].
  void SetLowControl(double v);
  void SetMidControl(double v);
  void SetHighControl(double v);
  void ResetFilters();
  void ResizeBuffers(int n);

  // Low, band and high shelf over the block, in place. A block longer than io or the wet
  // buffer is skipped.
  void ProcessBlock(StereoBuffer& io, int count);
  // This unit's ProcessBlock and then the sweep's, with the same samples and memories as
  // the two one after the other. Where all five filters are settled they run as one
  // cascade: one pass over the block instead of two, and one start and end of the
  // four-lane pass.
  void ProcessWithSweep(DumpExpand& sweep, StereoBuffer& io, int count);

  FilterPtr lowShelf;
  Dsp::FilterParams lowParams{};
  FilterPtr bandShelf;
  Dsp::FilterParams bandParams{};
  FilterPtr highShelf;
  Dsp::FilterParams highParams{};
  double lowControl = 0.5;
  double midControl = 0.5;
  double highControl = 0.5;
  StereoBuffer wet;

private:
  Dsp::GatheredStages<Dsp::DirectFormI> gathered;
  // The shelves' stages and the sweep's, and the sweep's filters they were gathered from.
  Dsp::GatheredStages<Dsp::DirectFormI> gatheredWithSweep;
  uint32_t sweepFiltersSeen = 0;

  static void SetGain(Dsp::Filter& shelf, Dsp::FilterParams& block, double& control, double v);
};

// One knob from 0 to 1: below the centre a low-pass closes from 22 kHz down to 20 Hz,
// above it a high-pass opens from 20 Hz up to 21 kHz (22 kHz above 44.1 kHz); at the
// centre both stand open.
class DumpExpand : public AudioProcessingUnit
{
public:
  static constexpr int kInitialBlock = 1024;

  // Builds both filters (CreateFilters), the work buffer, and sets the sweep to 0.5.
  DumpExpand();

  // (Re)creates the filters at the unit's sample rate: the high-pass at 20 Hz, the
  // low-pass at 21 kHz, both second-order Chebyshev I with the default ripple.
  void CreateFilters();
  // Both filters get the rate and the kept sweep again, so the cutoffs follow the ceiling
  // of the new rate. A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  // The knob v held in [0, 1]; a value that is not finite is ignored.
  void SetSweep(double v);
  // The high-pass cutoff from the centre up, the low-pass cutoff below it, in Hz.
  double GetDisplayCutoff() const;
  // The panel text, "<Hz> Hz (HP)" from the centre up and "<Hz> Hz (LP)" below, with the
  // cutoff truncated. Returns the length snprintf reports.
  int FormatDisplay(char* text, int size) const;
  void ResetFilters();
  void ResizeBuffers(int n);

  // Low-pass, then high-pass over the block, in place. A block longer than io or the work
  // buffer is skipped.
  void ProcessBlock(StereoBuffer& io, int count);

  FilterPtr lowPass;
  Dsp::FilterParams lowPassParams{};
  FilterPtr highPass;
  Dsp::FilterParams highPassParams{};
  double sweep = 0.5;
  StereoBuffer work;
  // Moves on whenever CreateFilters replaces the filters, which may then lie where
  // earlier ones did: what gathered another unit's stages with these must gather anew.
  uint32_t FiltersMade() const { return filtersMade; }

private:
  uint32_t filtersMade = 0;
  Dsp::GatheredStages<Dsp::DirectFormI> gathered;

  // The cutoff of a filter at the knob position control, held for the sample rate.
  double SweepCutoff(const Dsp::Filter& f, double control) const;
};
} // namespace Halvaren
