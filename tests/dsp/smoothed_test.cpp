#include "DspTestSupport.h"

#include "core/Lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>


using namespace Dsp;
using DspTest::block;

namespace
{
using ChebyLP = ChebyshevI::Design::LowPass<4>;
using Smoothed = SmoothedFilterDesign<ChebyLP, 2, DirectFormI>;


// The ramp as it should sound: every sample through a design built afresh from the
// straight-line value at that sample, over one shared filter memory.
std::vector<double> referenceRamp(const std::vector<double>& x, FilterParams from, FilterParams to, int length)
{
  CascadeState<DirectFormI, ChebyLP::maxStages> state;
  std::vector<double> y(x.size());
  for (size_t s = 0; s < x.size(); ++s)
  {
    FilterParams p = to;
    if (int(s) < length)
      for (int i = 0; i < 4; ++i)
        p[i] = from[i] + (to[i] - from[i]) * double(s + 1) / length;
    ChebyLP design;
    design.setup(p);
    y[s] = state.process(x[s], design.cascade);
  }
  return y;
}
} // namespace

TEST(SmoothedFilter, FirstBlockTakesEffectAtOnce)
{
  const FilterParams p = block({44100, 4, 1500, 0.5});
  Smoothed smoothed;
  FilterDesign<ChebyLP, 2, DirectFormI> plain;
  smoothed.setParams(p);
  plain.setParams(p);
  EXPECT_EQ(smoothed.remainingSamples(), 0);
  const std::vector<double> x = DspTest::noise(1000, 3);
  EXPECT_EQ(DspTest::run(smoothed, x, 100), DspTest::run(plain, x, 100));
}

TEST(SmoothedFilter, RampFollowsAStraightLineAcrossBlocks)
{
  const FilterParams from = block({44100, 4, 1000, 0.5});
  const FilterParams to = block({44100, 4, 2000, 0.5});
  Smoothed f;
  f.setParams(from);
  f.setParams(to);
  ASSERT_EQ(f.remainingSamples(), 512);

  std::vector<double> x = DspTest::noise(600, 3);
  const std::vector<double> want = referenceRamp(x, from, to, 512);
  for (int call = 1; call <= 6; ++call)
  {
    double* ch[2] = {x.data() + (call - 1) * 100, x.data() + (call - 1) * 100};
    std::vector<double> right(ch[0], ch[0] + 100);
    ch[1] = right.data();
    f.process(100, ch);
    if (call < 6)
    {
      EXPECT_EQ(f.remainingSamples(), 512 - 100 * call);
      EXPECT_NEAR(f.transitionParams()[2], 1000 + 1000.0 * 100 * call / 512, 1e-9);
    }
  }
  EXPECT_EQ(f.remainingSamples(), 0);
  EXPECT_EQ(f.transitionParams(), f.params());
  for (size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(x[i], want[i], 1e-12) << i;
}

TEST(SmoothedFilter, NewBlockMidRampRestartsFromTheValueReached)
{
  Smoothed f;
  f.setParams(block({44100, 4, 1000, 0.5}));
  f.setParams(block({44100, 4, 2000, 0.5}));
  DspTest::run(f, std::vector<double>(200, 0.0), 64);
  EXPECT_NEAR(f.transitionParams()[2], 1390.625, 1e-9);
  f.setParams(block({44100, 4, 500, 0.5}));
  EXPECT_EQ(f.remainingSamples(), 512);
  DspTest::run(f, std::vector<double>(511, 0.0));
  EXPECT_NEAR(f.transitionParams()[2], 1390.625 + (500 - 1390.625) * 511 / 512, 1e-9);
  DspTest::run(f, std::vector<double>(1, 0.0));
  EXPECT_EQ(f.transitionParams()[2], 500);
}

TEST(SmoothedFilter, RestartingASettledRampChangesNothingAudible)
{
  const FilterParams p = block({44100, 2, 3000, 1});
  Smoothed a, b;
  a.setParams(p);
  b.setParams(p);
  a.setTransitionSamples(2048);
  EXPECT_EQ(a.remainingSamples(), 2048);
  const std::vector<double> x = DspTest::noise(2500, 3);
  EXPECT_EQ(DspTest::run(a, x, 300), DspTest::run(b, x, 300));
}

TEST(SmoothedFilter, ResetDuringARampKeepsTheRampGoing)
{
  Smoothed f;
  f.setParams(block({44100, 4, 1000, 0.5}));
  f.setParams(block({44100, 4, 2000, 0.5}));
  DspTest::run(f, DspTest::noise(100, 3));
  const double reached = f.transitionParams()[2];
  f.reset();
  EXPECT_EQ(f.remainingSamples(), 412);
  EXPECT_EQ(f.transitionParams()[2], reached);
  EXPECT_EQ(f.state(0).records[0].y1, 0);
  EXPECT_EQ(f.state(1).records[1].x1, 0);
}

namespace
{
// A ramp as one design redesigned on every sample gives it, the values reached by the
// same additions; a refused block leaves that design as the sample before left it.
template <class Design>
std::vector<double> oneDesignRamp(const std::vector<double>& x, const FilterParams& from, const FilterParams& to,
                                  int length)
{
  Design design;
  typename Design::template State<DirectFormII> state;
  FilterParams reached = from;
  std::vector<double> y(x.size());
  for (size_t s = 0; s < x.size(); ++s)
  {
    for (int i = 0; i < Design::paramCount(); ++i)
      reached[i] += (to[i] - from[i]) / length;
    design.setup(int(s) < length ? reached : to);
    y[s] = design.processSample(state, x[s]);
  }
  return y;
}

template <class Design>
void ExpectRampAsOneDesign(const FilterParams& from, const FilterParams& to, int blockSize)
{
  const std::vector<double> x = DspTest::noise(600, 7);
  // The reference as the baseline encoding computes it; the ramp at both encodings (the
  // AVX one where the processor has AVX2).
  Halvaren::ForceTwoLanes(true);
  const std::vector<double> want = oneDesignRamp<Design>(x, from, to, 512);
  for (bool baseline : {true, false})
  {
    Halvaren::ForceTwoLanes(baseline);
    SmoothedFilterDesign<Design, 2, DirectFormII> f(512);
    f.setParams(from);
    f.setParams(to);
    const std::vector<double> got = DspTest::run(f, x, blockSize);
    // Before the end of the ramp, where the settled design takes over.
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 512),
              std::vector<double>(want.begin(), want.begin() + 512))
      << Design::name << " in blocks of " << blockSize << (baseline ? ", baseline encoding" : ", widest encoding");
  }
  Halvaren::ForceTwoLanes(false);
}
} // namespace

