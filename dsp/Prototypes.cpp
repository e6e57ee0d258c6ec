#include "dsp/Prototypes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dsp
{
// Laguerre's method with fractional steps against limit cycles: Numerical Recipes (Press et al.), laguer.
int laguerreRoot(int degree, const Complex* a, Complex& x)
{
  // Every tenth step moves by a fraction of the step instead, to break limit cycles.
  static const double kFractions[] = {0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1};
  const double eps = std::ldexp(1.0, -52);
  const double d = degree;
  for (int it = 1; it <= 80; ++it)
  {
    Complex b = a[degree];
    double err = std::abs(b);
    Complex dd = 0.0;
    Complex f = 0.0;
    const double abx = std::abs(x);
    for (int j = degree - 1; j >= 0; --j)
    {
      f = x * f + dd;
      dd = x * dd + b;
      b = x * b + a[j];
      err = std::abs(b) + abx * err;
    }
    if (std::abs(b) <= eps * err)
      return it;
    const Complex g = dd / b;
    const Complex g2 = g * g;
    const Complex h = g2 - 2.0 * f / b;
    const Complex sq = std::sqrt((d - 1) * (d * h - g2));
    Complex gp = g + sq;
    const Complex gm = g - sq;
    const double abp = std::abs(gp);
    const double abm = std::abs(gm);
    if (abp < abm)
      gp = gm;
    const Complex dx = std::max(abp, abm) > 0 ? d / gp : std::polar(1 + abx, double(it));
    const Complex x1 = x - dx;
    if (x1 == x)
      return it;
    if (it % 10 != 0)
      x = x1;
    else
      x -= kFractions[it / 10] * dx;
  }
  throw std::logic_error("laguerre failed");
}

// Deflation, then every root polished on the full polynomial: Numerical Recipes (Press et al.), zroots.
int findPolynomialRoots(const Complex* coefficients, Complex* working, Complex* roots, int degree)
{
  int worst = 0;
  for (int k = 0; k <= degree; ++k)
    working[k] = coefficients[k];
  for (int j = degree - 1; j >= 0; --j)
  {
    Complex x = 0.0;
    worst = std::max(worst, laguerreRoot(j + 1, working, x));
    if (std::fabs(x.imag()) <= 2e-30 * std::fabs(x.real()))
      x.imag(0);
    roots[j] = x;
    // Deflate by the root found.
    Complex b = working[j + 1];
    for (int i = j; i >= 0; --i)
    {
      const Complex c = working[i];
      working[i] = b;
      b = x * b + c;
    }
  }
  for (int j = 0; j < degree; ++j)
    worst = std::max(worst, laguerreRoot(degree, coefficients, roots[j]));
  sortRootsByImaginary(roots, degree);
  return worst;
}

void sortRootsByImaginary(Complex* roots, int degree)
{
  for (int j = 1; j < degree; ++j)
  {
    const Complex x = roots[j];
    int i = j - 1;
    for (; i >= 0 && roots[i].imag() < x.imag(); --i)
      roots[i + 1] = roots[i];
    roots[i + 1] = x;
  }
}

namespace Butterworth
{
// Poles evenly spaced on the left half unit circle (S. Butterworth, "On the Theory of Filter Amplifiers", 1930).
void LowPassPrototype::build(int order)
{
  cachedOrder = order;
  layout.reset();
  const double n2 = 2.0 * order;
  for (int k = 0; k < order / 2; ++k)
  {
    const double t = kPi / 2 + (2 * k + 1) * kPi / n2;
    layout.addConjugatePair(std::polar(1.0, t), infinity());
  }
  if (order & 1)
    layout.addSingle(-1.0, infinity());
}

void LowShelfPrototype::build(int order, double gainDb)
{
  const double n2 = 2.0 * order;
  auto angle = [n2](int k) { return kPi * (0.5 - (2 * k - 1) / n2); };
  if (order != cachedOrder)
    for (int k = 1; k <= order / 2 && k <= kKeptAngles; ++k)
    {
      angleCos[k - 1] = std::cos(angle(k));
      angleSin[k - 1] = std::sin(angle(k));
    }
  cachedOrder = order;
  cachedGainDb = gainDb;
  layout.reset();
  const double g = std::pow(std::pow(10.0, gainDb / 20), 1 / n2);
  const double rp = -1 / g;
  const double rz = -g;
  for (int k = 1; k <= order / 2; ++k)
  {
    // What std::polar(r, t) gives: (r cos t, r sin t).
    if (k <= kKeptAngles)
      layout.addConjugatePair(Complex(rp * angleCos[k - 1], rp * angleSin[k - 1]),
                              Complex(rz * angleCos[k - 1], rz * angleSin[k - 1]));
    else
      layout.addConjugatePair(std::polar(rp, angle(k)), std::polar(rz, angle(k)));
  }
  if (order & 1)
    layout.addSingle(rp, rz);
}
} // namespace Butterworth

namespace ChebyshevI
{
// Chebyshev type I poles on an ellipse (standard texts, e.g. Oppenheim & Schafer, Discrete-Time Signal Processing).
void LowPassPrototype::build(int order, double rippleDb)
{
  cachedOrder = order;
  cachedRippleDb = rippleDb;
  layout.reset();
  const double eps = std::sqrt(1 / std::exp(-rippleDb * 0.1 * std::log(10.0)) - 1);
  const double mu = std::log(1 / eps + std::sqrt(1 / (eps * eps) + 1)) / order;
  const double sh = -std::sinh(mu);
  const double ch = std::cosh(mu);
  const double n2 = 2.0 * order;
  for (int i = 0; i < order / 2; ++i)
  {
    const int k = 2 * i + 1 - order;
    const double t = k * kPi / n2;
    layout.addConjugatePair(Complex(sh * std::cos(t), ch * std::sin(t)), infinity());
  }
  if (order & 1)
  {
    layout.addSingle(sh, infinity());
    layout.setNormal(0, 1);
  }
  else
  {
    layout.setNormal(0, std::pow(10.0, -rippleDb / 20));
  }
}
} // namespace ChebyshevI

namespace Bessel
{
double reverseBesselCoefficient(int k, int n)
{
  auto factorial = [](int m) {
    double r = 1;
    for (int i = 2; i <= m; ++i)
      r *= i;
    return r;
  };
  return factorial(2 * n - k) / (std::pow(2.0, n - k) * factorial(k) * factorial(n - k));
}

// Poles at the reverse Bessel polynomial's roots: Thomson's maximally flat delay (W. E. Thomson, Proc. IEE, 1949).
void LowPassPrototype::build(int order, Complex* coefficients, Complex* working, Complex* roots)
{
  for (int k = 0; k <= order; ++k)
    coefficients[k] = Complex(reverseBesselCoefficient(k, order), 0);
  findPolynomialRoots(coefficients, working, roots, order);
  // Only once the roots are found: a failed search leaves the cache and layout as they were.
  cachedOrder = order;
  layout.reset();
  for (int i = 0; i < order / 2; ++i)
    layout.addConjugatePair(roots[i], infinity());
  if (order & 1)
    layout.addSingle(roots[order / 2].real(), infinity());
}
} // namespace Bessel
} // namespace Dsp
