/*
 * Builds the 85 factory transfer tables once and hands one shared, read-only set to every caller.
 * BuildTables seeds the plug-in's generator and fills the tables in a fixed order. Most go through
 * FillOdd or Put, which write step k of the positive half and its mirrored negative point
 * together; many are then clamped, smoothed or scaled to peak 1. The random tables take their
 * draws in that order, so moving a step changes every later random table. Tables that are never
 * written keep the zeros CurveTable starts with.
 */
#include "units/DistortionData.h"

#include "core/Mutex.h"
#include "core/Random.h"
#include "units/DistortionCurve.h"

#include <cmath>
#include <cstring>

namespace Halvaren
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr int kN = DistortionDataProvider::kTablePoints;
constexpr int kHalf = kN / 2;

// The input of step k of the positive half (point 256 + k).
double X(int k) { return DistortionDataProvider::kGridStep * (kHalf + k) - 1.0; }
// a·π·x, evaluated as x·a·π.
double Pi(double x, double a) { return x * a * kPi; }
double Limit01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// A fresh generator draw in [0, 1], and one in [-1, 1].
double R() { return Random::Next() / 32767.0; }
// Each R or U call uses up one Random::Next draw, so every call below shifts the sequence for all
// later random tables.
double U() { return R() * 2.0 - 1.0; }

// Step k of a table: P at the positive point, N at the mirrored negative point.
void Put(CurveTable& t, int k, double p, double n)
{
  // Step 0 writes points 256 and 255, and step 255 writes 511 and 0, so the 256 steps cover all
  // 512 points once. Point 255 − k stands for −X(k), since kGridStep · 511 = 2.
  t.values[kHalf + k] = p;
  t.values[kHalf - 1 - k] = n;
}
// The negative point gets −p, so these tables satisfy f(−x) = −f(x).
void PutOdd(CurveTable& t, int k, double p) { Put(t, k, p, -p); }

// f receives the step index as well as its input, for formulas that step with k. It runs in
// increasing k, and BuildSoftKneeTable's held value relies on that order.
template <class F> void FillOdd(CurveTable& t, F f)
{
  for (int k = 0; k < kHalf; ++k)
    PutOdd(t, k, f(k, X(k)));
}

void Clamp(CurveTable& t) { DistortionCurve::ClampToUnit(t.values, t.count); }
void ScaleToPeak(CurveTable& t) { DistortionDataProvider::ScaleTableToPeak(t.values, t.count, 1.0); }

// The three shipped curves that the curve types 39-41 read, kept as the corner points of
// a line drawing: (index, value) pairs from point 0 to point 511.
struct Knot
{
  int index;
  double value;
};

// Indices must rise, start at 0 and end at 511. DrawKnots writes only between the first and last
// knot, and LoadKnots' buffer starts unset.
const Knot kStored58[] = {
  {0, -1.0},     {20, -0.84},  {60, -0.64},   {110, -0.48}, {160, -0.36}, {205, -0.25},
  {236, -0.11},  {255, -0.0004}, {256, 0.0003}, {263, -0.021}, {271, 0.012}, {320, 0.06},
  {375, 0.16},   {420, 0.32},  {450, 0.58},   {472, 1.0},   {492, 0.935}, {511, 0.8988},
};
const Knot kStored63[] = {
  {0, -0.9777}, {12, 0.62},   {25, -0.71},  {37, 0.84},   {50, -0.58},  {61, 0.47},
  {73, -0.88},  {85, 0.66},   {97, -1.0},   {109, 0.74},  {121, -0.52}, {133, 0.91},
  {146, -0.69}, {158, 0.43},  {170, -0.81}, {182, 0.57},  {194, -0.46}, {206, 0.72},
  {218, -0.63}, {231, 0.38},  {243, -0.3},  {255, -6e-12}, {256, 4e-12}, {268, -0.55},
  {280, 0.68},  {292, -0.77}, {304, 0.52},  {305, -0.55}, {318, 0.86},  {330, -0.64},
  {342, 0.49},  {354, -0.92}, {366, 0.61},  {372, -0.37}, {383, 1.0},   {395, -0.83},
  {410, 0.56},  {425, -0.71}, {440, 0.79},  {458, -0.48}, {478, 0.88},  {511, 0.7108},
};
const Knot kStored80[] = {
  {0, -0.7984}, {30, 0.35},   {62, -0.42},   {95, 0.55},    {128, -0.31}, {160, 0.62},
  {190, -0.18}, {200, 0.23},  {214, -1.0},   {235, -0.4},   {255, -0.036}, {256, -0.019},
  {275, 0.45},  {296, -0.5},  {318, 0.3},    {333, -0.27},  {348, 1.0},   {372, -0.63},
  {410, -0.2},  {440, 0.5},   {480, 0.3},    {511, 0.4176},
};

