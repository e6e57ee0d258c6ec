// A stand-in for the distortion curve record with just what the saturator uses: a
// 512-point table on the grid x_i = 2i/511 - 1 read back with linear interpolation.
#pragma once

#include <algorithm>
#include <cmath>

struct SaturatorTestCurve
{
  static constexpr int kPoints = 512;

  struct Table
  {
    double data[kPoints];
  };

  SaturatorTestCurve()
  {
    for (int i = 0; i < kPoints; ++i)
      current.data[i] = output.data[i] = 2.0 * i / (kPoints - 1) - 1.0;
  }

  void SetValues(const double* values)
  {
    for (int i = 0; i < kPoints; ++i)
      current.data[i] = std::clamp(values[i], -1.0, 1.0);
  }
  void UpdateOutputTable() { output = current; }
  double Lookup(double x, const double* table) const
  {
    const double pos = (std::clamp(x, -1.0, 1.0) + 1.0) * 0.5 * (kPoints - 1);
    const int i = std::min(static_cast<int>(pos), kPoints - 2);
    const double f = pos - i;
    return (1.0 - f) * table[i] + f * table[i + 1];
  }

  int interpolation = 2;
  Table current;
  Table output;
};

// A 512-point table of y = f(x) on the curve grid.
template <class F>
void FillCurveTable(double (&table)[SaturatorTestCurve::kPoints], F f)
{
  for (int i = 0; i < SaturatorTestCurve::kPoints; ++i)
    table[i] = f(2.0 * i / (SaturatorTestCurve::kPoints - 1) - 1.0);
}