// The samples of a ramp are redesigned several at a time, each in a design of its own,
// and still sound as one design redesigned on every sample: also where the ramp passes
// through values a design refuses (a sample rate below 0 refuses the block, a Q below 0
// keeps the one before), in blocks of any length, with or without the AVX encoding. Every
// value's step over 512 samples is exact, so the step each block takes again from the
// value reached is the reference's.
TEST(SmoothedFilter, RampSoundsAsOneDesignRedesignedOnEverySample)
{
  for (int blockSize : {512, 100, 7, 1})
  {
    ExpectRampAsOneDesign<ChebyLP>(block({44100, 4, 1000, 0.5}), block({44100, 4, 3000, 0.5}), blockSize);
    ExpectRampAsOneDesign<ChebyLP>(block({44100, 4, 1000, 0.5}), block({-30000, 4, 3000, 2}), blockSize);
    ExpectRampAsOneDesign<ChebyshevI::Design::HighPass<4>>(block({44100, 2, 200, 1}), block({44100, 2, 9000, 1}),
                                                           blockSize);
    ExpectRampAsOneDesign<Butterworth::Design::BandStop<2>>(block({48000, 2, 800, 300}),
                                                            block({48000, 2, 5000, -900}), blockSize);
    ExpectRampAsOneDesign<RBJ::Design::BandPass1>(block({48000, 1000, 2}), block({48000, 3000, -2}), blockSize);
    ExpectRampAsOneDesign<RBJ::Design::LowPass>(block({44100, 300, 0.5}), block({44100, 12300, 4.5}), blockSize);
    ExpectRampAsOneDesign<RBJ::Design::HighPass>(block({44100, 9000, 3}), block({44100, 40, 0.5}), blockSize);
    ExpectRampAsOneDesign<RBJ::Design::BandStop>(block({96000, 200, 1}), block({-96000, 20000, 8}), blockSize);
  }
}