// Joins the knots with straight lines; every knot value lands exactly on its point.
template <size_t K> void DrawKnots(const Knot (&knots)[K], double* out)
{
  // Each pair of neighbouring knots fills [a.index, b.index). For {0, −1} and {20, −0.84}, point
  // 10 gets −1 + 0.16 · 0.5 = −0.92.
  for (size_t s = 0; s + 1 < K; ++s)
  {
    const Knot a = knots[s];
    const Knot b = knots[s + 1];
    for (int i = a.index; i < b.index; ++i)
      out[i] = a.value + (b.value - a.value) * (static_cast<double>(i - a.index) / (b.index - a.index));
  }
  // The segments stop short of their right knot, so the final knot is written here.
  out[knots[K - 1].index] = knots[K - 1].value;
}

template <size_t K> void LoadKnots(CurveTable& t, const Knot (&knots)[K])
{
  double stored[kN];
  DrawKnots(knots, stored);
  DistortionDataProvider::LoadStoredTable(t, stored);
}
} // namespace

// count is declared before values, so it is set first and sizes the array; the () zero-fills it.
CurveTable::CurveTable() : count(DistortionDataProvider::kTablePoints), values(new double[count]())
{
}

CurveTable::~CurveTable() { delete[] values; }

DistortionDataProvider::DistortionDataProvider()
{
  BuildTables();
  // Recorded after BuildTables' draws, so that Shared can leave a later caller's generator in the
  // same state as the builder's.
  m_generatorAfter = Random::State();
}

std::shared_ptr<const DistortionDataProvider> DistortionDataProvider::Shared()
{
  // Instances are made and destroyed on the host's threads, never on an audio thread.
  static Mutex mutex;
  // A weak pointer keeps the set alive only while some caller holds it. The first call after the
  // last holder lets go builds it again.
  static std::weak_ptr<const DistortionDataProvider> built;
  MutexLock lock(mutex);
  std::shared_ptr<const DistortionDataProvider> tables = built.lock();
  if (tables)
  {
    // Reusing the set skips BuildTables' draws, so the generator is moved to where those draws
    // would have left it.
    Random::Seed(tables->m_generatorAfter);
    return tables;
  }
  // Building happens under the lock, so two first callers cannot both build. Construction reseeds
  // with kSeed, so the caller's earlier generator state is replaced either way.
  tables = std::make_shared<const DistortionDataProvider>();
  built = tables;
  return tables;
}

const double* DistortionDataProvider::Table(int index) const
{
  if (index < 0 || index >= kTableCount)
    return nullptr;
  return tables[index].values;
}

void DistortionDataProvider::SmoothTable(CurveTable& table)
{
  double* v = table.values;
  const int n = table.count;
  if (n == 0)
    return;
  // Forward pass: each point becomes the mean of itself and the smoothed point before it, with the
  // first point taken against (v0 − 1)/4. For v0 = −1 that gives (−0.5 − 1)/2 = −0.75.
  double prev = (v[0] - 1.0) * 0.25;
  for (int i = 0; i < n; ++i)
  {
    v[i] = ClampUnit((prev + v[i]) * 0.5);
    prev = v[i];
  }
  // The backward pass does the same from the end, against (v[n−1] + 1)/4, so the smearing runs in
  // both directions.
  prev = (v[n - 1] + 1.0) * 0.25;
  for (int i = n - 1; i >= 0; --i)
  {
    v[i] = ClampUnit((prev + v[i]) * 0.5);
    prev = v[i];
  }
}

