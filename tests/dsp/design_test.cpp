/*
 * Checks the filter designs through the shared test helpers: magnitudes against a reference table,
 * hand-derived RBJ coefficients, gains at the two ends of the spectrum, half-power edges, and how
 * bad set-up values are held or ignored. Filters are built by name with makeFilter or by type with
 * make. Each is given a parameter block whose entry 0 is the sample rate. It is then probed either
 * with response at a normalised frequency, where 0 is DC and 0.5 is Nyquist, or with magnitudeAt
 * in hertz. A final sweep checks that every instance keeps its poles inside the unit circle and
 * that its output dies away after noise.
 */
#include "DspTestSupport.h"

#include <gtest/gtest.h>


using namespace Dsp;
using DspTest::block;
using DspTest::magnitudeAt;

TEST(Designs, MatchTheReferenceResponses)
{
  // Each reference line names the filter in head[1], and head[2] onward fill the parameter block
  // in order. Its values alternate between a frequency in Hz and the expected magnitude there.
  const auto lines = DspTest::readReference("design");
  ASSERT_GE(lines.size(), 900u);
  for (const auto& line : lines)
  {
    std::string trace = line.head[1];
    FilterParams p{};
    for (size_t i = 2; i < line.head.size(); ++i)
    {
      // Head index 2 lands in parameter 0, the sample rate, which is why p[0] is passed to
      // magnitudeAt below.
      p[i - 2] = std::stod(line.head[i]);
      trace += " " + line.head[i];
    }
    SCOPED_TRACE(trace);
    auto f = DspTest::makeFilter(line.head[1]);
    ASSERT_TRUE(f);
    f->setParams(p);
    for (size_t i = 0; i < line.values.size(); i += 2)
    {
      const double hz = line.values[i], want = line.values[i + 1];
      // The tolerance is 1e-8 relative plus 1e-10 absolute, so deep stopband magnitudes near zero
      // still get a usable bound.
      EXPECT_NEAR(magnitudeAt(*f, hz, p[0]), want, 1e-8 * want + 1e-10) << hz << " Hz";
    }
  }
}

TEST(Designs, RbjLowPassAtAQuarterOfTheRate)
{
  RBJ::Design::LowPass d;
  // The block is sample rate, cutoff and Q. At fs/4, w0 is pi/2, so cos w0 = 0 and alpha = 1/(2Q)
  // = 0.5. The cookbook terms are then b0 = 0.5, b1 = 1, b2 = 0.5, a0 = 1.5, a1 = 0 and a2 = 0.5.
  // The expectations show every term except a0 divided by a0, for example b0 = 0.5/1.5 = 1/3.
  d.setup(block({44100, 11025, 1}));
  EXPECT_NEAR(d.stage.a0, 1.5, 1e-15);
  EXPECT_NEAR(d.stage.b0, 1.0 / 3, 1e-15);
  EXPECT_NEAR(d.stage.b1, 2.0 / 3, 1e-15);
  EXPECT_NEAR(d.stage.b2, 1.0 / 3, 1e-15);
  EXPECT_NEAR(d.stage.a1, 0, 1e-15);
  EXPECT_NEAR(d.stage.a2, 1.0 / 3, 1e-15);
  // At DC the gain is (1/3 + 2/3 + 1/3) / (1 + 0 + 1/3) = 1.
  EXPECT_NEAR(std::abs(d.response(0)), 1, 1e-15);
}

TEST(Designs, RbjBandDesignsTakeTheOctaveValueAsQ)
{
  auto bp = DspTest::make<RBJ::Design::BandPass1>();
  auto bs = DspTest::make<RBJ::Design::BandStop>();
  // The third entry is the octave bandwidth. The band pass peaks at exactly that value at its
  // centre, and the band stop is zero there.
  for (double q : {1.0, 2.0, 0.25})
  {
    bp->setParams(block({44100, 3000, q}));
    bs->setParams(block({44100, 3000, q}));
    EXPECT_NEAR(magnitudeAt(*bp, 3000, 44100), q, 1e-12);
    EXPECT_NEAR(magnitudeAt(*bs, 3000, 44100), 0, 1e-12);
  }
}