// A cutoff gliding alone is redesigned four samples at a time where the processor has
// AVX2; it still sounds as one design redesigned on every sample, for every cascade design
// that glides that way: odd orders, whose real pole needs the careful division, cutoffs
// held at the top of the band, the reference point at 0 or at half the sample rate, shelves,
// and prototypes that glide as well or are refused on the way.
TEST(SmoothedFilter, GlidingCutoffsSoundAsOneDesignRedesignedOnEverySample)
{
  namespace Bw = Butterworth::Design;
  for (int blockSize : {512, 100, 7})
  {
    ExpectRampAsOneDesign<ChebyLP>(block({44100, 3, 500, 1}), block({44100, 3, 20980, 1}), blockSize);
    ExpectRampAsOneDesign<ChebyLP>(block({44100, 1, 20980, 2}), block({44100, 1, 500, 2}), blockSize);
    ExpectRampAsOneDesign<ChebyshevI::Design::HighPass<4>>(block({48000, 4, 20, 0.5}), block({48000, 4, 23060, 0.5}),
                                                           blockSize);
    ExpectRampAsOneDesign<ChebyshevI::Design::HighPass<4>>(block({48000, 3, 23060, 0.5}), block({48000, 3, 20, 3}),
                                                           blockSize);
    ExpectRampAsOneDesign<Bw::HighPass<4>>(block({44100, 2, 100, 0}), block({-44100, 2, 10340, 0}), blockSize);
    ExpectRampAsOneDesign<Bw::LowShelf<4>>(block({48000, 2, 200, 6}), block({48000, 2, 5320, 6}), blockSize);
    ExpectRampAsOneDesign<Bw::HighShelf<4>>(block({48000, 3, 5320, -12}), block({48000, 3, 200, 12}), blockSize);
    ExpectRampAsOneDesign<Bessel::Design::LowPass<4>>(block({44100, 4, 300, 0}), block({44100, 4, 15148, 0}),
                                                      blockSize);
    ExpectRampAsOneDesign<Bessel::Design::HighPass<4>>(block({44100, 3, 15148, 0}), block({44100, 3, 300, 0}),
                                                       blockSize);
  }
}

TEST(SmoothedFilter, SampleRateAndOrderRampLikeEveryOtherValue)
{
  Smoothed f;
  f.setParams(block({44100, 2, 1000, 0.5}));
  f.setParams(block({48000, 4, 1000, 0.5}));
  struct Step
  {
    int samples;
    int order;
  };
  int done = 0;
  for (Step s : {Step{100, 2}, Step{200, 3}, Step{211, 3}, Step{1, 4}})
  {
    DspTest::run(f, std::vector<double>(s.samples, 0.0));
    done += s.samples;
    EXPECT_EQ(f.transitionDesign().prototype.cachedOrder, s.order) << done;
    if (done < 512)
    {
      EXPECT_NEAR(f.transitionParams()[0], 44100 + 3900.0 * done / 512, 1e-6);
    }
  }
  EXPECT_EQ(f.transitionParams()[0], 48000);
}

TEST(SmoothedFilter, FrequencyRampNeverRebuildsThePrototype)
{
  Smoothed f;
  f.setParams(block({44100, 4, 1000, 0.5}));
  f.setParams(block({44100, 4, 8000, 0.5}));
  // Every design of the glide has built its prototype once; each gets a marker, which a
  // rebuild would overwrite.
  DspTest::run(f, std::vector<double>(Smoothed::kGlideChunk, 0.0));
  const Complex marker = f.glideDesign(0).prototype.layout.pairs[0].pole1 * 1.0000001;
  for (int j = 0; j < Smoothed::kGlideChunk; ++j)
    f.glideDesign(j).prototype.layout.pairs[0].pole1 = marker;
  DspTest::run(f, std::vector<double>(300, 0.0));
  for (int j = 0; j < Smoothed::kGlideChunk; ++j)
    EXPECT_EQ(f.glideDesign(j).prototype.layout.pairs[0].pole1, marker) << j;
}

TEST(SmoothedFilter, BeforeTheFirstBlockSamplesPassUnchanged)
{
  Smoothed f;
  const std::vector<double> x = DspTest::noise(300, 3);
  EXPECT_EQ(DspTest::run(f, x), x);

  // A length set before any block only sets the length: the first block still applies
  // at once, and the next one ramps over the new length.
  f.setTransitionSamples(64);
  EXPECT_EQ(DspTest::run(f, x), x);
  f.setParams(block({44100, 2, 1000, 1}));
  EXPECT_EQ(f.remainingSamples(), 0);
  f.setParams(block({44100, 2, 3000, 1}));
  EXPECT_EQ(f.remainingSamples(), 64);
}

TEST(SmoothedFilter, ZeroLengthSettlesOnTheTarget)
{
  Smoothed f;
  f.setParams(block({44100, 2, 1000, 1}));
  f.setParams(block({44100, 2, 3000, 1}));
  DspTest::run(f, std::vector<double>(10, 0.0));
  f.setTransitionSamples(0);
  EXPECT_EQ(f.remainingSamples(), 0);
  EXPECT_EQ(f.transitionParams(), f.params());
  f.setTransitionSamples(-5);
  EXPECT_EQ(f.transitionSamples(), 0);
  f.setParams(block({44100, 2, 5000, 1}));
  EXPECT_EQ(f.remainingSamples(), 0);
  EXPECT_EQ(f.transitionParams(), f.params());

  // A later ramp starts from the settled values, not from where the cut-off ramp stood.
  f.setTransitionSamples(100);
  f.setParams(block({44100, 2, 6000, 1}));
  DspTest::run(f, std::vector<double>(1, 0.0));
  EXPECT_NEAR(f.transitionParams()[2], 5010, 1e-9);
}