void DistortionDataProvider::ScaleTableToPeak(double* values, int count, double peak)
{
  double a = 0.0;
  for (int i = 0; i < count; ++i)
    a = std::fmax(a, std::fabs(values[i]));
  // Without this check an all-zero table would be divided by zero.
  if (a == 0.0)
    return;
  for (int i = 0; i < count; ++i)
    values[i] = values[i] / a * peak;
}

void DistortionDataProvider::BuildSoftKneeTable(CurveTable& table, double centre, double width, double ratio)
{
  const double half = width * 0.5;
  double held = 0.0;
  // x is always positive here, so only the positive half is shaped and then mirrored.
  FillOdd(table, [&](int, double x) {
    if (x < centre - half)
      return x;
    if (x < centre + half)
    {
      // d runs from 0 to width across the knee. For table 4 (centre 0.5, width 0.2, ratio 4), x =
      // 0.5 gives d = 0.1 and −0.75 · 0.01 / 0.4 + 0.5 = 0.48125.
      const double d = x - centre + half;
      held = (1.0 / ratio - 1.0) * (d * d) / (2.0 * width) + x;
    }
    // held is captured by reference and the steps rise in x, so every point above the knee repeats
    // the last value inside it.
    return held;
  });
}

void DistortionDataProvider::LoadStoredTable(CurveTable& table, const double* stored)
{
  DistortionCurve curve;
  curve.interpolation = kInterpolationCosine;
  // The stored points pass through the curve's SetValues. Each grid input kGridStep · i − 1 is
  // then read back from curve.current.data with cosine interpolation.
  curve.SetValues(stored);
  for (int i = 0; i < table.count; ++i)
    table.values[i] = curve.Lookup(kGridStep * i - 1.0, curve.current.data);
}

