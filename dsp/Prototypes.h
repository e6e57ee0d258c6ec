// Normalised analog prototypes (s-plane poles and zeros) and the polynomial root finder
// behind the Bessel prototype. Each prototype remembers what it was last built for and
// does nothing when asked for the same again, so that a cutoff sweep, which redesigns on
// every sample, only reruns the frequency transform and the cascade set-up.
#pragma once

#include "dsp/Biquad.h"

namespace Dsp
{
// Workspace of the root finder: coefficients (index k holds that of s^k), a working copy
// deflated as roots are found, and the roots.
template <int MaxDegree>
struct PolynomialRootFinder
{
  static constexpr int maxDegree = MaxDegree;
  Complex coefficients[MaxDegree + 1] = {};
  Complex working[MaxDegree + 1] = {};
  Complex roots[MaxDegree + 1] = {};
};

// One root of the polynomial of the given degree, refined from x in place. Returns the
// number of iterations it took; throws std::logic_error("laguerre failed") when 80 are
// not enough.
int laguerreRoot(int degree, const Complex* coefficients, Complex& x);

// Fills roots[0 .. degree-1], sorted by imaginary part, largest first. Returns the largest
// iteration count of any single Laguerre run.
int findPolynomialRoots(const Complex* coefficients, Complex* working, Complex* roots, int degree);

template <int MaxDegree>
int findPolynomialRoots(PolynomialRootFinder<MaxDegree>& finder, int degree)
{
  return findPolynomialRoots(finder.coefficients, finder.working, finder.roots, degree);
}

void sortRootsByImaginary(Complex* roots, int degree);

template <int MaxDegree>
void sortRootsByImaginary(PolynomialRootFinder<MaxDegree>& finder, int degree)
{
  sortRootsByImaginary(finder.roots, degree);
}

namespace Butterworth
{
struct LowPassPrototype
{
  PoleZeroLayout layout;
  int32_t cachedOrder = -1;

  LowPassPrototype(PoleZeroPair* storage, int maxPoles) : layout(storage, maxPoles) { layout.setNormal(0, 1); }
  // Inline, so that a glide asking again for the order it has pays only the comparison.
  void design(int order)
  {
    if (order != cachedOrder)
      build(order);
  }
  void build(int order);
};

// Unity gain at the top of the band, gainDb reached at the other end.
struct LowShelfPrototype
{
  // The pairs whose angle's cosine and sine are kept while the order stays.
  static constexpr int kKeptAngles = 8;

  PoleZeroLayout layout;
  int32_t cachedOrder = -1;
  double cachedGainDb = 0;
  // The pairs' angles depend on the order alone, so a gain that glides finds their
  // cosines and sines here.
  double angleCos[kKeptAngles] = {};
  double angleSin[kKeptAngles] = {};

  LowShelfPrototype(PoleZeroPair* storage, int maxPoles) : layout(storage, maxPoles)
  {
    layout.setNormal(kPi, 1);
  }
  void design(int order, double gainDb)
  {
    if (order != cachedOrder || gainDb != cachedGainDb)
      build(order, gainDb);
  }
  void build(int order, double gainDb);
};
} // namespace Butterworth

namespace ChebyshevI
{
// Sets its own reference point on every build: for even orders the ripple lies below
// unity gain at 0 Hz.
struct LowPassPrototype
{
  PoleZeroLayout layout;
  int32_t cachedOrder = -1;
  double cachedRippleDb = 0;

  LowPassPrototype(PoleZeroPair* storage, int maxPoles) : layout(storage, maxPoles) {}
  void design(int order, double rippleDb)
  {
    if (order != cachedOrder || rippleDb != cachedRippleDb)
      build(order, rippleDb);
  }
  void build(int order, double rippleDb);
};
} // namespace ChebyshevI

namespace Bessel
{
double reverseBesselCoefficient(int k, int n);

// The reverse Bessel polynomial itself (unit group delay at 0 Hz), not renormalised to put
// its -3 dB point at 1 rad/s.
struct LowPassPrototype
{
  PoleZeroLayout layout;
  int32_t cachedOrder = -1;

  LowPassPrototype(PoleZeroPair* storage, int maxPoles) : layout(storage, maxPoles) { layout.setNormal(0, 1); }

  template <int MaxDegree>
  void design(int order, PolynomialRootFinder<MaxDegree>& finder)
  {
    if (order == cachedOrder)
      return;
    build(order, finder.coefficients, finder.working, finder.roots);
  }

private:
  void build(int order, Complex* coefficients, Complex* working, Complex* roots);
};
} // namespace Bessel
} // namespace Dsp
