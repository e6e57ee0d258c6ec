// The 85 factory transfer curves (512 points each) from which every curve type, the
// "Restore Curve" action, the factory programs and the saturators take their curve.
// Built once at construction, deterministically (the random tables use the plug-in's
// own generator from a fixed seed), and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>

namespace Halvaren
{
// One owned array of count doubles, zero at construction.
struct CurveTable
{
  uint16_t count = 0;
  double* values = nullptr;

  CurveTable();
  ~CurveTable();
  CurveTable(const CurveTable&) = delete;
  CurveTable& operator=(const CurveTable&) = delete;
};

struct DistortionDataProvider
{
  static constexpr int kTableCount = 85;
  static constexpr int kTablePoints = 512;
  // The grid step 2/511: point i of every table stands for kGridStep * i - 1.
  static constexpr double kGridStep = 0.003913894324853229;
  // Seed of the random tables; construction leaves the constructing thread's generator
  // kRandomDraws draws past it.
  static constexpr uint32_t kSeed = 1600;
  static constexpr int kRandomDraws = 1600;

  CurveTable tables[kTableCount];

  DistortionDataProvider();
  virtual ~DistortionDataProvider() = default;
  DistortionDataProvider(const DistortionDataProvider&) = delete;
  DistortionDataProvider& operator=(const DistortionDataProvider&) = delete;

  // The values of a table; null for an index outside 0-84.
  const double* Table(int index) const;

  // The tables every instance in the process reads (about 340 KB, and each instance's
  // curves read their factory tables from here rather than from copies of their own):
  // built by the first caller, kept while any caller holds them, never written after.
  // The calling thread's generator ends where building them leaves it, whether they
  // were built now or before.
  static std::shared_ptr<const DistortionDataProvider> Shared();

  // Forward, then backward two-point smoothing with clamping to [-1, 1].
  static void SmoothTable(CurveTable& table);
  // Scales so that the largest magnitude becomes peak; an all-zero table stays as it is.
  static void ScaleTableToPeak(double* values, int count, double peak);
  // Identity up to the knee, a quadratic knee of the given width and ratio around
  // centre, flat above it at the last value inside the knee; odd.
  static void BuildSoftKneeTable(CurveTable& table, double centre, double width, double ratio);
  // Takes shipped data through the curve's own checks and its cosine lookup.
  static void LoadStoredTable(CurveTable& table, const double* stored);

private:
  void BuildTables();

  // The generator's state after the tables' draws.
  uint32_t m_generatorAfter = 0;
};
} // namespace Halvaren
