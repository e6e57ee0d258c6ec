#include "DspTestSupport.h"

#include "core/DenormalScope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>


using namespace Dsp;

namespace
{
// A layout over its own storage, for building cascades by hand.
struct TestLayout
{
  PoleZeroPair storage[4] = {};
  PoleZeroLayout layout{storage, 8};
};

struct TestCascade
{
  BiquadStage storage[4] = {};
  BiquadCascade cascade{storage, 4};
};

// A design by its short name (DspTest::makeFilter) and its parameters.
struct NamedFilter
{
  const char* name;
  FilterParams p;
};

// Both direct forms, cascades and a single section, low, high, band and shelf types.
std::vector<NamedFilter> MixedDesigns()
{
  return {
      {"ChebyLP", DspTest::block({44100, 4, 2000, 1})},
      {"ButterBS", DspTest::block({44100, 2, 3000, 1000})},
      {"ShelfBand", DspTest::block({48000, 2, 800, 700, -12})},
      {"RbjBP", DspTest::block({44100, 5000, 2})},
      {"BesselHP", DspTest::block({96000, 3, 500})},
  };
}

} // namespace

TEST(BiquadStage, FromPoleZeroPairs)
{
  struct Case
  {
    PoleZeroPair pair;
    double a1, a2, b1, b2;
  };
  const Complex i(0, 1);
  const Case cases[] = {
      {{0.5, 0.0, -1.0, 0.0}, -0.5, 0, 1, 0},
      {{0.6 + 0.3 * i, 0.6 - 0.3 * i, -1.0, -1.0}, -1.2, 0.45, 2, 1},
      {{0.2, -0.4, 0.5 * i, -0.5 * i}, 0.2, -0.08, 0, 0.25},
  };
  for (const Case& c : cases)
  {
    BiquadStage s;
    s.setPoleZeroPair(c.pair);
    EXPECT_EQ(s.a0, 1);
    EXPECT_EQ(s.b0, 1);
    EXPECT_NEAR(s.a1, c.a1, 1e-15);
    EXPECT_NEAR(s.a2, c.a2, 1e-15);
    EXPECT_NEAR(s.b1, c.b1, 1e-15);
    EXPECT_NEAR(s.b2, c.b2, 1e-15);

    const PoleZeroPair back = s.poleZeroPair();
    const Complex poles[] = {c.pair.pole1, c.pair.pole2};
    for (Complex p : {back.pole1, back.pole2})
      if (!c.pair.isSingle() || p != 0.0)
      {
        EXPECT_LT(std::min(std::abs(p - poles[0]), std::abs(p - poles[1])), 1e-12);
      }
  }
}

TEST(BiquadCascade, LayoutOfThreePolesMakesASecondAndAFirstOrderStage)
{
  TestLayout l;
  l.layout.addConjugatePair(Complex(0.3, 0.4), Complex(-1, 0));
  l.layout.addSingle(0.5, -1.0);
  l.layout.setNormal(0, 1);
  TestCascade c;
  ASSERT_TRUE(c.cascade.setLayout(l.layout));
  EXPECT_EQ(c.cascade.numStages, 2);
  EXPECT_EQ(c.cascade.stages[1].a2, 0);
  EXPECT_EQ(c.cascade.stages[1].b2, 0);
  EXPECT_EQ(c.cascade.stages[1].b0, 1);
  EXPECT_NEAR(std::abs(c.cascade.response(0)), 1, 1e-14);
  // The gain goes into the first stage only: its numerator is scaled by 1/|H(0)|.
  const double dc = (1 + 2 + 1) / (1 - 0.6 + 0.25) * (1 + 1) / (1 - 0.5);
  EXPECT_NEAR(c.cascade.stages[0].b0, 1 / dc, 1e-15);
}

