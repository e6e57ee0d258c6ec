/*
 * Tests the bilinear transforms that map an analog Butterworth prototype's pole-zero layout onto a
 * digital layout. The tests check where the poles and zeros land, which reference frequency
 * (normalW) each transform picks, and how band edges below zero are handled. They also check that
 * passing a TransformTrig cache gives layouts identical bit for bit to passing nullptr. Each test
 * designs the analog prototype first, then calls a transform that writes into the digital layout.
 */
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>

using namespace Dsp;

namespace
{
// The digital side has twice the analog capacity, because band transforms double the pole count:
// an order-2 design gives 4 digital poles.
struct Layouts
{
  PoleZeroPair analogPairs[2] = {};
  PoleZeroPair digitalPairs[4] = {};
  // The pair arrays are declared above the layouts so they are built before the layout
  // constructors receive pointers to them.
  Butterworth::LowPassPrototype analog{analogPairs, 4};
  PoleZeroLayout digital{digitalPairs, 8};
};
} // namespace

TEST(Transforms, LowPassAtAQuarterOfTheRate)
{
  Layouts l;
  l.analog.design(2);
  bilinearLowPass(0.25, l.digital, l.analog.layout);
  EXPECT_NEAR(l.digital.pairs[0].pole1.real(), 0, 1e-15);
  // The pole's magnitude is 0.4142136 and its real part is 0, so a1 is 0 and a2 is 0.4142136
  // squared, which is 0.1715729.
  EXPECT_NEAR(l.digital.pairs[0].pole1.imag(), 0.4142136, 1e-7);
  EXPECT_EQ(l.digital.pairs[0].zero1, Complex(-1, 0));
  BiquadStage s;
  s.setPoleZeroPair(l.digital.pairs[0]);
  EXPECT_NEAR(s.a1, 0, 1e-15);
  EXPECT_NEAR(s.a2, 0.1715729, 1e-7);

  // Reusing the same layouts with order 1 checks that the single real pole sits at 0 and the zero
  // stays at -1.
  l.analog.design(1);
  bilinearLowPass(0.25, l.digital, l.analog.layout);
  EXPECT_NEAR(l.digital.pairs[0].pole1.real(), 0, 1e-15);
  EXPECT_EQ(l.digital.pairs[0].zero1, Complex(-1, 0));
}

TEST(Transforms, ReferencePointOfHighPassAndBandStop)
{
  Layouts l;
  l.analog.design(2);
  bilinearHighPass(0.1, l.digital, l.analog.layout);
  // High-pass on the low-pass prototype puts the reference point at kPi. Band-stop's reference
  // moves from kPi to 0 when the centre goes from 0.2 to 0.25.
  EXPECT_EQ(l.digital.normalW, kPi);
  bilinearBandStop(0.2, 0.05, l.digital, l.analog.layout);
  EXPECT_EQ(l.digital.normalW, kPi);
  bilinearBandStop(0.25, 0.05, l.digital, l.analog.layout);
  EXPECT_EQ(l.digital.normalW, 0);

  PoleZeroPair shelfPairs[1] = {};
  Butterworth::LowShelfPrototype shelf(shelfPairs, 2);
  shelf.design(2, 6);
  // Here the reference point follows the prototype: high-pass on the shelf prototype gives 0, not
  // kPi.
  bilinearHighPass(0.1, l.digital, shelf.layout);
  EXPECT_EQ(l.digital.normalW, 0);
}

TEST(Transforms, BandEdgesAreCutAtZero)
{
  // Centre 0.01, width 0.05: the lower edge would be negative. The reference point lies at
  // 2 atan(sqrt(tan(lower/2) tan(upper/2))) of the edges actually used.
  Layouts l;
  l.analog.design(2);
  bilinearBandPass(0.01, 0.05, l.digital, l.analog.layout);
  const double upper = 2 * kPi * (0.01 + 0.025);
  // The lower edge, 2π(0.01-0.025), is negative, so it is cut to 1e-8 and its half-angle is
  // 0.5e-8.
  EXPECT_NEAR(l.digital.normalW, 2 * std::atan(std::sqrt(std::tan(0.5e-8) * std::tan(upper / 2))), 1e-12);
}

