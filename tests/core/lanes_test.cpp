#include "tests/SkipPolicy.h"
#include "core/Lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Halvaren;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The values where clamps, signs and selections differ from one another: the unit's
// edges and just beyond, both zeros, the infinities, a subnormal, and NaNs of both signs.
const double kValues[] = {-kInf, -2.0,          std::nextafter(-1.0, -2.0), -1.0, -0.5,  -0.0, 0.0,  5e-324,
                          0.5,   std::nextafter(1.0, 2.0),  1.0,  2.0,  kInf, kNaN, -kNaN, 1e300};
constexpr int kCount = static_cast<int>(std::size(kValues));

// Every ordered pair of the values, as two columns.
struct Columns
{
  std::vector<double> a, b;
  Columns()
  {
    for (double x : kValues)
      for (double y : kValues)
      {
        a.push_back(x);
        b.push_back(y);
      }
  }
};

template <class V, class F>
QX_SAMPLE_INLINE void Across(const Columns& in, double* out, F f)
{
  constexpr int kLanes = sizeof(V) / sizeof(double);
  for (int i = 0; i + kLanes <= kCount * kCount; i += kLanes)
    StoreLike(out + i, f(LoadLike(V{}, in.a.data() + i), LoadLike(V{}, in.b.data() + i)));
}

template <class F>
QX_AVX2 void AcrossQuads(const Columns& in, double* out, F f)
{
  Across<Quad>(in, out, f);
}

// f of every pair of values, a lane type at a time, against the scalar contract, bit for
// bit (a NaN's sign and payload included).
template <class F, class Reference>
void ExpectEveryWidth(const char* name, F f, Reference reference, bool quads)
{
  const Columns in;
  std::vector<double> doubles(in.a.size()), pairs(in.a.size()), fours(in.a.size());
  Across<double>(in, doubles.data(), f);
  Across<Pair>(in, pairs.data(), f);
  if constexpr (kFourLaneLoops)
  {
    if (quads)
      AcrossQuads(in, fours.data(), f);
  }
  for (std::size_t i = 0; i < in.a.size(); ++i)
  {
    const uint64_t want = std::bit_cast<uint64_t>(reference(in.a[i], in.b[i]));
    SCOPED_TRACE(std::string(name) + " of " + std::to_string(in.a[i]) + ", " + std::to_string(in.b[i]));
    EXPECT_EQ(std::bit_cast<uint64_t>(doubles[i]), want) << "one lane";
    EXPECT_EQ(std::bit_cast<uint64_t>(pairs[i]), want) << "two lanes";
    if (quads)
    {
      EXPECT_EQ(std::bit_cast<uint64_t>(fours[i]), want) << "four lanes";
    }
  }
}

void ExpectLaneContracts(bool quads)
{
  // Min and Max answer the second operand where either is a NaN, and where the two are
  // zeros of either sign.
  ExpectEveryWidth("Min", [](auto a, auto b) { return Min(a, b); }, [](double a, double b) { return a < b ? a : b; },
                   quads);
  ExpectEveryWidth("Max", [](auto a, auto b) { return Max(a, b); }, [](double a, double b) { return a > b ? a : b; },
                   quads);
  ExpectEveryWidth("Select", [](auto a, auto b) { return Select(Less(a, b), a, b); },
                   [](double a, double b) { return a < b ? a : b; }, quads);
  ExpectEveryWidth("Select of a combined mask",
                   [](auto a, auto b) { return Select(And(GreaterOrEqual(a, b), Less(a, Constant(a, 1.0))), b, a); },
                   [](double a, double b) { return a >= b && a < 1.0 ? b : a; }, quads);
  ExpectEveryWidth("Magnitude", [](auto a, auto) { return Magnitude(a); }, [](double a, double) { return std::fabs(a); },
                   quads);
  ExpectEveryWidth("SignOf", [](auto a, auto) { return SignOf(a); },
                   [](double a, double) { return a < 0.0 ? -1.0 : 1.0; }, quads);
  // A NaN passes unchanged.
  ExpectEveryWidth("ClampUnit", [](auto a, auto) { return ClampUnit(a); },
                   [](double a, double) { return a > 1.0 ? 1.0 : (a < -1.0 ? -1.0 : a); }, quads);
  // A NaN lands on -1.
  ExpectEveryWidth("HoldUnit", [](auto a, auto) { return HoldUnit(a); },
                   [](double a, double) { return !(a > -1.0) ? -1.0 : (a > 1.0 ? 1.0 : a); }, quads);
}

TEST(Lanes, OneAndTwoLanesKeepTheScalarContracts)
{
  ExpectLaneContracts(false);
}

TEST(Lanes, FourLanesKeepTheScalarContracts)
{
  if (!WideLanes())
    QX_SKIP_UNLESS_REQUIRED("this build or this processor has no four-lane loops");
  ExpectLaneContracts(true);
}
} // namespace
