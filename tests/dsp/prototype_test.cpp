#include "DspTestSupport.h"

#include <gtest/gtest.h>

using namespace Dsp;

namespace
{
// A single pair, the real pole of an odd order, adds only pole1. Every other pair adds both of its
// poles.
std::vector<Complex> polesOf(const PoleZeroLayout& layout)
{
  std::vector<Complex> poles;
  for (int i = 0; i < layout.pairCount(); ++i)
  {
    const PoleZeroPair& p = layout.pairs[i];
    poles.push_back(p.pole1);
    if (!p.isSingle())
      poles.push_back(p.pole2);
  }
  return poles;
}

// Every reference pole has one of ours next to it, and the counts agree.
void expectSamePoles(const std::vector<Complex>& ours, const std::vector<double>& reference, double tolerance)
{
  // The reference is flattened into real and imaginary pairs, so it holds twice as many numbers as
  // there are poles.
  ASSERT_EQ(ours.size() * 2, reference.size());
  for (size_t i = 0; i < reference.size(); i += 2)
  {
    const Complex want(reference[i], reference[i + 1]);
    // Each reference pole is matched to its nearest pole here, so the order of the poles does not
    // matter.
    double best = 1e300;
    for (Complex p : ours)
      best = std::min(best, std::abs(p - want));
    EXPECT_LT(best, tolerance * std::max(1.0, std::abs(want))) << want;
  }
}

struct Storage
{
  // Two pairs hold order 4, which has two conjugate pairs, matching the capacity of 4.
  PoleZeroPair pairs[2] = {};
};
} // namespace

TEST(Prototypes, MatchTheReferencePoles)
{
  const auto lines = DspTest::readReference("proto");
  ASSERT_GE(lines.size(), 20u);
  for (const auto& line : lines)
  {
    const std::string& family = line.head[1];
    const int order = std::stoi(line.head[2]);
    SCOPED_TRACE(family + " order " + line.head[2]);
    Storage s;
    if (family == "butter")
    {
      Butterworth::LowPassPrototype p(s.pairs, 4);
      p.design(order);
      expectSamePoles(polesOf(p.layout), line.values, 1e-12);
      // The prototype is normalised at DC to a gain of 1.
      EXPECT_EQ(p.layout.normalW, 0);
      EXPECT_EQ(p.layout.normalGain, 1);
    }
    else if (family == "cheby1")
    {
      const double ripple = std::stod(line.head[3]);
      ChebyshevI::LowPassPrototype p(s.pairs, 4);
      p.design(order, ripple);
      expectSamePoles(polesOf(p.layout), line.values, 1e-12);
      EXPECT_EQ(p.layout.normalW, 0);
      // Odd orders keep unity at DC. Even orders sit at the ripple floor: a ripple of 0.5 dB gives
      // about 0.944.
      EXPECT_NEAR(p.layout.normalGain, order % 2 ? 1 : std::pow(10.0, -ripple / 20), 1e-15);
    }
    else if (family == "bessel")
    {
      Bessel::LowPassPrototype p(s.pairs, 4);
      PolynomialRootFinder<4> finder;
      p.design(order, finder);
      expectSamePoles(polesOf(p.layout), line.values, 1e-12);
    }
    else
    {
      ADD_FAILURE() << "unknown family";
    }
  }
}

TEST(Prototypes, BesselRootsAreSortedAndLaguerreConvergesForEveryOrder)
{
  for (int n = 1; n <= 4; ++n)
  {
    PolynomialRootFinder<4> finder;
    // coefficients[k] is the coefficient of s^k. For order 4 this is s^4 + 10s^3 + 45s^2 + 105s +
    // 105, as c4 lists.
    for (int k = 0; k <= n; ++k)
      finder.coefficients[k] = Bessel::reverseBesselCoefficient(k, n);
    int iterations = 0;
    ASSERT_NO_THROW(iterations = findPolynomialRoots(finder, n)) << n;
    // The iteration count is written into the test's recorded output.
    RecordProperty("laguerre_iterations_order_" + std::to_string(n), iterations);
    EXPECT_LT(iterations, 20) << n;
    // The roots come out sorted by falling imaginary part, the order that want below also follows.
    for (int j = 1; j < n; ++j)
      EXPECT_GE(finder.roots[j - 1].imag(), finder.roots[j].imag());
  }
  const double c4[] = {105, 105, 45, 10, 1};
  for (int k = 0; k <= 4; ++k)
    EXPECT_EQ(Bessel::reverseBesselCoefficient(k, 4), c4[k]);

  PolynomialRootFinder<4> finder;
  for (int k = 0; k <= 4; ++k)
    finder.coefficients[k] = c4[k];
  findPolynomialRoots(finder, 4);
  const Complex want[] = {{-2.103789, 2.657418}, {-2.896211, 0.867234}, {-2.896211, -0.867234},
                          {-2.103789, -2.657418}};
  for (int j = 0; j < 4; ++j)
    EXPECT_LT(std::abs(finder.roots[j] - want[j]), 1e-6) << j;
}

