// Units the plug-in object builds, configures and destroys but never runs on audio: a
// pair of Bessel filters, a bass-band filter pair, and the eightfold oversampling filter
// records. No parameter reaches them; nothing of them is audible.
#pragma once

#include <cstdint>

#include "units/AudioUnit.h"
#include "units/SmoothedFilters.h"

namespace Halvaren
{
// Fourth-order Bessel low-pass and high-pass.
class HqFilterUnit : public AudioProcessingUnit
{
public:
  static constexpr int kInitialBlock = 1024;
  static constexpr int kOrder = 4;

  HqFilterUnit();

  // (Re)creates both filters with their design defaults at order 4.
  void CreateFilters();
  // A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;

  StereoBuffer buffer;
  FilterPtr lowPass;
  Dsp::FilterParams lowPassParams{};
  FilterPtr highPass;
  Dsp::FilterParams highPassParams{};
};

// Second-order Butterworth high-pass at 50 Hz and band-pass around 150 Hz, 200 Hz wide.
class HardcoreBass : public AudioProcessingUnit
{
public:
  static constexpr int kInitialBlock = 1024;

  HardcoreBass();

  void CreateFilters();
  // A rate that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  void ResetFilters();
  void ResizeBuffers(int n);

  double highPassCutoff = 50.0;
  double bandCentre = 150.0;
  double bandWidth = 200.0;
  int32_t blockSize = kInitialBlock;
  FilterPtr highPass;
  Dsp::FilterParams highPassParams{};
  FilterPtr bandPass;
  Dsp::FilterParams bandPassParams{};
  StereoBuffer highPassBuffer;
  StereoBuffer bandPassBuffer;
};

// An eighth-order Bessel all-pole low-pass for eightfold oversampling, designed by the
// matched z-transform: y[n] = gain x[n] + a1 y[n-1] + ... + a8 y[n-8], with the gain
// making the response 1 at zero frequency.
struct OversamplingFilter
{
  static constexpr int kOrder = 8;
  static constexpr int kStateSize = 36;

  OversamplingFilter() = default;
  OversamplingFilter(const OversamplingFilter&) = delete;
  OversamplingFilter& operator=(const OversamplingFilter&) = delete;

  // Takes the plug-in's rate and block size, sizes the buffers (block size times the
  // factor up, block size down) and resets.
  void Prepare(double fs, int n);
  // Designs for a cutoff of half the original rate (0.5 / factor cycles per sample) and
  // zeroes the state.
  void Reset();
  // fc in cycles per sample of the oversampled rate.
  void Design(double fc);
  void FreeBuffers();

  StereoBuffer upBuffer;
  StereoBuffer downBuffer;
  double sampleRate = 44100.0;
  int32_t blockSize = 1024;
  int32_t factor = 8;
  double gain = 1.0;
  double a[kOrder + 1] = {}; // a[1] .. a[8]; a[0] is unused
  double state[kStateSize] = {};
};
} // namespace Halvaren