void DistortionDataProvider::BuildTables()
{
  // Seeding first makes every build draw the same numbers.
  Random::Seed(kSeed);
  CurveTable* t = tables;

  // Tables 0 to 22: plain formulas, no random draws.
  for (int i = 0; i < kN; ++i)
    t[0].values[i] = kGridStep * i - 1.0;
  FillOdd(t[1], [](int, double x) { return x < 0.6 ? x : 0.6 + (x - 0.6) * 0.25; });
  // Quadratic knee between 0.6 and 0.8 with c = x − 0.6. It meets x at 0.6, and at 0.8 gives 0.8 −
  // 0.75 · 0.04 / 0.4 = 0.725, the value of the line above.
  FillOdd(t[2], [](int, double x) {
    if (x < 0.6)
      return x;
    if (x < 0.7 + 0.1)
    {
      const double c = (x - 0.7) + 0.1;
      return x - 0.75 * (c * c) / 0.4;
    }
    return 0.7 + (x - 0.7) * 0.25;
  });
  FillOdd(t[3], [](int, double x) { return x < 0.5 ? x : 0.5; });
  BuildSoftKneeTable(t[4], 0.5, 0.2, 4.0);
  FillOdd(t[5], [](int, double x) { return std::sin(x * 1.5707963267948966); });
  // Dividing by atan(1) maps the capped input 1 to 1, so inputs from 1/1.777 up stay at 1.
  FillOdd(t[6], [](int, double x) { return std::atan(std::fmin(1.0, 1.777 * x)) / std::atan(1.0); });
  // The numerator's coefficient is the denominator's plus one, so x = 1 maps to 1.
  FillOdd(t[7], [](int, double x) { return 70.68609865470853 * x / (69.68609865470853 * std::fabs(x) + 1.0); });
  FillOdd(t[8], [](int k, double) { return k < 2 ? 0.0 : 1.0; });
  const double h9 = std::fabs(std::log(0.00390625));
  // Maps x = 1/256 to 0 and x = 1 to 1. Step 0 is forced to 0 because X(0) = 1/511 lies below
  // 1/256 and would give about −0.125.
  FillOdd(t[9], [&](int k, double x) { return k == 0 ? 0.0 : (std::log(x) + h9) / h9; });
  // A sawtooth in k of period 179, offset by −0.288 and weighted by 1 − x, so it fades into x at
  // the top.
  FillOdd(t[13], [](int k, double x) { return (static_cast<double>(k % 179) / 179.0 - 0.288) * (1.0 - x) + x; });
  SmoothTable(t[13]);
  FillOdd(t[14], [](int k, double x) {
    double c = x - 0.4777 * std::sin(Pi(x, 2.5)) + 0.144 * std::sin(Pi(x, 25.0)) - 0.1777 * std::cos(Pi(x, 77.7));
    if (k <= 24)
    {
      const double s = std::sin(k * kPi / 25.0);
      c += s * s;
    }
    return Limit01(c);
  });
  SmoothTable(t[14]);
  // Shared by tables 15 and 16. Table 16's negative half subtracts a further cosine, so that table
  // is not odd.
  const auto tube = [](double x) { return x + 0.35777 * std::sin(Pi(x, 4.0)); };
  FillOdd(t[15], [&](int, double x) { return tube(x); });
  SmoothTable(t[15]);
  for (int k = 0; k < kHalf; ++k)
  {
    const double x = X(k);
    const double p = tube(x);
    Put(t[16], k, p, -(p - 0.1777 * std::cos(Pi(x, 3.0))));
  }
  SmoothTable(t[16]);
  FillOdd(t[17], [](int k, double x) {
    // Slope 1.94 in x up to step 127, where x ≈ 0.499 gives about 0.968. From step 128 a line
    // falls from 0.97 to about 0.729 at step 255.
    return k <= 127 ? (x + x) * 0.97 : (1.0 - (k - 128) * 0.0078125) * 0.2425 + 0.7275;
  });
  FillOdd(t[18], [](int, double x) { return x + (1.0 - x) * std::sin(Pi(x, 1.0)); });
  for (int k = 0; k < kHalf; ++k)
  {
    const double x = X(k);
    PutOdd(t[19], k,
           Limit01(x + 0.4 * std::sin(Pi(x, 2.0)) + 0.1 * (1.0 - x) * std::sin(Pi(x, 7.77)) +
                   0.2 * (1.0 - x) * std::cos(Pi(x, 21.0))));
    PutOdd(t[20], k,
           x + 0.3777 * std::sin(Pi(x, 2.0) - 1.0084512418023237) + 0.3 * (1.0 - x) * std::cos(Pi(x, 7.0)) -
               0.15 * (1.0 - x) * std::sin(Pi(x, 17.0)));
    // x · x² = x³, so the sine's rate rises with x.
    const double s = std::sin(x * std::pow(x, 2.0) * 6.0 * 2.0 * kPi);
    PutOdd(t[22], k, 0.75 * (1.0 - x) * s + 0.5 * x + 0.25 * s);
  }
  // Table 21 joins table 19's positive half to table 20's negative half. It copies them
  // unsmoothed, before the loops below smooth and scale 19 and 20.
  std::memcpy(t[21].values + kHalf, t[19].values + kHalf, sizeof(double) * kHalf);
  std::memcpy(t[21].values, t[20].values, sizeof(double) * kHalf);
  for (int i = 19; i <= 22; ++i)
    SmoothTable(t[i]);
  for (int i = 19; i <= 22; ++i)
    ScaleToPeak(t[i]);

  // Tables 23 to 26: one random pass with two running values.
  {
    // S and T carry over between steps. Each step draws T when k % 4 == 0 and S on even k, both
    // before f and h: 704 draws over 256 steps (64·4 + 64·3 + 128·2).
    double S = 0.0, T = 0.0;
    for (int k = 0; k < kHalf; ++k)
    {
      const double x = X(k);
      if (k % 4 == 0)
        T = U();
      if (k % 2 == 0)
        S = U();
      const double f = R();
      const double h = 0.23456789 * U();
      S = 0.6 * S + x;
      T = 0.5 * T + x;
      if (k < 25)
        T = T + 0.5 * std::sin(k / 25.0 * kPi * 3.0);
      if (k < 32)
      {
        const double m = std::sin(k / 32.0 * kPi * 2.0);
        S = S + 0.5 * m * m;
      }
      S = S * (1.0 - x);
      const double W = 0.5 * (1.0 - x) * std::sin(Pi(x, 10.0)) + (0.7 * (2.0 * f - 1.0) + x);
      const double V = h - 0.4 * (1.0 - x) * std::sin(x * kPi * 12.566370614359172) + S;
      // Tables 23 to 25 pair different running values on their two sides, so only table 26 is odd.
      Put(t[23], k, T, -S);
      Put(t[24], k, S, -W);
      Put(t[25], k, W, -T);
      Put(t[26], k, V, -V);
    }
    for (int i = 23; i <= 26; ++i)
      Clamp(t[i]);
    for (int i = 23; i <= 26; ++i)
      SmoothTable(t[i]);
  }

  // Tables 27 and 28: one random pass with a running offset.
  {
    double A = 0.0;
    for (int k = 0; k < kHalf; ++k)
    {
      const double x = X(k);
      // One draw every step plus a U on odd k gives 384 draws.
      const double e = R();
      if (k % 2 == 1)
        A = U() * x;
      A = 0.777 * A;
      const double f = 0.44 * (2.0 * e - 1.0);
      const double g = std::sin(Pi(x, 2.0));
      const double h = std::sin(Pi(x, 4.0));
      const double m = g > 0.0 ? 1.25 * g * g * (1.0 - x) + f : 0.0;
      const double o = h > 0.0 ? h * (1.0 - x) + 0.75 * x : 0.75 * x;
      const double Q = 0.25 * std::cos(Pi(x, 10.0)) + (o + m) - 0.4 * (1.0 - x) * std::sin(Pi(x, 12.0)) + A;
      const double V = 0.25 * std::sin(Pi(x, 8.0)) + f + (x + h);
      PutOdd(t[27], k, V);
      PutOdd(t[28], k, Q);
    }
    Clamp(t[27]);
    Clamp(t[28]);
    SmoothTable(t[27]);
    SmoothTable(t[28]);
  }

  // A sawtooth of period 51 running from −0.5 to 0.5, weighted by 1 − x.
  FillOdd(t[29], [](int k, double x) { return (static_cast<double>(k % 51) - 25.0) / 50.0 * (1.0 - x) + x; });
  ScaleToPeak(t[29]);
  {
    double s = 0.5;
    double q = 1.0;
    for (int k = 0; k < kHalf; ++k)
    {
      const double x = X(k);
      Put(t[30], k, x + 0.2 + (1.0 - x) * s, -((1.0 - x) * s + x));
      // The flip follows the write. Step 0 therefore uses +0.5 and steps 1 to 32 use −0.5; q
      // alternates the same way every 25 steps.
      if (k % 32 == 0)
        s = -s;
      const double d2 = (1.0 - x) * (1.0 - x);
      Put(t[31], k, std::sin(x * 1.5707963267948966) + d2 * q, -(d2 * q + x));
      if (k % 25 == 0)
        q = -q;
    }
    ScaleToPeak(t[30]);
    ScaleToPeak(t[31]);
  }
  for (int k = 0; k < kHalf; ++k)
  {
    const double x = X(k);
    Put(t[32], k, x + 1.25 * (1.0 - x) * std::sin(x * 12.566370614359172),
        -(x + 1.5 * (1.0 - x) * (1.0 - x) * std::sin(x * 25.132741228718345)));
  }
  Clamp(t[32]);
  // Table 33 is read by nothing, but its draws belong to the sequence.
  for (int k = 0; k < kHalf; ++k)
  {
    // Two draws per step, 512 in all. Together with 704 for tables 23–26 and 384 for 27–28 this
    // makes kRandomDraws' 1600.
    Random::Next();
    Random::Next();
  }
  FillOdd(t[34], [](int, double x) {
    double z;
    if (x < 0.8)
    {
      // Below 0.8, z is the cube of a sine half-period that reaches 0 at x = 0.8. Above it, z = x
      // − 0.8, so both sides start near 0 there.
      const double b = 1.2 * std::sin(x * kPi / 0.8);
      z = b * b * b;
    }
    else
      z = x - 0.8;
    return x - 0.8 * z;
  });
  // Falls linearly from 1 at step 0 to 0 at step 255, whatever x is.
  FillOdd(t[38], [](int k, double) { return 1.0 - k * 0.00392156862745098; });
  FillOdd(t[41], [](int, double x) {
    return x + (1.0 - x) * (0.5 * std::cos(Pi(x, 8.0)) + 0.5 * std::sin(Pi(x, 16.0)));
  });
  FillOdd(t[42], [](int, double x) {
    return x + (1.0 - x) * (0.5 * std::cos(Pi(x, 6.0)) + 0.5 * std::sin(Pi(x, 12.0)) + 0.5 * std::cos(Pi(x, 24.0)));
  });
  FillOdd(t[43], [](int, double x) {
    return x + (1.0 - x) * (1.0 - x) *
                   (0.5 * std::sin(Pi(x, 15.0)) + 0.5 * std::cos(Pi(x, 5.0)) + 0.5 * std::sin(Pi(x, 25.0)));
  });
  FillOdd(t[44], [](int, double x) {
    return x + (1.0 - x) * (1.0 - x) *
                   (0.5 * std::sin(Pi(x, 12.0)) + 0.5 * std::cos(Pi(x, 4.0)) + 0.5 * std::cos(Pi(x, 16.0)) +
                    0.5 * std::cos(Pi(x, 20.0)));
  });
  for (int i = 41; i <= 44; ++i)
    ScaleToPeak(t[i]);

  // Tables 45 to 48 from eight work arrays over y = j/256 (not the grid), then patched.
  {
    // Array 2p becomes the positive half of table 45 + p, and array 2p + 1 its negated negative
    // half.
    double A[8][kHalf];
    double s = -1.0;
    for (int j = 0; j < kHalf; ++j)
    {
      const double y = j * 0.00390625;
      const double g = std::sin(Pi(y, 1.0));
      A[0][j] = y + 0.2 * g + 0.1 * std::fabs(std::sin(Pi(y, 4.0)));
      A[1][j] = y + 0.25 * g + 0.15 * std::fabs(std::sin(Pi(y, 6.0)));
      A[2][j] = y + 0.25 * g + 0.15 * std::fabs(std::sin(Pi(y, 10.0)));
      A[3][j] = y + 0.2 * g + 0.25 * std::fabs(std::sin(Pi(y, 8.0)));
      // s starts at −1 and flips at j = 0, so D is positive for the first 42 points, negative for
      // the next 42, and so on.
      if (j % 42 == 0)
        s = -s;
      const double D = (j % 42) / 42.0 * s * 1.5 * (1.0 - y);
      A[4][j] = y - 0.2 * g + D;
      A[5][j] = y - 0.1 * g + D;
      const double E = (j % 64) * 0.015625 * 1.75 * (1.0 - y);
      const double b = std::sin(Pi(y, 2.0));
      A[6][j] = 0.1 * b + y + E;
      A[7][j] = 0.2 * b + y + E;
    }
    double sum = 0.0;
    for (int m = 0; m < 100; ++m)
    {
      // Array 2 at 55 to 154 climbs 0.01 per point from A[2][74]. j reaches 74 at m = 19 and
      // raises A[2][74] by 0.19, so from m = 20 the values build on the raised one.
      const int j = 55 + m;
      A[2][j] = A[2][74] - sum;
      A[0][j] = A[0][74];
      sum += -0.01;
    }
    // Later patches overwrite parts of earlier ones, so their order decides the result. This ramp
    // replaces array 2 at 25 to 74, and array 0 at 7 to 43 is set to 1 afterwards.
    sum = 0.0;
    for (int m = 0; m < 50; ++m)
    {
      A[2][25 + m] = sum;
      A[0][5 + m] = 0.0;
      sum += 0.01;
    }
    for (int j = 100; j <= 116; ++j)
      A[0][j] = 1.0;
    for (int j = 200; j <= 216; ++j)
      A[0][j] = 1.0;
    for (int m = 0; m <= 16; ++m)
    {
      A[1][200 + m] = 0.0;
      A[1][180 + m] = A[1][180 + m] * 0.0;
    }
    for (int j = 150; j <= 199; ++j)
      A[3][j] = 0.0;
    for (int j = 150; j <= 199; ++j)
      A[1][j] = 1.0;
    for (int j = 7; j <= 43; ++j)
      A[1][j] = 0.0;
    for (int j = 7; j <= 43; ++j)
      A[0][j] = 1.0;
    // Array 2 at 25 to 53 holds the 0.01 ramp by now, so this part of it shrinks to at most 0.028.
    for (int j = 17; j <= 53; ++j)
    {
      A[2][j] = A[2][j] * 0.1;
      A[3][j] = 1.0;
    }
    for (int k = 0; k < kHalf; ++k)
      for (int p = 0; p < 4; ++p)
        Put(t[45 + p], k, A[2 * p][k], -A[2 * p + 1][k]);
    // Only tables 47 and 48 are scaled to peak 1, and only 48 is smoothed.
    Clamp(t[45]);
    Clamp(t[46]);
    ScaleToPeak(t[47]);
    ScaleToPeak(t[48]);
    SmoothTable(t[48]);
  }

  // Table 49: two offsets drifting with accelerating steps, reversed beyond ±0.2.
  {
    double T = 0.0, S = 0.0, e = 0.0108025, f = 0.00025;
    for (int k = 0; k < kHalf; ++k)
    {
      const double x = X(k);
      // The reversal test runs before the step, so T and S can pass ±0.2 by one step. e falls each
      // step: 0.0108025, 0.0055525, 0.0003025, −0.0049475, giving T = 0.0108025, 0.016355,
      // 0.0166575, 0.01171.
      if (T > 0.2 || T < -0.2)
        e = -e;
      if (S > 0.2 || S < -0.2)
        f = -f;
      T = T + e;
      e = e - 0.00525;
      S = S - f;
      f = f - 0.0005;
      Put(t[49], k, x + T, -(x + S));
    }
    double* v = t[49].values;
    // Positive steps 75 to 174 shrink to a quarter, and steps 100 to 116 inside them are quartered
    // again, to 0.0625. Negative steps 25 to 74 shrink to a tenth, and 200 to 216 to a quarter.
    for (int k = 75; k <= 174; ++k)
      v[kHalf + k] *= 0.25;
    for (int k = 25; k <= 74; ++k)
      v[kHalf - 1 - k] *= 0.1;
    for (int k = 100; k <= 116; ++k)
      v[kHalf + k] *= 0.25;
    for (int k = 200; k <= 216; ++k)
      v[kHalf - 1 - k] *= 0.25;
    Clamp(t[49]);
  }

  // The shipped curves that curve types read; the other stored slots stay empty.
  LoadKnots(t[58], kStored58);
  LoadKnots(t[63], kStored63);
  LoadKnots(t[80], kStored80);

  FillOdd(t[81], [](int k, double) {
    // y counts from 0 at step 0 in steps of kGridStep instead of using X(k). From step 128 the
    // slope drops to 0.4 about the constant.
    const double y = k * kGridStep;
    return k <= 127 ? y : (y - 0.5009784735812133) * 0.4 + 0.5009784735812133;
  });
  // The curve is capped at 1 where the sine reaches 1/1.16.
  FillOdd(t[82], [](int, double x) { return std::fmin(1.0, 1.16 * std::sin(x * 1.5707963267948966)); });
  FillOdd(t[84], [](int, double x) {
    return x + (1.0 - x) * std::sin(Pi(x, 2.0)) - x * std::cos(Pi(x, 3.0)) - x * x * std::cos(Pi(x, 6.0));
  });
  ScaleToPeak(t[84]);
}
} // namespace Halvaren
