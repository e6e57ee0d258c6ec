// The filter interface every caller uses, and the three class templates that implement it
// over a design struct: FilterDesignBase (descriptions and set-up), FilterDesign (adds
// the per-channel filter memory and processing) and SmoothedFilterDesign (adds gliding
// parameter transitions). Every filter the effect creates is a SmoothedFilterDesign.
#pragma once

#include "dsp/Designs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace Dsp
{
class Filter
{
public:
  virtual ~Filter() = default;

  virtual FilterKind kind() const = 0;
  virtual std::string name() const = 0;
  virtual int paramCount() const = 0;
  // Throws std::logic_error("invalid usage of ParamInfo") for an index outside the design.
  virtual ParamInfo paramInfo(int index) const = 0;
  virtual std::vector<PoleZeroPair> poleZeros() const = 0;
  // Frequency in cycles per sample (0..0.5).
  virtual Complex response(double normalizedFrequency) const = 0;
  virtual int channelCount() const = 0;
  // Clears the filter memory; parameters, design and any transition stay.
  virtual void reset() = 0;
  // Whether every value of the filter memory is a finite number (a filter without memory
  // has none that could be otherwise).
  virtual bool memoryFinite() const { return true; }
  // Filters channelCount() channels of numSamples samples in place.
  virtual void process(int numSamples, double* const* channels) = 0;
  // The same on single-precision samples; the arithmetic and filter memory stay double.
  virtual void process(int numSamples, float* const* channels) = 0;
  virtual void applyParams(const FilterParams& block) = 0;
  virtual void setTransitionSamples(int n) = 0;
  // A settled two-channel filter of that direct form adds its stages and their memories,
  // so that it can run in one pass with the filters before and after it; false (nothing
  // added) for any other filter, one gliding or not yet designed, or when they do not fit.
  virtual bool addStereoStages(StereoStages<DirectFormI>&) { return false; }
  virtual bool addStereoStages(StereoStages<DirectFormII>&) { return false; }

  FilterParams& params() { return m_params; }
  const FilterParams& params() const { return m_params; }
  FilterParams defaultParams() const;
  // The highest index whose kind matches, or -1.
  int findParamIndex(int paramKind) const;
  // Stores the block, then redesigns from it.
  void setParams(const FilterParams& block);
  // Stores the value at the parameter of that kind and redesigns; nothing if there is none.
  void setParamByKind(int paramKind, double value);
  // Moves on with every change that could change the stages addStereoStages adds: a new
  // design, a glide begun, advanced or ended, a new transition length. (A change made
  // through design() itself is not seen.)
  uint32_t revision() const { return m_revision; }

protected:
  void revise() { ++m_revision; }

  FilterParams m_params{};

private:
  uint32_t m_revision = 0;
};

template <class Design>
class FilterDesignBase : public Filter
{
public:
  FilterKind kind() const override { return Design::kind; }
  std::string name() const override { return Design::name; }
  int paramCount() const override { return Design::paramCount(); }
  ParamInfo paramInfo(int index) const override { return Design::paramInfo(index); }
  std::vector<PoleZeroPair> poleZeros() const override { return m_design.poleZeros(); }
  Complex response(double normalizedFrequency) const override { return m_design.response(normalizedFrequency); }
  void applyParams(const FilterParams& block) override
  {
    m_design.setup(block);
    this->revise();
  }
  void setTransitionSamples(int) override {}

  const Design& design() const { return m_design; }
  Design& design() { return m_design; }

protected:
  Design m_design;
};

template <class Design, int Channels, class StateType>
class FilterDesign : public FilterDesignBase<Design>
{
public:
  using State = typename Design::template State<StateType>;

  int channelCount() const override { return Channels; }
  void reset() override
  {
    for (State& s : m_states)
      s.reset();
  }
  bool memoryFinite() const override
  {
    bool all = true;
    for (const State& s : m_states)
      all &= s.finite();
    return all;
  }
  void process(int numSamples, double* const* channels) override { processRange(0, numSamples, channels); }
  void process(int numSamples, float* const* channels) override { processRange(0, numSamples, channels); }
  bool addStereoStages(StereoStages<DirectFormI>& list) override { return addStagesOfForm(list); }
  bool addStereoStages(StereoStages<DirectFormII>& list) override { return addStagesOfForm(list); }

  const State& state(int channel) const { return m_states[channel]; }

protected:
  // Samples begin .. end-1 of every channel through the main design, channel by channel.
  template <class Sample>
  void processRange(int begin, int end, Sample* const* channels)
  {
    if (end <= begin)
      return;
    if constexpr (Channels == 2 && std::is_same_v<Sample, double>)
    {
      // A stereo block: both channels in one pass. (One buffer given for both channels
      // filters it twice in a row, which only the per-sample loop below does.)
      if (channels[0] != channels[1])
      {
        StereoStages<StateType> stages;
        if (addOwnStages(stages))
        {
          stages.process(channels[0], channels[1], begin, end);
          return;
        }
      }
    }
    // The channels are independent, so running them side by side gives the same result
    // as one after the other while the processor overlaps their recursions. Local copies
    // of the memory stay in registers (the samples might alias the members).
    State local[Channels];
    std::copy(m_states, m_states + Channels, local);
    for (int i = begin; i < end; ++i)
      for (int c = 0; c < Channels; ++c)
        channels[c][i] = static_cast<Sample>(this->m_design.processSample(local[c], channels[c][i]));
    std::copy(local, local + Channels, m_states);
  }

  template <class Form>
  bool addStagesOfForm(StereoStages<Form>& list)
  {
    if constexpr (std::is_same_v<Form, StateType>)
      return addOwnStages(list);
    else
      return false;
  }

  bool addOwnStages(StereoStages<StateType>& list)
  {
    if constexpr (Channels == 2)
      return this->m_design.addStages(list, m_states[0], m_states[1]);
    else
      return false;
  }

  State m_states[Channels];
};

// Parameter changes glide: a new block is reached by a straight-line ramp of all of the
// design's parameters over transitionSamples samples, redesigning on every sample of the
// ramp. The filter memory is shared by the ramp and the settled filter, so the hand-over
// is seamless.
template <class Design, int Channels, class StateType>
class SmoothedFilterDesign : public FilterDesign<Design, Channels, StateType>
{
  using State = typename FilterDesign<Design, Channels, StateType>::State;

public:
  explicit SmoothedFilterDesign(int transitionSamples = 512)
      : m_transitionSamples(std::max(transitionSamples, 0))
  {
  }

  // The first block takes effect at once; every later one starts a full ramp from the
  // values reached so far.
  void applyParams(const FilterParams& block) override
  {
    if (m_remainingSamples < 0)
    {
      m_remainingSamples = 0;
      m_transitionParams = block;
    }
    else
    {
      m_remainingSamples = m_transitionSamples;
      if (m_remainingSamples == 0)
        m_transitionParams = block;
    }
    this->m_design.setup(block);
    this->revise();
  }

  // Restarts any ramp with the new length. Before the first block there is nothing to
  // ramp from, so only the length is kept. A length of 0 settles at once, on the target.
  void setTransitionSamples(int n) override
  {
    m_transitionSamples = std::max(n, 0);
    this->revise();
    if (m_remainingSamples < 0)
      return;
    m_remainingSamples = m_transitionSamples;
    if (m_remainingSamples == 0)
      m_transitionParams = this->m_params;
  }

  void process(int numSamples, double* const* channels) override { processSmoothed(numSamples, channels); }
  void process(int numSamples, float* const* channels) override { processSmoothed(numSamples, channels); }
  // Only a settled filter runs with others: a ramp redesigns on every sample.
  bool addStereoStages(StereoStages<DirectFormI>& list) override
  {
    return m_remainingSamples == 0 && FilterDesign<Design, Channels, StateType>::addStereoStages(list);
  }
  bool addStereoStages(StereoStages<DirectFormII>& list) override
  {
    return m_remainingSamples == 0 && FilterDesign<Design, Channels, StateType>::addStereoStages(list);
  }

  const FilterParams& transitionParams() const { return m_transitionParams; }
  int transitionSamples() const { return m_transitionSamples; }
  int remainingSamples() const { return m_remainingSamples; }
  // The design the last sample of a glide ran with.
  const Design& transitionDesign() const { return m_glide[m_usedGlide]; }
  // The designs of a stretch of a glide's samples: two groups of four lanes, whose
  // computations overlap.
  static constexpr int kGlideChunk = 8;
  Design& glideDesign(int j) { return m_glide[j]; }

private:
  template <class Sample>
  void processSmoothed(int numSamples, Sample* const* channels)
  {
    // Before the first block nothing is designed: the samples pass unchanged.
    if (numSamples <= 0 || m_remainingSamples < 0)
      return;
    const int k = std::min(m_remainingSamples, numSamples);
    // The redesigns and the filtering, compiled with the AVX encoding where the processor
    // has it: the same operations, fewer register copies.
    if (k > 0)
    {
      Halvaren::WithWideEncoding([&] { glide(k, channels); });
      this->revise();
    }
    this->processRange(k, numSamples, channels);
  }

  // The first k samples of the block, which the glide's ramp covers, and the ramp's
  // values reached after them.
  template <class Sample>
  void glide(int k, Sample* const* channels)
  {
    const int n = Design::paramCount();
    double step[8];
    for (int i = 0; i < n; ++i)
    {
      step[i] = (this->m_params[i] - m_transitionParams[i]) / m_remainingSamples;
      // A value that was not a number cannot be ramped from: it jumps to the target.
      if (!std::isfinite(step[i]))
      {
        m_transitionParams[i] = this->m_params[i];
        step[i] = 0;
      }
    }
    // The values reached and the filter memory as local copies, which the samples and
    // the design cannot alias, so that they stay in registers between the redesigns.
    FilterParams reached = m_transitionParams;
    State local[Channels];
    std::copy(this->m_states, this->m_states + Channels, local);
    for (int s = 0; s < k; s += kGlideChunk)
    {
      const int stretch = std::min(kGlideChunk, k - s);
      // Each sample of the stretch has a design of its own, each part of the redesign
      // (prepare, map, finish) runs for all of them before the next part, and the
      // samples are filtered last: the redesigns, which do not depend on one another,
      // overlap. A design builds on the block the sample before accepted, and a sample
      // whose block or layout is refused keeps the coefficients the sample before used,
      // as one design redesigned on every sample would.
      bool prepared[kGlideChunk];
      for (int j = 0; j < stretch; ++j)
      {
        for (int i = 0; i < n; ++i)
          reached[i] += step[i];
        m_glide[j].accepted = m_glide[m_lastGlide].accepted;
        prepared[j] = m_glide[j].prepare(reached);
        m_lastGlide = j;
      }
      int uses[kGlideChunk];
      if (finishInLanes(prepared, stretch))
      {
        for (int j = 0; j < stretch; ++j)
          uses[j] = j;
      }
      else
      {
        for (int j = 0; j < stretch; ++j)
          if (prepared[j])
            m_glide[j].map();
        for (int j = 0; j < stretch; ++j)
        {
          const int before = j == 0 ? m_usedGlide : uses[j - 1];
          uses[j] = prepared[j] && m_glide[j].finish() ? j : before;
        }
      }
      filterStretch(local, channels, s, stretch, uses);
      m_usedGlide = uses[stretch - 1];
    }
    std::copy(local, local + Channels, this->m_states);
    m_transitionParams = reached;
    m_remainingSamples -= k;
    // Lands exactly on the target, without the rounding the steps left.
    if (m_remainingSamples == 0)
      m_transitionParams = this->m_params;
  }

  // map and finish of a whole stretch of prepared designs in the lanes, four at a time,
  // where the design has them (Design::mapAndFinishFour) and the processor runs them.
  // False where the stretch must run one by one (which sets a group the lanes already set
  // the same again).
  bool finishInLanes(const bool (&prepared)[kGlideChunk], int stretch)
  {
    if constexpr (Halvaren::kFourLaneLoops)
    {
      static_assert(kGlideChunk % 4 == 0);
      if (stretch != kGlideChunk || !Halvaren::WideLanes())
        return false;
      for (bool p : prepared)
        if (!p)
          return false;
      for (int j = 0; j < kGlideChunk; j += 4)
        if (!Design::mapAndFinishFour(m_glide + j))
          return false;
      return true;
    }
    return false;
  }

  // Samples s .. s+count-1 of the channels, each through the glide design uses names.
  // Two separate channels of doubles run side by side in the lanes of a pair, each lane
  // computing what its channel's own pass computes.
  template <class Sample>
  void filterStretch(State (&local)[Channels], Sample* const* channels, int s, int count, const int* uses)
  {
    if constexpr (Channels == 2 && std::is_same_v<Sample, double>)
    {
      if (channels[0] != channels[1])
      {
        constexpr int kStages = State::kStages;
        typename StateType::Pair memory[kStages];
        for (int k = 0; k < kStages; ++k)
          memory[k].load(local[0].memories()[k], local[1].memories()[k]);
        for (int j = 0; j < count; ++j)
        {
          int stages;
          const BiquadStage* list = m_glide[uses[j]].stageList(stages);
          Halvaren::Pair x = _mm_loadh_pd(_mm_load_sd(channels[0] + s + j), channels[1] + s + j);
          for (int k = 0; k < stages; ++k)
          {
            StagePair coefficients;
            coefficients.load(list[k]);
            x = memory[k].step(coefficients, x);
          }
          _mm_storel_pd(channels[0] + s + j, x);
          _mm_storeh_pd(channels[1] + s + j, x);
        }
        for (int k = 0; k < kStages; ++k)
          memory[k].store(local[0].memories()[k], local[1].memories()[k]);
        return;
      }
    }
    for (int j = 0; j < count; ++j)
      for (int c = Channels - 1; c >= 0; --c)
        channels[c][s + j] = static_cast<Sample>(m_glide[uses[j]].processSample(local[c], channels[c][s + j]));
  }

  FilterParams m_transitionParams = Design::defaultParams();
  Design m_glide[kGlideChunk];
  // The design the last sample prepared, and the one whose coefficients it used.
  int32_t m_lastGlide = 0;
  int32_t m_usedGlide = 0;
  int32_t m_transitionSamples;
  int32_t m_remainingSamples = -1;
};

// The stages of a list of settled stereo filters of one direct form (addStereoStages),
// kept from block to block: gathering asks every filter anew, a virtual call and a copy
// of its pointers each, while a unit's filters mostly stay as they are for many blocks.
// They are gathered again when a filter of the list is another one or its revision has
// moved since, so that what runs is always what a fresh gathering would give.
template <class Form>
class GatheredStages
{
public:
  // The filters' stages in list order, or null (nothing kept) where they cannot run as one
  // cascade: a filter gliding, of another form, or more stages than a list holds.
  const StereoStages<Form>* gather(std::initializer_list<Filter*> filters)
  {
    if (matches(filters))
      return &m_stages;
    m_count = -1;
    if (filters.size() > std::size(m_filters))
      return nullptr;
    m_stages = StereoStages<Form>{};
    int n = 0;
    for (Filter* f : filters)
    {
      if (!f->addStereoStages(m_stages))
        return nullptr;
      m_filters[n] = f;
      m_revisions[n] = f->revision();
      ++n;
    }
    m_count = n;
    return &m_stages;
  }
  // Gathers anew next time, for a filter that may have been replaced at the same address.
  void forget() { m_count = -1; }

private:
  bool matches(std::initializer_list<Filter*> filters) const
  {
    if (m_count != static_cast<int>(filters.size()))
      return false;
    int k = 0;
    for (const Filter* f : filters)
    {
      if (f != m_filters[k] || f->revision() != m_revisions[k])
        return false;
      ++k;
    }
    return true;
  }

  StereoStages<Form> m_stages;
  int m_count = -1; // -1: nothing kept
  const Filter* m_filters[StereoStages<Form>::kCapacity] = {};
  uint32_t m_revisions[StereoStages<Form>::kCapacity] = {};
};
} // namespace Dsp