TEST(Transforms, BandPassGainSitsBetweenTheEdgesNotAtTheCentre)
{
  Layouts l;
  l.analog.design(2);
  const double fs = 44100;
  bilinearBandPass(150 / fs, 200 / fs, l.digital, l.analog.layout);
  // A centre of 150 Hz with a width of 200 Hz gives edges at 50 and 250 Hz. The reference lands
  // near sqrt(50·250) = 111.8 Hz, not at 150 Hz.
  const double lower = 2 * kPi * 50 / fs, upper = 2 * kPi * 250 / fs;
  const double w = 2 * std::atan(std::sqrt(std::tan(lower / 2) * std::tan(upper / 2)));
  EXPECT_NEAR(l.digital.normalW, w, 1e-15);
  EXPECT_NEAR(w * fs / (2 * kPi), 111.8, 0.05);
  EXPECT_EQ(l.digital.numPoles, 4);
}

// A transform that keeps its trigonometry gives, bit for bit, the layout of one that
// computes it afresh, over a run of bands where some repeat, some differ in one value and
// the prototype's reference point moves under a band that stays.
TEST(Transforms, KeptTrigonometryGivesTheLayoutComputedAfresh)
{
  struct Band
  {
    double fc, fw, normalW;
  };
  const Band bands[] = {{0.1, 0.02, 0}, {0.1, 0.02, 0}, {0.1, 0.03, 0}, {0.12, 0.03, 0},
                        {0.12, 0.03, kPi}, {0.12, 0.03, kPi}, {0.3, 0.01, kPi}, {0.1, 0.02, 0}};
  using Transform = void (*)(double, double, PoleZeroLayout&, const PoleZeroLayout&, TransformTrig*);
  const Transform transforms[] = {
    [](double fc, double, PoleZeroLayout& d, const PoleZeroLayout& a, TransformTrig* t) { bilinearLowPass(fc, d, a, t); },
    [](double fc, double, PoleZeroLayout& d, const PoleZeroLayout& a, TransformTrig* t) { bilinearHighPass(fc, d, a, t); },
    [](double fc, double fw, PoleZeroLayout& d, const PoleZeroLayout& a, TransformTrig* t) { bilinearBandPass(fc, fw, d, a, t); },
    [](double fc, double fw, PoleZeroLayout& d, const PoleZeroLayout& a, TransformTrig* t) { bilinearBandStop(fc, fw, d, a, t); },
  };
  // Bits are compared so that differences such as -0 against 0 also fail.
  auto bits = [](Complex c) { return std::pair{std::bit_cast<uint64_t>(c.real()), std::bit_cast<uint64_t>(c.imag())}; };
  for (int k = 0; k < 4; ++k)
  {
    SCOPED_TRACE(testing::Message() << "transform " << k);
    Layouts kept, fresh;
    // One cache lives across every band of a transform, so each call sees what the previous band
    // left in it.
    TransformTrig trig;
    kept.analog.design(2);
    fresh.analog.design(2);
    for (const Band& band : bands)
    {
      // setNormal moves the prototype's reference point while the band stays the same.
      kept.analog.layout.setNormal(band.normalW, 1);
      fresh.analog.layout.setNormal(band.normalW, 1);
      transforms[k](band.fc, band.fw, kept.digital, kept.analog.layout, &trig);
      transforms[k](band.fc, band.fw, fresh.digital, fresh.analog.layout, nullptr);
      ASSERT_EQ(kept.digital.numPoles, fresh.digital.numPoles);
      EXPECT_EQ(std::bit_cast<uint64_t>(kept.digital.normalW), std::bit_cast<uint64_t>(fresh.digital.normalW));
      for (int i = 0; i < fresh.digital.pairCount(); ++i)
      {
        EXPECT_EQ(bits(kept.digital.pairs[i].pole1), bits(fresh.digital.pairs[i].pole1)) << i;
        EXPECT_EQ(bits(kept.digital.pairs[i].pole2), bits(fresh.digital.pairs[i].pole2)) << i;
        EXPECT_EQ(bits(kept.digital.pairs[i].zero1), bits(fresh.digital.pairs[i].zero1)) << i;
      }
    }
  }
}