TEST(BiquadCascade, RefusesALayoutWithoutGainAtItsReferencePoint)
{
  TestLayout l;
  l.layout.addConjugatePair(Complex(0.3, 0.4), Complex(-1, 0));
  l.layout.setNormal(0, 1);
  TestCascade c;
  ASSERT_TRUE(c.cascade.setLayout(l.layout));
  const BiquadStage before = c.cascade.stages[0];

  l.layout.setNormal(kPi, 1); // both zeros at -1: |H(pi)| = 0
  EXPECT_FALSE(c.cascade.setLayout(l.layout));
  l.layout.setNormal(0, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(c.cascade.setLayout(l.layout));
  l.layout.setNormal(0, 1);
  l.layout.pairs[0].pole1 = Complex(std::nan(""), 0.1);
  EXPECT_FALSE(c.cascade.setLayout(l.layout));

  EXPECT_EQ(c.cascade.stages[0].b0, before.b0);
  EXPECT_EQ(c.cascade.stages[0].a1, before.a1);
  EXPECT_EQ(c.cascade.numStages, 1);
}

// A cascade redesigned again and again (as a glide does on every sample) has the same
// coefficients, bit for bit, as one built once from each layout, whichever reference
// points came before: the same point again, a new one, and 0 after -0 (equal values
// whose delays differ in the sign of a zero).
TEST(BiquadCascade, RedesignGivesTheCoefficientsOfAFreshCascade)
{
  TestLayout l;
  TestCascade reused;
  const double points[] = {kPi, kPi, 0.3, 0.3, kPi, -0.0, 0.0, -0.0, 1.7};
  int k = 0;
  for (double w : points)
  {
    SCOPED_TRACE(testing::Message() << "point " << w << " (" << k << ")");
    l.layout.reset();
    l.layout.addConjugatePair(std::polar(0.6 + 0.01 * k, 0.4), Complex(-0.5, 0.5));
    l.layout.addSingle(0.2 - 0.01 * k, 0.5);
    l.layout.setNormal(w, 1.5);
    TestCascade fresh;
    ASSERT_TRUE(fresh.cascade.setLayout(l.layout));
    ASSERT_TRUE(reused.cascade.setLayout(l.layout));
    ASSERT_EQ(reused.cascade.numStages, fresh.cascade.numStages);
    for (int i = 0; i < fresh.cascade.numStages; ++i)
    {
      const BiquadStage& a = reused.cascade.stages[i];
      const BiquadStage& b = fresh.cascade.stages[i];
      for (auto member : {&BiquadStage::a1, &BiquadStage::a2, &BiquadStage::b0, &BiquadStage::b1, &BiquadStage::b2})
        EXPECT_EQ(std::bit_cast<uint64_t>(a.*member), std::bit_cast<uint64_t>(b.*member));
    }
    ++k;
  }
}

// The inline division gives every bit the language's complex division gives, on its plain
// path and at each edge where the library routine scales, recovers or meets a zero, an
// infinity, a NaN or a denormal part; with and without flush-to-zero, as the audio
// thread and the editor run it.
TEST(ComplexDivision, EveryBitAsTheLanguagesDivision)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double edges[] = {0.0,    -0.0,  1.0,     -3.5,    inf,     -inf,    nan,     0x1p-1022, 0x1.8p-1023,
                          0x1p-1074, 0x1p-52, 0x1.fffffffffffffp-53, 0x1p1000, 0x1.0000000000001p1000, 0x1p1023,
                          0x1.fffffffffffffp1022, 0x1p971, 1e-300, 1e300, 7.0e-17};
  std::mt19937_64 random(20261213);
  // A part of any sign and of an exponent anywhere from the denormals to the largest.
  auto part = [&]() {
    std::uniform_int_distribution<int> exponent(-1080, 1023);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    const double m = (random() & 1 ? -1.0 : 1.0) * std::ldexp(mantissa(random), exponent(random));
    const int pick = int(random() % 8);
    return pick == 0 ? edges[random() % std::size(edges)] : pick == 1 ? std::ldexp(mantissa(random), -int(random() % 60)) : m;
  };
  int wrong = 0;
  auto check = [&](Complex num, Complex den) {
    const Complex inline_ = divide(num, den), library = num / den;
    if (std::bit_cast<uint64_t>(inline_.real()) == std::bit_cast<uint64_t>(library.real()) &&
        std::bit_cast<uint64_t>(inline_.imag()) == std::bit_cast<uint64_t>(library.imag()))
      return;
    if (++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << num << " / " << den << ": " << inline_ << ", not " << library;
  };
  for (bool flushing : {false, true})
  {
    std::optional<DenormalScope> scope;
    if (flushing)
      scope.emplace();
    wrong = 0;
    for (const double a : edges)
      for (const double b : edges)
        for (const double c : edges)
          for (const double d : {0.0, 1.0, -0x1p-52, 0x1p1000, inf, nan, 1e-300})
          {
            check(Complex(a, b), Complex(c, d));
            check(Complex(c, d), Complex(a, b));
          }
    for (int k = 0; k < 1000000; ++k)
      check(Complex(part(), part()), Complex(part(), part()));
    EXPECT_EQ(wrong, 0) << (flushing ? "with flush-to-zero" : "without flush-to-zero");
  }
}

// Silence in is silence out from the first sample, in both forms; and run as the bindings
// run it (flush-to-zero, denormals-are-zero), a tail decays to exact zero without passing
// through denormal numbers.
TEST(DirectForms, SilenceGivesExactZeroAndTailsEndInZero)
{
  for (const NamedFilter& c : MixedDesigns())
  {
    SCOPED_TRACE(c.name);
    auto f = DspTest::makeFilter(c.name);
    f->setParams(c.p);
    for (double y : DspTest::run(*f, std::vector<double>(1000, 0.0), 256))
      ASSERT_EQ(y, 0.0);

    DenormalScope denormals;
    f->reset();
    const int n = 1 << 20;
    const std::vector<double> h = DspTest::run(*f, DspTest::impulse(n), 4096);
    for (int i = 0; i < n; ++i)
      ASSERT_NE(std::fpclassify(h[i]), FP_SUBNORMAL) << i;
    EXPECT_EQ(h[n - 1], 0.0);
  }
}

TEST(DirectForms, BothFormsGiveTheSameOutputOnNoise)
{
  struct Case
  {
    const char* name;
    std::function<std::unique_ptr<Filter>()> df1, df2;
    FilterParams p;
  };
  using DspTest::make;
  const Case cases[] = {
      {"Chebyshev", make<ChebyshevI::Design::LowPass<4>, DirectFormI>, make<ChebyshevI::Design::LowPass<4>, DirectFormII>,
       DspTest::block({48000, 4, 3000, 0.5})},
      {"RBJ", make<RBJ::Design::BandStop, DirectFormI>, make<RBJ::Design::BandStop, DirectFormII>,
       DspTest::block({44100, 1000, 0.5})},
  };
  const std::vector<double> x = DspTest::noise(4000, 77);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<double> out[2];
    int form = 0;
    for (const auto& create : {c.df1, c.df2})
    {
      auto f = create();
      f->setParams(c.p);
      out[form] = DspTest::run(*f, x, 256);
      ++form;
    }
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_NEAR(out[0][i], out[1][i], 1e-12) << i;
  }
}