TEST(SmoothedFilter, RampsRecoverFromANaNValue)
{
  Smoothed f;
  f.setParams(block({44100, 2, 1000, 1}));
  f.setParams(block({44100, 2, std::nan(""), 1}));
  std::vector<double> y = DspTest::run(f, DspTest::noise(600, 3), 100);
  f.setParams(block({44100, 2, 3000, 1}));
  const std::vector<double> more = DspTest::run(f, DspTest::noise(600, 4), 100);
  y.insert(y.end(), more.begin(), more.end());
  for (double v : y)
    ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(f.transitionParams(), f.params());

  Smoothed settled;
  settled.setParams(block({44100, 2, 3000, 1}));
  EXPECT_EQ(f.response(0.05), settled.response(0.05));
}

namespace
{
using Shelf = Butterworth::Design::LowShelf<2>;
using Band = Butterworth::Design::BandShelf<2>;
using RbjBand = RBJ::Design::BandPass1;

// Three settled stereo filters of one direct form: a low shelf, a band shelf (two stages)
// and a Chebyshev low pass (two stages).
std::vector<std::unique_ptr<Filter>> settledSeries()
{
  std::vector<std::unique_ptr<Filter>> f;
  f.push_back(std::make_unique<SmoothedFilterDesign<Shelf, 2, DirectFormI>>(512));
  f.push_back(std::make_unique<SmoothedFilterDesign<Band, 2, DirectFormI>>(512));
  f.push_back(std::make_unique<Smoothed>(512));
  f[0]->setParams(block({48000, 2, 300, 6}));
  f[1]->setParams(block({48000, 2, 1200, 600, -4}));
  f[2]->setParams(block({48000, 4, 5000, 0.5}));
  return f;
}

// Two settled filters of the other form: one stage (RBJ) and two (Chebyshev).
std::vector<std::unique_ptr<Filter>> settledPair()
{
  std::vector<std::unique_ptr<Filter>> f;
  f.push_back(std::make_unique<SmoothedFilterDesign<RbjBand, 2, DirectFormII>>(512));
  f.push_back(std::make_unique<SmoothedFilterDesign<ChebyLP, 2, DirectFormII>>(512));
  f[0]->setParams(block({48000, 900, 2}));
  f[1]->setParams(block({48000, 4, 3000, 1}));
  return f;
}

// Blocks of several lengths over 700 samples.
constexpr int kBlockStarts[] = {0, 100, 163, 600, 700};
} // namespace

// Settled filters in series, their stages gathered into one cascade, give exactly what
// the filters give one after the other, block after block.
TEST(StereoStages, OneCascadeEqualsTheFiltersOneAfterAnother)
{
  auto apart = settledSeries();
  auto together = settledSeries();
  std::vector<double> l1 = DspTest::noise(700, 5), r1 = DspTest::noise(700, 6);
  std::vector<double> l2 = l1, r2 = r1;
  for (int k = 0; k + 1 < int(std::size(kBlockStarts)); ++k)
  {
    const int from = kBlockStarts[k], n = kBlockStarts[k + 1] - from;
    double* ch[2] = {l1.data() + from, r1.data() + from};
    for (auto& f : apart)
      f->process(n, ch);
    StereoStages<DirectFormI> series;
    for (auto& f : together)
      ASSERT_TRUE(f->addStereoStages(series));
    series.process(l2.data(), r2.data(), from, from + n);
  }
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);
}