TEST(Prototypes, LaguerreReportsFailureWhenItCannotConverge)
{
  // With a coefficient that is not a number the iteration can never settle.
  const Complex a[] = {std::nan(""), 0.0, 1.0};
  // The arguments are the degree 2, the coefficients and a starting guess. Failure arrives as a
  // logic_error carrying its text.
  Complex x = 0.0;
  try
  {
    laguerreRoot(2, a, x);
    FAIL();
  }
  catch (const std::logic_error& e)
  {
    EXPECT_STREQ(e.what(), "laguerre failed");
  }
}

TEST(Prototypes, LowShelfPolesAndZeros)
{
  Storage s;
  Butterworth::LowShelfPrototype p(s.pairs, 2);
  p.design(2, -6);
  // The expected pole is -(1/g)·e^{iπ/4}, whose real part is -0.7071/g. The zero is -g·e^{iπ/4},
  // the pole's mirror in radius.
  const double g = std::pow(10.0, -6.0 / 80);
  ASSERT_EQ(p.layout.numPoles, 2);
  EXPECT_LT(std::abs(p.layout.pairs[0].pole1 - std::polar(-1 / g, kPi / 4)), 1e-15);
  EXPECT_LT(std::abs(p.layout.pairs[0].zero1 - std::polar(-g, kPi / 4)), 1e-15);
  EXPECT_NEAR(p.layout.pairs[0].pole1.real(), -0.7071068 / g, 1e-7);
  // Normalising at pi puts unity at the end away from the shelf.
  EXPECT_EQ(p.layout.normalW, kPi);
}

TEST(Prototypes, ChebyshevOrderTwoAtSmallRipple)
{
  Storage s;
  ChebyshevI::LowPassPrototype p(s.pairs, 2);
  p.design(2, 0.01);
  EXPECT_NEAR(p.layout.pairs[0].pole1.real(), -2.2277641, 1e-7);
  EXPECT_NEAR(std::abs(p.layout.pairs[0].pole1.imag()), 2.3372917, 1e-7);
  // 10^(-0.01/20) is 0.9988494: order 2 is even, so the gain sits at the ripple floor.
  EXPECT_NEAR(p.layout.normalGain, 0.9988494, 1e-7);
}

TEST(Prototypes, RebuildOnlyWhenOrderOrParameterChanges)
{
  Storage s;
  ChebyshevI::LowPassPrototype cheby(s.pairs, 4);
  cheby.design(4, 0.5);
  const Complex marker(123, 456);
  // A marker written into the layout survives a design call with unchanged arguments, which proves
  // no rebuild happened. A changed ripple or gain overwrites it.
  cheby.layout.pairs[0].pole1 = marker;
  cheby.design(4, 0.5);
  EXPECT_EQ(cheby.layout.pairs[0].pole1, marker);
  cheby.design(4, 0.6);
  EXPECT_NE(cheby.layout.pairs[0].pole1, marker);

  Storage t;
  Butterworth::LowShelfPrototype shelf(t.pairs, 2);
  shelf.design(2, -6);
  shelf.layout.pairs[0].zero1 = marker;
  shelf.design(2, -6);
  EXPECT_EQ(shelf.layout.pairs[0].zero1, marker);
  shelf.design(2, -3);
  EXPECT_NE(shelf.layout.pairs[0].zero1, marker);
}
