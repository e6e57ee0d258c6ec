// The factory curve tables are built once per process and read in place by every curve
// that holds exactly a table's values, until something writes the curve.
#include "core/Random.h"
#include "units/Distortion.h"
#include "units/DistortionCurve.h"
#include "units/DistortionData.h"
#include "units/Saturator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using namespace Halvaren;

bool SameValues(const double* a, const double* b)
{
  return std::memcmp(a, b, sizeof(double) * kCurvePoints) == 0;
}

TEST(SharedCurveTables, OneBuildWhileHeldAndTheGeneratorWhereBuildingLeavesIt)
{
  Random::Seed(77);
  auto first = DistortionDataProvider::Shared();
  const uint32_t afterBuild = Random::State();
  Random::Seed(12345);
  auto second = DistortionDataProvider::Shared();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(Random::State(), afterBuild) << "an instance that finds the tables built draws as one that builds them";

  // Built again once nobody holds them: the same values.
  const DistortionDataProvider own;
  first.reset();
  second.reset();
  auto again = DistortionDataProvider::Shared();
  for (int t = 0; t < DistortionDataProvider::kTableCount; ++t)
    ASSERT_TRUE(SameValues(again->Table(t), own.Table(t))) << "table " << t;
}

TEST(SharedCurveTables, ACurveReadsTheSharedTableUntilItIsWritten)
{
  auto tables = DistortionDataProvider::Shared();
  const double* factory = tables->Table(20);
  const std::vector<double> quarter(kCurvePoints, 0.25);
  const struct
  {
    const char* name;
    std::function<void(DistortionCurve&)> write;
  } writes[] = {
    {"a point written in place", [](DistortionCurve& c) { c.WritablePoints()[7] = 0.5; }},
    {"other values set", [&](DistortionCurve& c) { c.SetValues(tables->Table(21)); }},
    {"values assigned", [&](DistortionCurve& c) { c.AssignValues(quarter); }},
    {"normalized", [](DistortionCurve& c) { c.Normalize(); }},
    {"reset to the identity", [](DistortionCurve& c) { c.ResetLinear(); }},
    {"copied from a written curve",
     [](DistortionCurve& c) {
       DistortionCurve written;
       written.CopyFrom(c);
       written.WritablePoints()[3] = -0.5;
       c.CopyFrom(written);
     }},
  };
  for (const auto& w : writes)
  {
    DistortionCurve c;
    c.SetSharedValues(factory);
    ASSERT_EQ(c.BlockTable(), factory) << w.name;
    DistortionCurve copy;
    copy.CopyFrom(c);
    EXPECT_EQ(copy.BlockTable(), factory) << "a copy of a sharing curve shares too";
    w.write(c);
    EXPECT_EQ(c.BlockTable(), c.current.data) << w.name;
  }

  // Values the curve would not keep as they are (outside [-1, 1]) are never shared.
  std::vector<double> loud(kCurvePoints, 0.5);
  loud[100] = 1.5;
  DistortionCurve c;
  c.SetSharedValues(loud.data());
  EXPECT_EQ(c.BlockTable(), c.current.data);
  EXPECT_EQ(c.current.data[100], 1.0);
}

// Every factory curve of the distortion unit and a saturator's table read the provider's
// tables; the unit's curve actions write the curve, after which it reads its own values.
TEST(SharedCurveTables, UnitsReadTheProvidersTablesUntilACurveIsEdited)
{
  auto tables = DistortionDataProvider::Shared();
  Distortion d{tables.get()};
  d.Init();
  for (int type = 1; type < kCurveTypeCount; ++type)
  {
    DistortionCurve* curve = d.GetCurveOfType(type);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->BlockTable(), d.GetFactoryTable(type)) << "type " << type;
  }
  d.SetCurveType(5.0 / (kCurveTypeCount - 1));
  DistortionCurve* curve = d.GetCurrentCurve();
  d.ApplyCurveAction(kCurveActionSmooth);
  EXPECT_EQ(curve->BlockTable(), curve->current.data);
  EXPECT_FALSE(SameValues(curve->current.data, d.GetFactoryTable(5)));
  d.ApplyCurveAction(kCurveActionRestore);
  EXPECT_EQ(curve->BlockTable(), d.GetFactoryTable(5));

  Saturator s(0);
  s.SelectCurve(*tables);
  EXPECT_EQ(s.curve.BlockTable(), tables->Table(SaturatorCore::FactoryTableIndex(0)));
}
} // namespace
