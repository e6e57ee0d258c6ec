// The filter effect: an input drive, then two filter slots running side by side on copies
// of the driven signal, crossfaded by a smoothed balance and faded against the driven
// signal by the bypass ramp. Each slot owns a complete bank of the twelve filter types, so
// switching one slot's type never disturbs the other, and switching back resumes the
// previous filter's state.
#pragma once

#include <cstdint>

#include "units/AudioUnit.h"
#include "units/ChainMath.h"
#include "units/Saturator.h"
#include "units/SmoothedFilters.h"
#include "units/StateVariableFilter.h"

namespace Halvaren
{
enum FilterType : int32_t
{
  kFilterRbjLowPass = 0,
  kFilterRbjHighPass = 1,
  kFilterRbjBandPass = 2,
  kFilterRbjBandStop = 3,
  kFilterSvLowPass = 4,
  kFilterSvHighPass = 5,
  kFilterChebyshevHighPass12 = 6,
  kFilterChebyshevHighPass24 = 7,
  kFilterChebyshevLowPass12 = 8,
  kFilterChebyshevLowPass24 = 9,
  kFilterButterworthBandPass = 10,
  kFilterButterworthBandStop = 11,
};

// One slot's filters: the ten library filters in creation order and the four
// state-variable filters.
struct FilterBank
{
  enum LibraryFilter : int
  {
    kRbjHighPass = 0,
    kRbjLowPass,
    kRbjBandPass,
    kRbjBandStop,
    kChebyshevHighPass2,
    kChebyshevLowPass2,
    kChebyshevHighPass4,
    kChebyshevLowPass4,
    kButterworthBandPass,
    kButterworthBandStop,
    kLibraryFilterCount,
  };

  FilterPtr filters[kLibraryFilterCount];
  StateVariableFilter<kSvLowPass, 2> svLowPass;
  StateVariableFilter<kSvHighPass, 2> svHighPass;
  StateVariableFilter<kSvBandPass, 2> svBandPass;
  StateVariableFilter<kSvBandStop, 2> svBandStop;
};

class FilterUnit : public AudioProcessingUnit
{
public:
  static constexpr int kTypeCount = 12;
  static constexpr int kInitialBlock = 1024;
  static constexpr int kSlowTransitionSamples = 2048;
  static constexpr int kFastTransitionSamples = 512;
  // The drive saturator's threshold and factor, set again after its curve is selected.
  static constexpr double kDriveThreshold = 0.25;
  static constexpr double kDriveFactor = 4.0;

  FilterUnit();

  // Every library filter gets the rate, and the slots' cutoffs are applied again under the
  // new ceiling; the state-variable filters get the rate and their cutoff again. A rate
  // that is not a positive finite number is ignored.
  void SetSampleRate(double fs) override;
  // The shared cutoff in Hz for both current library filters and all eight state-variable
  // filters. A value that is not finite is ignored.
  void SetCutoff(double hz);
  // The shared resonance control x in [0, 1]. A value that is not finite is ignored.
  void SetResonance(double x);
  // A slot's type: the bank filter of the type becomes current and gets the resonance,
  // the cutoff and the transition length.
  void SetTypeA(int32_t type);
  void SetTypeB(int32_t type);
  // The transition speed control v: speed floor(2 v + 0.5) with v held in [0, 1]; 2048
  // samples for speed 0, 512 for speeds 1 and 2, passed to both current library filters.
  // NaN is ignored.
  void SetSpeed(double v);
  // Clears every filter of both banks, the state-variable filters included.
  void ResetFilters();
  // Slot buffers and the drive's buffer hold at least n frames; the drive's is cleared.
  void ResizeBuffers(int n);

  // In place. A block longer than io or the slot buffers is skipped. Afterwards any filter
  // the block could have run whose memory is no longer finite is cleared.
  void ProcessBlock(StereoBuffer& io, int count);

  // The library filter a slot of the type uses for its parameters (any unknown type gives
  // the RBJ low-pass).
  static Dsp::Filter* GetBankFilter(FilterBank& bank, int32_t type);
  // The filter's frequency := hz held in [20, CutoffCeiling(sampleRate)], applied.
  void SetFilterCutoff(Dsp::Filter* filter, double hz) const;
  // The filter's Q, else its bandwidth in octaves, else in Hz, else its ripple, := the
  // description's native value of the control x (of (1 - x)/2 for the Butterworth
  // band-pass, so more resonance narrows it), applied.
  static void SetFilterResonance(Dsp::Filter* filter, int32_t type, double x);
  // The filter's frequency parameter in Hz; 0 for no filter or one without.
  static double GetFilterCutoff(const Dsp::Filter* filter);

  // Long names for menus and program files, short names for the panel; "" for an
  // unknown type.
  static const char* GetTypeName(int32_t type);
  static const char* GetTypeShortName(int32_t type);
  // Reads a stored type name back; any text it does not know gives 0.
  static int32_t TypeFromName(const char* text);

  double cutoff = 1.0;
  double resonance = 0.0;
  double balance = 1.0; // 0 slot A only, 1 slot B only
  double balanceCoeff = kInitialSmoothing.keep;
  double balanceInput = kInitialSmoothing.input;
  double smoothedBalance = 0.0;
  int32_t typeA = kFilterRbjLowPass;
  int32_t typeB = kFilterChebyshevHighPass12;
  StereoBuffer bufferA;
  StereoBuffer bufferB;
  FilterBank bankA;
  FilterBank bankB;
  Dsp::Filter* currentA = nullptr;
  Dsp::Filter* currentB = nullptr;
  int32_t speed = 2;
  int32_t transitionSamples = kFastTransitionSamples;
  Saturator saturator{1};

private:
  void InitStateVariableBank(FilterBank& bank);
  static void CreateFilterBank(FilterBank& bank);
  // Makes the type's filter current and gives it the unit's settings.
  void SelectSlot(FilterBank& bank, int32_t& type, Dsp::Filter*& current, int32_t newType);
  // Both slots of io in one pass into their buffers when they are settled library
  // filters, finite telling whether the pass left their memories finite; false (nothing
  // run, nothing written) otherwise. Inlined into ProcessBlock: around the pass it only
  // compares a few fields, less work than a call of its own costs every block.
  bool RunSlotsAlongside(const StereoBuffer& io, int count, bool& finite);
  static bool IsStateVariable(int32_t type) { return type == kFilterSvLowPass || type == kFilterSvHighPass; }
  static void RunSlot(FilterBank& bank, int32_t type, Dsp::Filter* current, StereoBuffer& buffer, int count);
  template <class Visit>
  static void ForEachStateVariable(FilterBank& bank, Visit visit);

  // The cutoff last given to the state-variable filters, kept so that a new sample rate
  // can give it back to them after their own rate change lowered it.
  double svCutoff = 1000.0;
  // Each slot's settled library filter's stages, from one block to the next.
  Dsp::GatheredStages<Dsp::DirectFormII> gatheredA;
  Dsp::GatheredStages<Dsp::DirectFormII> gatheredB;
};
} // namespace Halvaren
