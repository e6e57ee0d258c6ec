#include "DspTestSupport.h"

#include <gtest/gtest.h>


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
  DspTest::run(f, std::vector<double>(1, 0.0));
  PoleZeroPair& pair = f.transitionDesign().prototype.layout.pairs[0];
  const PoleZeroPair built = pair;
  const Complex marker = built.pole1 * 1.0000001;
  pair.pole1 = marker;
  DspTest::run(f, std::vector<double>(300, 0.0));
  EXPECT_EQ(f.transitionDesign().prototype.layout.pairs[0].pole1, marker);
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