// Two cascades in one loop, each on its own block, give exactly what each gives alone;
// so does a cascade too long to run alongside (it runs before the other instead).
TEST(StereoStages, AlongsideEqualsEachCascadeAlone)
{
  for (bool longCascade : {false, true})
  {
    // The first cascade: RBJ (and a Chebyshev low pass); the second: a Chebyshev low pass.
    auto apart = settledPair(), apartExtra = settledPair();
    auto together = settledPair(), togetherExtra = settledPair();
    std::vector<double> a1 = DspTest::noise(700, 1), b1 = DspTest::noise(700, 2);
    std::vector<double> c1 = DspTest::noise(700, 3), d1 = DspTest::noise(700, 4);
    std::vector<double> a2 = a1, b2 = b1, c2 = c1, d2 = d1;
    for (int k = 0; k + 1 < int(std::size(kBlockStarts)); ++k)
    {
      const int from = kBlockStarts[k], n = kBlockStarts[k + 1] - from;
      double* first[2] = {a1.data() + from, b1.data() + from};
      double* second[2] = {c1.data() + from, d1.data() + from};
      apart[0]->process(n, first);
      if (longCascade)
        apartExtra[1]->process(n, first);
      apart[1]->process(n, second);
      StereoStages<DirectFormII> one, other;
      ASSERT_TRUE(together[0]->addStereoStages(one));
      ASSERT_TRUE(!longCascade || togetherExtra[1]->addStereoStages(one));
      ASSERT_TRUE(together[1]->addStereoStages(other));
      one.processAlongside(other, a2.data(), b2.data(), c2.data(), d2.data(), from, from + n);
    }
    EXPECT_EQ(a1, a2) << longCascade;
    EXPECT_EQ(b1, b2) << longCascade;
    EXPECT_EQ(c1, c2) << longCascade;
    EXPECT_EQ(d1, d2) << longCascade;
  }
}