TEST(DirectForms, ImpulseResponseSpectrumEqualsTheResponse)
{
  for (const NamedFilter& c : MixedDesigns())
  {
    SCOPED_TRACE(c.name);
    auto f = DspTest::makeFilter(c.name);
    f->setParams(c.p);
    const int n = 1 << 14;
    const std::vector<double> h = DspTest::run(*f, DspTest::impulse(n));
    for (double fr : {0.0, 0.01, 0.05, 0.123, 0.25, 0.4, 0.5})
    {
      const Complex expected = f->response(fr);
      EXPECT_LT(std::abs(DspTest::dft(h, fr) - expected), 1e-9 * std::max(1.0, std::abs(expected))) << fr;
    }
  }
}

TEST(DirectForms, FloatSamplesAreTheDoubleResultRounded)
{
  auto d = DspTest::make<Butterworth::Design::BandPass<2>, DirectFormI>();
  auto f = DspTest::make<Butterworth::Design::BandPass<2>, DirectFormI>();
  d->setParams(DspTest::block({44100, 2, 1000, 500}));
  f->setParams(DspTest::block({44100, 2, 1000, 500}));
  const std::vector<double> x = DspTest::noise(600, 77);
  std::vector<float> xf(x.size());
  std::vector<double> xd(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    xd[i] = xf[i] = float(x[i]);
  std::vector<float> rf = xf;
  std::vector<double> rd = xd;
  float* chf[2] = {xf.data(), rf.data()};
  double* chd[2] = {xd.data(), rd.data()};
  f->process(int(x.size()), chf);
  d->process(int(x.size()), chd);
  for (size_t i = 0; i < x.size(); ++i)
  {
    ASSERT_EQ(xf[i], float(xd[i])) << i;
    ASSERT_EQ(rf[i], float(rd[i])) << i;
  }
}