TEST(Designs, GainAtTheEndsOfTheSpectrum)
{
  // g is -6 dB as an amplitude, about 0.501. ripple is the -0.01 dB floor of the Chebyshev
  // passband.
  const double g = std::pow(10.0, -6.0 / 20);
  const double ripple = std::pow(10.0, -0.01 / 20);
  struct Case
  {
    const char* name;
    FilterParams p;
    double atZero, atNyquist;
  };
  // Even-order Chebyshev low passes sit at the ripple floor at DC, while order 3 sits at unity.
  // Each shelf has its gain at its own end and unity at the other end.
  const Case cases[] = {
      {"ShelfLow", block({44100, 2, 150, -6}), g, 1},
      {"ShelfHigh", block({44100, 2, 4000, -6}), 1, g},
      {"ChebyLP", block({44100, 2, 1000, 0.01}), ripple, 0},
      {"ChebyLP", block({44100, 4, 1000, 0.01}), ripple, 0},
      {"ChebyLP", block({44100, 3, 1000, 0.01}), 1, 0},
      {"ChebyHP", block({44100, 4, 1000, 0.01}), 0, ripple},
      {"ButterHP", block({44100, 2, 1000}), 0, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto f = DspTest::makeFilter(c.name);
    f->setParams(c.p);
    // The absolute term of 1e-12 makes the expected zeros, at the stopband ends, require a
    // near-exact null.
    EXPECT_NEAR(std::abs(f->response(0)), c.atZero, 1e-3 * c.atZero + 1e-12);
    EXPECT_NEAR(std::abs(f->response(0.5)), c.atNyquist, 1e-3 * c.atNyquist + 1e-12);
  }
  // The shelf reaches about its gain at the far end, and exactly unity at the reference.
  auto low = DspTest::makeFilter("ShelfLow");
  low->setParams(block({44100, 2, 150, -6}));
  EXPECT_NEAR(std::abs(low->response(0.5)), 1, 1e-12);
  // 10^(-6/20) is 0.50119, so 0.501 with a tolerance of 0.001 is the "about".
  EXPECT_NEAR(std::abs(low->response(0)), 0.501, 0.001);
}

TEST(Designs, BandShelfUnityAtTheEndFartherFromTheBand)
{
  auto f = DspTest::makeFilter("ShelfBand");
  // The block is sample rate, order, centre 800 Hz, bandwidth 700 Hz and gain -12 dB. Here Nyquist
  // is the far end. In the second block the band sits at 15000 Hz, so DC is the far end instead.
  f->setParams(block({44100, 2, 800, 700, -12}));
  EXPECT_NEAR(std::abs(f->response(0.5)), 1, 1e-12);
  EXPECT_NEAR(magnitudeAt(*f, 800, 44100), std::pow(10.0, -12.0 / 20), 0.01);
  f->setParams(block({44100, 2, 15000, 2000, 6}));
  EXPECT_NEAR(std::abs(f->response(0)), 1, 1e-12);
}

TEST(Designs, ButterworthIsThreeDecibelsDownAtItsEdges)
{
  const double half = std::sqrt(0.5);
  auto hp = DspTest::makeFilter("ButterHP");
  hp->setParams(block({44100, 2, 1000}));
  EXPECT_NEAR(magnitudeAt(*hp, 1000, 44100), half, 1e-12);
  auto bp = DspTest::makeFilter("ButterBP");
  // The centre is 2000 Hz and the width 1000 Hz, which puts the edges checked at 1500 and 2500 Hz.
  // The band stop below works the same way: 5000 ± 1000 gives 4000 and 6000 Hz.
  bp->setParams(block({44100, 2, 2000, 1000}));
  EXPECT_NEAR(magnitudeAt(*bp, 1500, 44100), half, 1e-12);
  EXPECT_NEAR(magnitudeAt(*bp, 2500, 44100), half, 1e-12);
  auto bs = DspTest::makeFilter("ButterBS");
  bs->setParams(block({48000, 2, 5000, 2000}));
  EXPECT_NEAR(magnitudeAt(*bs, 4000, 48000), half, 1e-12);
  EXPECT_NEAR(magnitudeAt(*bs, 6000, 48000), half, 1e-12);
}

TEST(Designs, BesselCutoffIsNotTheHalfPowerPoint)
{
  struct Case
  {
    int order;
    double atCutoff, halfPowerHz;
  };
  // At the 1000 Hz cutoff, order 4 passes 0.93 and order 2 passes 0.83. Their half-power points
  // lie near 2100 and 1360 Hz.
  for (Case c : {Case{4, 0.93, 2100}, Case{2, 0.83, 1360}})
  {
    auto f = DspTest::makeFilter("BesselLP");
    f->setParams(block({44100, double(c.order), 1000}));
    EXPECT_NEAR(magnitudeAt(*f, 1000, 44100), c.atCutoff, 0.01);
    EXPECT_NEAR(magnitudeAt(*f, c.halfPowerHz, 44100), std::sqrt(0.5), 0.01);
  }
}

TEST(Designs, OrderIsTruncated)
{
  auto a = DspTest::makeFilter("ChebyLP");
  auto b = DspTest::makeFilter("ChebyLP");
  // The order 2.9 is truncated to 2. An order-2 design has one pole-zero pair, and it responds
  // exactly like the order-2 filter.
  a->setParams(block({44100, 2.9, 1000, 0.5}));
  b->setParams(block({44100, 2, 1000, 0.5}));
  EXPECT_EQ(a->poleZeros().size(), 1u);
  EXPECT_EQ(a->response(0.03), b->response(0.03));
}

// Bad set-up values: each block is compared with the design it must give.
TEST(Designs, BadValuesAreHeldOrKeepThePreviousValue)
{
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* what;
    const char* name;
    // first is applied, then bad; the result must match a fresh filter given same. A held value
    // shows as clamped: order 9 becomes 4 and zero ripple becomes 0.001. A refused value keeps the
    // previous one while the rest of the block applies: for a NaN order, 1 stays and 2000 Hz is
    // taken. A bad sample rate refuses the whole block, so same equals first. Frequencies clamp at
    // 0.49 fs: 0.49 × 32000 = 15680.
    FilterParams first, bad, same;
  };
  const Case cases[] = {
      {"order above the maximum", "ChebyLP", block({44100, 2, 1000, 1}), block({44100, 9, 1000, 1}),
       block({44100, 4, 1000, 1})},
      {"order below 1", "ChebyLP", block({44100, 2, 1000, 1}), block({44100, -3, 1000, 1}),
       block({44100, 1, 1000, 1})},
      {"NaN order", "ButterBP", block({44100, 1, 1000, 300}), block({44100, nan, 2000, 300}),
       block({44100, 1, 2000, 300})},
      {"zero ripple", "ChebyHP", block({44100, 2, 1000, 1}), block({44100, 2, 1000, 0}),
       block({44100, 2, 1000, 0.001})},
      {"NaN frequency", "ChebyLP", block({44100, 2, 1000, 1}), block({44100, 2, nan, 3}), block({44100, 2, 1000, 3})},
      {"zero frequency", "BesselHP", block({44100, 2, 1000}), block({44100, 2, 0}), block({44100, 2, 1000})},
      {"negative Q", "RbjLP", block({44100, 1000, 2}), block({44100, 3000, -1}), block({44100, 3000, 2})},
      {"zero bandwidth", "ButterBS", block({44100, 2, 1000, 300}), block({44100, 2, 1000, 0}),
       block({44100, 2, 1000, 300})},
      {"infinite gain", "ShelfBand", block({44100, 2, 800, 700, -6}), block({44100, 2, 900, 700, inf}),
       block({44100, 2, 900, 700, -6})},
      {"zero sample rate", "ChebyLP", block({44100, 2, 1000, 1}), block({0, 4, 3000, 1}), block({44100, 2, 1000, 1})},
      {"NaN sample rate", "RbjBP", block({44100, 1000, 1}), block({nan, 3000, 1}), block({44100, 1000, 1})},
      {"cutoff above 0.49 fs", "RbjHP", block({32000, 1000, 1}), block({32000, 21000, 1}),
       block({32000, 15680, 1})},
      {"centre above 0.49 fs", "ButterBP", block({22050, 2, 1000, 300}), block({22050, 2, 21000, 300}),
       block({22050, 2, 10804.5, 300})},
      {"upper band edge above 0.49 fs", "ButterBS", block({44100, 2, 1000, 300}), block({44100, 2, 20000, 6000}),
       block({44100, 2, 19304.5, 4609})},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto f = DspTest::makeFilter(c.name);
    auto ref = DspTest::makeFilter(c.name);
    f->setParams(c.first);
    f->setParams(c.bad);
    ref->setParams(c.same);
    // The probe points run from DC to Nyquist in normalised frequency.
    for (double fr : {0.0, 0.01, 0.02, 0.1, 0.3, 0.5})
    {
      const Complex got = f->response(fr), want = ref->response(fr);
      // The relative bound has a floor of 1, so small responses are compared absolutely.
      EXPECT_LT(std::abs(got - want), 1e-12 * std::max(1.0, std::abs(want))) << fr;
    }
  }
}