// Only settled filters of the list's form join it, and only while they fit.
TEST(StereoStages, GlidingFiltersOtherFormsAndOverflowAreRefused)
{
  auto series = settledSeries();
  StereoStages<DirectFormII> otherForm;
  EXPECT_FALSE(series[0]->addStereoStages(otherForm));
  series[2]->setParams(block({48000, 4, 2500, 0.5})); // a ramp begins
  StereoStages<DirectFormI> list;
  EXPECT_FALSE(series[2]->addStereoStages(list));
  Smoothed unset(512);
  EXPECT_FALSE(unset.addStereoStages(list)); // no parameters yet
  // Five two-stage band shelves fill eight stages and overflow on the fifth.
  std::vector<std::unique_ptr<Filter>> bands;
  for (int i = 0; i < 5; ++i)
  {
    bands.push_back(std::make_unique<SmoothedFilterDesign<Band, 2, DirectFormI>>(512));
    bands.back()->setParams(block({48000, 2, 1200, 600, -4}));
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(bands[i]->addStereoStages(list)) << i;
  EXPECT_FALSE(bands[4]->addStereoStages(list));
}

// A NaN or an infinity in either channel stays in the memory of a recursive filter, and
// memoryFinite tells so for cascades and single stages of both forms until a reset; so
// does the stereo stage list the filter's stages join, which looks at its own stages only.
TEST(FilterMemory, FiniteUntilANonFiniteSampleThenAgainAfterAReset)
{
  auto expectFinite = [](Filter& f, bool finite, const char* when) {
    EXPECT_EQ(f.memoryFinite(), finite) << f.name() << " " << when;
    StereoStages<DirectFormI> first;
    StereoStages<DirectFormII> second;
    const bool inFirst = f.addStereoStages(first), inSecond = f.addStereoStages(second);
    ASSERT_TRUE(inFirst || inSecond) << f.name();
    EXPECT_EQ(inFirst ? first.memoriesFinite() : second.memoriesFinite(), finite) << f.name() << " " << when;
  };
  for (double poison : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
    for (int channel : {0, 1})
    {
      auto filters = settledSeries();
      for (auto& f : settledPair())
        filters.push_back(std::move(f));
      for (auto& f : filters)
      {
        std::vector<double> l = DspTest::noise(64, 1), r = DspTest::noise(64, 2);
        double* ch[2] = {l.data(), r.data()};
        f->process(64, ch);
        expectFinite(*f, true, "on noise");
        (channel == 0 ? l : r)[10] = poison;
        f->process(64, ch);
        expectFinite(*f, false, channel == 0 ? "poisoned on the left" : "poisoned on the right");
        f->reset();
        expectFinite(*f, true, "after a reset");
      }
    }
}

namespace
{
// count stages of one direct form, each with its memory of two channels, from RBJ
// sections of several kinds, cutoffs and Qs.
template <class Form>
struct StageList
{
  BiquadStage stages[StereoStages<Form>::kCapacity];
  Form left[StereoStages<Form>::kCapacity];
  Form right[StereoStages<Form>::kCapacity];

  explicit StageList(int count)
  {
    for (int k = 0; k < count; ++k)
    {
      const FilterParams p = block({48000, 150.0 * (k + 1) * (k + 1), 0.6 + 0.4 * k});
      if (k % 2 == 0)
      {
        RBJ::Design::LowPass d;
        d.setup(p);
        stages[k] = d.stage;
      }
      else
      {
        RBJ::Design::BandStop d;
        d.setup(p);
        stages[k] = d.stage;
      }
    }
  }
};

// Every sample of both channels through count stages one after another, one channel at
// a time: what the gathered stages must give.
template <class Form>
void runOneByOne(StageList<Form>& list, int count, std::vector<double>& a, std::vector<double>& b, int from, int to)
{
  for (int i = from; i < to; ++i)
    for (int k = 0; k < count; ++k)
    {
      a[i] = list.left[k].step(list.stages[k], a[i]);
      b[i] = list.right[k].step(list.stages[k], b[i]);
    }
}

// Blocks of many lengths: single frames, short blocks, blocks around the shortest a
// skewed pass takes and around the steps its stages need to fill (up to 14 for eight
// stages), and blocks longer than its filling and emptying.
constexpr int kPieces[] = {1, 63, 64, 65, 3, 200, 512, 100, 2, 15, 16, 17, 20, 21, 22, 31, 32, 33, 18};

int TotalOfPieces()
{
  int total = 0;
  for (int n : kPieces)
    total += n;
  return total;
}

template <class Form>
void ExpectSameMemories(const StageList<Form>& apart, const StageList<Form>& together, int count)
{
  for (int k = 0; k < count; ++k)
    for (auto member : Form::template Memory<double>::members)
    {
      EXPECT_EQ(apart.left[k].*member, together.left[k].*member) << "stage " << k << " of " << count;
      EXPECT_EQ(apart.right[k].*member, together.right[k].*member) << "stage " << k << " of " << count;
    }
}

template <class Form>
void ExpectGatheredStagesAsOneByOne(int count)
{
  StageList<Form> apart(count), together(count);
  std::vector<double> a1 = DspTest::noise(TotalOfPieces(), 11), b1 = DspTest::noise(TotalOfPieces(), 12);
  std::vector<double> a2 = a1, b2 = b1;
  int from = 0;
  for (int n : kPieces)
  {
    runOneByOne(apart, count, a1, b1, from, from + n);
    StereoStages<Form> list;
    ASSERT_TRUE(list.add(together.stages, together.left, together.right, count));
    list.process(a2.data(), b2.data(), from, from + n);
    from += n;
  }
  EXPECT_EQ(a1, a2) << count << " stages";
  EXPECT_EQ(b1, b2) << count << " stages";
  ExpectSameMemories(apart, together, count);
}

// Two lists of the given counts alongside, each on its own channels, or (fromOneSignal)
// both reading one signal and writing channels of their own, which hold other values
// before.
template <class Form>
void ExpectAlongsideAsOneByOne(int count, int otherCount, bool fromOneSignal)
{
  StageList<Form> apart(count), together(count), otherApart(otherCount), otherTogether(otherCount);
  const int total = TotalOfPieces();
  std::vector<double> a1 = DspTest::noise(total, 1), b1 = DspTest::noise(total, 2);
  std::vector<double> c1 = fromOneSignal ? a1 : DspTest::noise(total, 3);
  std::vector<double> d1 = fromOneSignal ? b1 : DspTest::noise(total, 4);
  const std::vector<double> x = a1, y = b1;
  std::vector<double> a2 = a1, b2 = b1, c2 = c1, d2 = d1;
  if (fromOneSignal)
    for (std::vector<double>* channel : {&a2, &b2, &c2, &d2})
      channel->assign(size_t(total), 0.5);
  int from = 0;
  for (int n : kPieces)
  {
    runOneByOne(apart, count, a1, b1, from, from + n);
    runOneByOne(otherApart, otherCount, c1, d1, from, from + n);
    StereoStages<Form> list, otherList;
    ASSERT_TRUE(list.add(together.stages, together.left, together.right, count));
    ASSERT_TRUE(otherList.add(otherTogether.stages, otherTogether.left, otherTogether.right, otherCount));
    if (fromOneSignal)
      list.processAlongsideFrom(x.data(), y.data(), otherList, a2.data(), b2.data(), c2.data(), d2.data(), from,
                                from + n);
    else
      list.processAlongside(otherList, a2.data(), b2.data(), c2.data(), d2.data(), from, from + n);
    from += n;
  }
  EXPECT_TRUE(a1 == a2 && b1 == b2 && c1 == c2 && d1 == d2)
    << count << " stages beside " << otherCount << (fromOneSignal ? ", from one signal" : "");
  ExpectSameMemories(apart, together, count);
  ExpectSameMemories(otherApart, otherTogether, otherCount);
}
} // namespace

// Gathered stages of either form, at every count up to the capacity and in blocks of many
// lengths, alone or alongside another list, give each channel exactly what its own pass
// through the stages gives, and leave the same memories: in pairs of lanes, and in the
// four-lane passes where the processor has them.
TEST(StereoStages, EveryCountAndBlockLengthEqualsTheStagesOneByOne)
{
  for (bool twoLanes : {true, false})
  {
    SCOPED_TRACE(twoLanes ? "two lanes" : "widest lanes");
    Halvaren::ForceTwoLanes(twoLanes);
    for (int count = 1; count <= StereoStages<DirectFormI>::kCapacity; ++count)
    {
      ExpectGatheredStagesAsOneByOne<DirectFormI>(count);
      ExpectGatheredStagesAsOneByOne<DirectFormII>(count);
      // Alongside a list of one, two or three stages (three run one list after the other),
      // each on its own channels or both from one signal.
      for (int otherCount = 1; otherCount <= 3; ++otherCount)
        for (bool fromOneSignal : {false, true})
        {
          ExpectAlongsideAsOneByOne<DirectFormI>(count, otherCount, fromOneSignal);
          ExpectAlongsideAsOneByOne<DirectFormII>(count, otherCount, fromOneSignal);
        }
    }
  }
  Halvaren::ForceTwoLanes(false);
}

namespace
{
// A list of count stages without feedback (a1 = a2 = 0): all but the last pass their input
// on, and the last one doubles the sum of its last three inputs. A huge finite sample then
// reaches the last stage as it came and makes its output infinite, while (in direct form
// II) its memory stays finite.
template <class Form>
StageList<Form> DoublingList(int count)
{
  StageList<Form> list(count);
  for (int k = 0; k < count; ++k)
  {
    const double b = k + 1 < count ? 0.0 : 2.0;
    list.stages[k] = BiquadStage{1.0, 0.0, 0.0, b, b, k + 1 < count ? 1.0 : 2.0};
  }
  return list;
}
} // namespace

// What a pass returns is what the memories it leaves tell: finite or not, wherever in the
// block a NaN, an infinity or a sample that overflows the last stage's output came (the
// lanes of a four-lane pass's missing stages take that output in, and must not count),
// for every count, alone and alongside another list, in pairs of lanes and in the
// four-lane passes.
TEST(StereoStages, APassTellsWhetherItLeftItsMemoriesFinite)
{
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double poisons[] = {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf, 1e308, -1e308};
  for (bool twoLanes : {true, false})
  {
    Halvaren::ForceTwoLanes(twoLanes);
    for (int count = 1; count <= StereoStages<DirectFormI>::kCapacity; ++count)
      for (int n : {9, 24, 40})
        // Nowhere, and anywhere in the last 24 frames, which a passing sample takes at most
        // to leave the memories of eight stages.
        for (int at = std::max(-1, n - 25); at < n; ++at)
          for (int channel : {0, 1})
          {
            if (at == -1 && channel == 1)
              continue;
            const double poison = poisons[(count + n + at) % std::size(poisons)];
            auto block = [&](int seed) {
              std::vector<double> v = DspTest::noise(n, seed);
              if (at >= 0 && channel == seed % 2)
                v[size_t(at)] = poison;
              return v;
            };
            const std::string where = std::string(twoLanes ? "two lanes, " : "widest lanes, ") +
                                      std::to_string(count) + " stages, " + std::to_string(n) + " frames, at " +
                                      std::to_string(at) + " on channel " + std::to_string(channel);
            auto check = [&]<class Form>(Form) {
              StageList<Form> alone = DoublingList<Form>(count);
              StereoStages<Form> list;
              ASSERT_TRUE(list.add(alone.stages, alone.left, alone.right, count));
              std::vector<double> a = block(2), b = block(3);
              // (The pass first: the order in which arguments are evaluated is open.)
              const bool finite = list.process(a.data(), b.data(), 0, n);
              EXPECT_EQ(finite, list.memoriesFinite()) << where;
              for (int otherCount = 1; otherCount <= 3; ++otherCount)
              {
                StageList<Form> mine = DoublingList<Form>(count), others = DoublingList<Form>(otherCount);
                StereoStages<Form> one, other;
                ASSERT_TRUE(one.add(mine.stages, mine.left, mine.right, count));
                ASSERT_TRUE(other.add(others.stages, others.left, others.right, otherCount));
                std::vector<double> x = block(2), y = block(3), c = block(4), d = block(5);
                const std::size_t frames = static_cast<std::size_t>(n);
                std::vector<double> a2(frames), b2(frames), c2(frames), d2(frames);
                const bool bothFinite = one.processAlongside(other, x.data(), y.data(), c.data(), d.data(), 0, n);
                EXPECT_EQ(bothFinite, one.memoriesFinite() && other.memoriesFinite())
                  << where << ", alongside " << otherCount;
                mine = DoublingList<Form>(count), others = DoublingList<Form>(otherCount);
                x = block(2), y = block(3);
                const bool bothFiniteFrom = one.processAlongsideFrom(x.data(), y.data(), other, a2.data(), b2.data(),
                                                                     c2.data(), d2.data(), 0, n);
                EXPECT_EQ(bothFiniteFrom, one.memoriesFinite() && other.memoriesFinite())
                  << where << ", alongside " << otherCount << " from one signal";
              }
            };
            check(DirectFormI{});
            check(DirectFormII{});
          }
  }
  Halvaren::ForceTwoLanes(false);
}

namespace
{
// One change between two blocks, made alike to both sets of filters; running names the
// filters that run in the block after it, in order, and gathers whether they run as one
// cascade (none glides).
struct StageChange
{
  const char* what;
  void (*change)(std::vector<std::unique_ptr<Filter>>& f);
  std::vector<int> running;
  bool gathers;
};

using Filters = std::vector<std::unique_ptr<Filter>>;
const StageChange kStageChanges[] = {
  {"nothing", [](Filters&) {}, {0, 1, 2}, true},
  {"the same again", [](Filters&) {}, {0, 1, 2}, true},
  {"a transition of no length", [](Filters& f) { f[2]->setTransitionSamples(0); }, {0, 1, 2}, true},
  {"a new cutoff, settled at once", [](Filters& f) { f[2]->setParams(block({48000, 4, 2500, 0.5})); }, {0, 1, 2}, true},
  {"a new order, settled at once", [](Filters& f) { f[2]->setParams(block({48000, 2, 2500, 0.5})); }, {0, 1, 2}, true},
  {"the order back", [](Filters& f) { f[2]->setParams(block({48000, 4, 2500, 0.5})); }, {0, 1, 2}, true},
  {"a glide begins", [](Filters& f) { f[0]->setParams(block({48000, 2, 500, -3})); }, {0, 1, 2}, false},
  {"the glide goes on", [](Filters&) {}, {0, 1, 2}, false},
  {"the glide ends", [](Filters&) {}, {0, 1, 2}, false},
  {"the glide has ended", [](Filters&) {}, {0, 1, 2}, true},
  {"a cleared memory", [](Filters& f) { f[1]->reset(); }, {0, 1, 2}, true},
  {"a filter fewer", [](Filters&) {}, {0, 2}, true},
  {"another filter in its place", [](Filters&) {}, {0, 1}, true},
  {"all three again", [](Filters&) {}, {0, 1, 2}, true},
  {"a new rate, settled at once",
   [](Filters& f) {
     f[1]->setTransitionSamples(0);
     f[1]->setParams(block({44100, 2, 1200, 600, -4}));
   },
   {0, 1, 2}, true},
};
} // namespace

// Stages kept from one block to the next run exactly what the filters give one after the
// other, whatever changed between the blocks: a design settled at once (with another
// number of stages too), a glide begun, going on and ended, a cleared memory, or another
// list of filters. A kept list that missed a change would run stale coefficients or
// stages.
TEST(GatheredStages, KeptStagesRunWhatTheFiltersGiveAfterEveryChange)
{
  Filters apart = settledSeries();
  Filters kept = settledSeries();
  GatheredStages<DirectFormI> gathered;
  const int n = 200; // the glide of 512 samples ends in its third block
  std::vector<double> l1 = DspTest::noise(n, 7), r1 = DspTest::noise(n, 8);
  for (const StageChange& c : kStageChanges)
  {
    SCOPED_TRACE(c.what);
    c.change(apart);
    c.change(kept);
    std::vector<double> l2 = l1, r2 = r1;
    double* ch1[2] = {l1.data(), r1.data()};
    for (int k : c.running)
      apart[size_t(k)]->process(n, ch1);
    std::vector<Filter*> list;
    for (int k : c.running)
      list.push_back(kept[size_t(k)].get());
    const StereoStages<DirectFormI>* stages =
      list.size() == 3 ? gathered.gather({list[0], list[1], list[2]}) : gathered.gather({list[0], list[1]});
    EXPECT_EQ(stages != nullptr, c.gathers);
    if (stages != nullptr)
    {
      stages->process(l2.data(), r2.data(), 0, n);
    }
    else
    {
      double* ch2[2] = {l2.data(), r2.data()};
      for (Filter* f : list)
        f->process(n, ch2);
    }
    ASSERT_EQ(l1, l2);
    ASSERT_EQ(r1, r2);
  }
}