TEST(Designs, EveryInstanceStaysFiniteAndStableAtEveryRate)
{
  const std::vector<double> noise = DspTest::noise(2048, 5);
  // 21000 Hz lies above 0.49 fs at the 22050 and 32000 rates, and above 0.49 fs at 44100 too.
  for (const auto& [label, create] : DspTest::allInstances())
  {
    for (double fs : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0})
    {
      for (double hz : {20.0, 1000.0, 12000.0, 21000.0})
      {
        SCOPED_TRACE(label + " at " + std::to_string(int(fs)) + " Hz, " + std::to_string(int(hz)) + " Hz");
        auto f = create();
        FilterParams p = f->defaultParams();
        p[0] = fs;
        // The order is pushed to its maximum, the band to its widest, and Q or the octave width to
        // 16, the hardest settings for stability.
        const int order = f->findParamIndex(Order);
        if (order >= 0)
          p[order] = f->paramInfo(order).maxValue;
        p[f->findParamIndex(Frequency)] = hz;
        const int width = f->findParamIndex(BandwidthHz);
        if (width >= 0)
          p[width] = 22040; // the widest band the control reaches
        // A design has at most one of these two parameters. A missing one gives -1, so max picks
        // the index that exists.
        const int q = std::max(f->findParamIndex(Q), f->findParamIndex(BandwidthOctaves));
        if (q >= 0)
          p[q] = 16;
        f->setParams(p);
        // Every pole must lie strictly inside the unit circle.
        for (const PoleZeroPair& pair : f->poleZeros())
        {
          EXPECT_LT(std::abs(pair.pole1), 1.0);
          EXPECT_LT(std::abs(pair.pole2), 1.0);
        }
        // Noise, then silence: the output stays finite and dies away instead of growing.
        std::vector<double> x(size_t(fs) / 2, 0.0);
        // The buffer holds fs/2 samples, at least 11025, so all 2048 noise samples fit at its
        // start.
        std::copy(noise.begin(), noise.end(), x.begin());
        DspTest::run(*f, x, 512);
        const std::vector<double> y = DspTest::run(*f, std::vector<double>(size_t(fs), 0.0), 512);
        double early = 0, late = 0;
        for (size_t i = 0; i < y.size(); ++i)
        {
          ASSERT_TRUE(std::isfinite(y[i])) << i;
          // The peak of the first quarter of the silence is compared with the peak of the rest.
          // The later peak may not exceed the earlier by more than 1e-7.
          double& peak = i < y.size() / 4 ? early : late;
          peak = std::max(peak, std::fabs(y[i]));
        }
        EXPECT_LE(late, early + 1e-7);
        EXPECT_LT(early, 100.0);
      }
    }
  }
}
