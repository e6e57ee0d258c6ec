/*
 * Tests the program model: the fixed table of 63 keys and ids, constructed and reset values, and
 * the ProgramParams block with one field per effect parameter. It also tests FlattenValues, which
 * joins a distortion curve table with the parameter values, and the factory program list.
 * DefaultColumn is the reference column of default values, and ValuesOf reads a program back
 * through GetValue, so most checks compare whole columns. FakeDistortion records which tables are
 * requested, so the mapping from the DistortionType value to a table index can be checked.
 */
#include "plugin/QuarnixProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Halvaren;

// The default column with Output Volume 0.705, Output Limiter Mode 1, Oversampling 0.
std::vector<double> DefaultColumn(double volume = 0.705)
{
  // There are 45 values, one per id from 0 to 44, so the index equals the id. Index 41 is
  // LimiterLevel 0.705, which is separate from the volume argument at index 43.
  return {1, 0.5, 0, 0,          1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,
          0, 0, 0.5, 1, 1,       0, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0, 0.5, 0, 1, 0.705, 1, volume, 0};
}

// Reads ids below kNumEffectParams only, so reserved ids never enter these comparisons.
std::vector<double> ValuesOf(const QuarnixProgram& p)
{
  std::vector<double> v;
  for (int id = 0; id < kNumEffectParams; ++id)
    v.push_back(p.GetValue(id));
  return v;
}

TEST(QuarnixProgram, KeyTable)
{
  const QuarnixProgram p;
  // The order is the key table's own order, not id order: the table goes by sections, so ids jump,
  // with BassAmount 33 in fourth place.
  const std::vector<std::pair<std::string, int>> expected = {
      {"InputVolume", 0},           {"InputDCOffset", 1},         {"InputSaturation", 2},
      {"InputMode", 3},             {"BassAmount", 33},           {"MidAmount", 34},
      {"HighAmount", 35},           {"DumpExpand", 36},           {"Quantization", 21},
      {"SampleRate", 20},           {"Gate", 22},                 {"Distortion", 23},
      {"DistortionType", 24},       {"DistortionLoudness", 25},   {"DistortionInterpMode", 26},
      {"DistortionOnOff", 27},      {"DynShaper", 28},            {"DynShaperInvert", 29},
      {"DynShaperType", 30},        {"DynShaperMode", 31},        {"DynShaperPosNegBoth", 32},
      {"FilterOnOff", 4},           {"FilterType", 6},            {"FilterCutoff", 7},
      {"FilterResonance", 8},       {"FilterMode1", 9},           {"FilterMode2", 10},
      {"FilterInputDrive", 5},      {"FilterTransition", 11},     {"ModulationOnOff", 12},
      {"RingModulationAmount", 13}, {"RingModulationFrequency", 14}, {"RingModulationWaveForm", 15},
      {"PhaserDepth", 16},          {"PhaserFeedback", 17},       {"PhaserRate", 18},
      {"PhaserTempoSync", 19},      {"BypassFX", 37},             {"Pan", 38},
      {"Saturation", 39},           {"DryWet", 40},               {"LimiterLevel", 41},
      {"LimiterMode", 42},          {"Volume", 43},               {"Oversampling", 44},
      {"Reserved_00", 45},          {"Reserved_01", 46},          {"Reserved_02", 47},
      {"Reserved_03", 48},          {"Reserved_04", 49},          {"Reserved_05", 50},
      {"Reserved_06", 51},          {"Reserved_07", 52},          {"Reserved_08", 53},
      {"Reserved_09", 54},          {"Reserved_10", 55},          {"Reserved_11", 56},
      {"Reserved_12", 57},          {"Reserved_13", 58},          {"Reserved_14", 59},
      {"Reserved_15", 60},          {"Reserved_16", 61},          {"Reserved_17", 62},
  };
  // 63 keys are the 45 effect ids plus 18 reserved ids, 45 to 62.
  ASSERT_EQ(p.keys.size(), 63u);
  std::set<std::string> unique;
  std::set<int> ids;
  for (size_t i = 0; i < p.keys.size(); ++i)
  {
    EXPECT_EQ(p.keys[i].key, expected[i].first) << i;
    EXPECT_EQ(p.keys[i].id, expected[i].second) << i;
    EXPECT_EQ(p.keys[i].unused, nullptr);
    unique.insert(p.keys[i].key);
    ids.insert(p.keys[i].id);
  }
  // Both sets holding 63 members shows that no key and no id repeats.
  EXPECT_EQ(unique.size(), 63u);
  EXPECT_EQ(ids.size(), 63u);
  // FindKey gives the id for a key and -1 when there is no match.
  EXPECT_EQ(p.FindKey("DistortionLoudness"), 25);
  EXPECT_EQ(p.FindKey("Reserved_17"), 62);
  EXPECT_EQ(p.FindKey("volume"), -1); // keys are case-sensitive
  EXPECT_EQ(p.FindKey(""), -1);

  // The named fields carry their own key, id and label, which need not match the key table, as
  // phaserRate's key does not.
  EXPECT_EQ(p.params.limiterLevel.key, "LimiterLevel");
  EXPECT_EQ(p.params.limiterMode.id, 42);
  EXPECT_EQ(p.params.oversampling.name, "Oversampling Mode");
  EXPECT_EQ(p.params.outputVolume.key, "Volume");
  EXPECT_EQ(p.params.phaserDepth.name, "Test Parameter"); // the phaser slots keep their labels
  EXPECT_EQ(p.params.phaserRate.key, "Test");
}

TEST(QuarnixProgram, ConstructedDefaultAndBlankValues)
{
  QuarnixProgram p;
  EXPECT_EQ(p.name, "Basic Distortion");
  EXPECT_EQ(p.reservedText, "");
  std::vector<double> constructed = DefaultColumn();
  // A constructed program differs from the default column in five ids: FilterType 6 is 1, and
  // FilterCutoff 7, Quantization 21, DistortionLoudness 25 and DistortionInterpMode 26 are 0.
  for (auto [id, v] : std::map<int, double>{{6, 1}, {7, 0}, {21, 0}, {25, 0}, {26, 0}})
    constructed[id] = v;
  EXPECT_EQ(ValuesOf(p), constructed);

  p.SetValue(kParamLimiterMode, 0.25);
  p.SetValue(kParamOversampling, 0.75);
  // ResetToDefaults sets the output volume from its argument and restores the column, except for
  // limiter mode and oversampling.
  p.ResetToDefaults(1.0);
  std::vector<double> reset = DefaultColumn(1.0);
  reset[kParamLimiterMode] = 0.25; // kept
  reset[kParamOversampling] = 0.75;
  EXPECT_EQ(ValuesOf(p), reset);

  // A default ProgramParams holds the column with volume 1.0, unlike a constructed QuarnixProgram,
  // which has 0.705 and the five changes above.
  const ProgramParams block;
  for (int id = 0; id < kNumEffectParams; ++id)
    EXPECT_EQ(block.Get(id), DefaultColumn(1.0)[id]) << id;

  // Reserved ids and ids outside the table hold nothing.
  p.SetValue(50, 0.5);
  p.SetValue(-1, 0.5);
  for (int id : {45, 50, 62, 63, -1})
    EXPECT_EQ(p.GetValue(id), 0.0) << id;
  // Oversampling, id 44, is the last id that holds a value, and it kept 0.75 through the reset.
  EXPECT_EQ(p.GetValue(44), 0.75);

  // A copy is a separate program.
  QuarnixProgram copy = p;
  // Changing the copy leaves p's InputVolume at 1.0, and the copy carries its own full key table.
  copy.SetValue(0, 0.1);
  EXPECT_EQ(p.GetValue(0), 1.0);
  EXPECT_EQ(copy.keys.size(), 63u);
}

// Each effect parameter keeps its value in a field of its own: a value written for one is
// read back for it alone, and the labelled fields, which the audio block and program
// loading read by name, hold their parameter's value.
TEST(ProgramParams, EachParameterHasAFieldOfItsOwn)
{
  ProgramParams block;
  // A distinct value for each id, 0.01 to 0.45, shows that no two ids share a field.
  for (int id = 0; id < kNumEffectParams; ++id)
    block.Set(id, 0.01 * (id + 1));
  for (int id = 0; id < kNumEffectParams; ++id)
    EXPECT_EQ(block.Get(id), 0.01 * (id + 1)) << id;
  // spare stays 0 after every id was written, so no id maps to it.
  EXPECT_EQ(block.spare, 0.0);

  // Pointers to members let one loop read each named field and pair it with its parameter id.
  const std::pair<ParamId, NamedValue ProgramParams::*> labelled[] = {
      {kParamPhaserDepth, &ProgramParams::phaserDepth},   {kParamPhaserFeedback, &ProgramParams::phaserFeedback},
      {kParamPhaserRate, &ProgramParams::phaserRate},     {kParamPhaserTempoSync, &ProgramParams::phaserTempoSync},
      {kParamLimiterLevel, &ProgramParams::limiterLevel}, {kParamLimiterMode, &ProgramParams::limiterMode},
      {kParamOutputVolume, &ProgramParams::outputVolume}, {kParamOversampling, &ProgramParams::oversampling},
  };
  for (const auto& [id, field] : labelled)
    EXPECT_EQ((block.*field).value, 0.01 * (id + 1)) << id;
}

// Stands in for the distortion unit: point i of type t's table is 1000 t + i, and type 42
// plays type 12's table, as the unit maps it.
struct FakeDistortion
{
  FakeDistortion()
  {
    // There are 43 tables, for types 0 to 42, with 512 points each, the same length as the curve
    // part of the flattened values.
    tables.resize(43, std::vector<double>(512));
    for (int t = 0; t < 43; ++t)
      for (int i = 0; i < 512; ++i)
        tables[t][i] = 1000.0 * (t == 42 ? 12 : t) + i;
  }
  const double* GetFactoryTable(int type) const
  {
    requested.push_back(type);
    // An out-of-range type falls back to table 0, while requested still records the type as it was
    // asked for.
    return tables[type >= 0 && type <= 42 ? type : 0].data();
  }
  std::vector<std::vector<double>> tables;
  // It is mutable so that the const lookup can record each call.
  mutable std::vector<int> requested;
};

TEST(QuarnixProgram, FlattenValues)
{
  struct Case
  {
    double distortionType;
    int curveType;
  };
  // The value is scaled by 42 and held to types 0 to 42. For example, 0.0119 gives 0.4998, which
  // is read as 0; 0.5 gives 21; 1.5 is held to 42; and -0.2 and NaN give 0.
  const Case cases[] = {{1.0, 42}, {0.0119, 0}, {0.0, 0}, {0.5, 21}, {20 / 42.0, 20},
                        {1.5, 42},  {-0.2, 0},   {NAN, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.distortionType);
    QuarnixProgram p;
    p.SetValue(kParamDistortionType, c.distortionType);
    p.SetValue(kParamOversampling, 0.375);
    FakeDistortion unit;
    const std::vector<double> flat = p.FlattenValues(unit);
    // There are 575 values: 512 curve points, then all 63 parameter slots in id order, so
    // parameter id sits at 512 + id.
    ASSERT_EQ(flat.size(), 575u);
    // Exactly one table is requested per call, with the mapped type.
    ASSERT_EQ(unit.requested, std::vector<int>{c.curveType});
    const int table = c.curveType == 42 ? 12 : c.curveType;
    EXPECT_EQ(flat[0], 1000.0 * table);
    EXPECT_EQ(flat[511], 1000.0 * table + 511);
    EXPECT_EQ(flat[512 + kParamInputVolume], 1.0);
    EXPECT_EQ(flat[512 + kParamOutputVolume], 0.705);
    EXPECT_EQ(flat[512 + kParamOversampling], 0.375);
    // Reserved slots are written as 0.
    for (int id = kFirstReservedParam; id < kNumParamsTotal; ++id)
      EXPECT_EQ(flat[512 + id], 0.0);
  }
}

// The names of the 101 factory programs, in list order. Names framed by ### are menu headers.
const char* const kNames[101] = {
    "Initial Preset", "Soft Compressor", "Soft Limiter", "Hard Compressor", "Linear Distortion", "Hard Overload",
    "Soft Tube Drive", "Tube Drive", "Transistor 1", "Full Clip", "Fuzz Distortion 1", "Krak Moth 1", "Krak Moth 2",
    "### HARDCORE ###", "HC Fuzz 1", "HC Fuzz 2", "Morv Fuzz", "RZV Fuzz 1", "RZV Fuzz 2", "Industrial 1",
    "Big Bad Drive", "Big Fat Drive", "Vicious Viper", "Ass Kicking", "Tiger's Blood", "Mad Cat",
    "### EXPERIMENTAL ###", "Squallor Fuzz", "Sigmoid Drive 1", "Sigmoid Drive 2", "Halvaren 1", "Halvaren 2",
    "Invert Input", "DC offset control", "### DIRTY + NOISY ###", "Tube Drive (8-bit)", "Squallor Fuzz (8-bit)",
    "Krak Moth 1 (8-bit)", "Krak Moth 2 (8-bit)", "### BASS-/KICK DRUMS ###", "Gabber Mayhem Drive",
    "Public Enemy by Y:ARN", "Thrashcore by RZV", "High Resonant Raw-Kick", "More presets available in PRO version",
    "### WAVE SHAPERS (8xOVER) ###", "Soft-Knee Limiter Shaper", "Warm Saturation Shaper", "Morv-Fuzz Shaper",
    "Fuzz-Drive Shaper", "Hardcore Fuzz Shaper", "Krak Moth Shaper", "Halvaren Shaper", "Big Fat Shaper",
    "Mad Cat Shaper", "Y:ARN's Public Enemy Shaper", "### DYNAMIC SHAPERS ###", "Sine Shaper", "Triangle Shaper",
    "Pulse Shaper", "Boost + Sine Shaper", "Boost + Triangle Shaper", "Boost + Pulse Shaper", "### MODULATIONS ###",
    "100 Hz Ring Modulation", "200 Hz Ring Modulation", "400 Hz Ring Modulation", "800 Hz Ring Modulation",
    "1000 Hz Ring Modulation", "1600 Hz Ring Modulation", "Slow Phaser", "Tempo-Synced Singing Phaser",
    "### DISTORTED SHAPERS ###", "Morv Fuzz I/O sat", "RZV Fuzz 1 + Pulse Shaper", "RZV Fuzz 2 + Pulse Shaper",
    "Full Clip I/O sat", "Fuzz Distortion 1 I/O sat", "HC Fuzz 1 I/O sat", "HC Fuzz 1 + Triangle Shaper",
    "HC Fuzz 2 I/O sat", "HC Fuzz 2 + Triangle Shaper", "Industrial 1 I/O sat", "Industrial 1 + Triangle Shaper",
    "Halvaren 1 I/O sat", "Halvaren 1 + Sine Shaper", "Halvaren 2 I/O sat", "Halvaren 2 + Triangle Shaper",
    "Krak Moth 1 + Triangle Shaper", "Krak Moth 2 + Pulse Shaper", "Invert Input I/O sat", "Big Bad Drive I/O sat",
    "Big Bad + Sine Shaper", "Big Fat Drive I/O sat", "Big Fat + Triangle Shaper", "Vicious Viper I/O sat",
    "Ass Kicking I/O sat", "Tiger's Blood I/O sat", "Mad Cat I/O sat", "Mad Cat + Pulse Shaper",
    "More presets available in PRO version",
};

// The indices of the header entries in kNames.
bool IsHeader(int index)
{
  return std::set<int>{13, 26, 34, 39, 45, 56, 63, 72}.count(index) > 0;
}

TEST(FactoryPrograms, ShapeAndNames)
{
  const std::vector<QuarnixProgram> list = MakeFactoryProgramList();
  ASSERT_EQ(list.size(), 101u);
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
  {
    EXPECT_EQ(list[i].name, kNames[i]) << i;
    // A header starts with "### ", ends with " ###" and is longer than the two frames put
    // together.
    const bool framed = list[i].name.rfind("### ", 0) == 0 && list[i].name.size() > 8 &&
                        list[i].name.compare(list[i].name.size() - 4, 4, " ###") == 0;
    EXPECT_EQ(framed, IsHeader(i)) << i;
    EXPECT_EQ(list[i].name.find('#') != std::string::npos, IsHeader(i)) << i; // how the menu finds headers
    EXPECT_EQ(list[i].keys.size(), 63u);
  }
}

TEST(FactoryPrograms, NamedProgramsHoldTheirExactValues)
{
  const std::vector<QuarnixProgram> list = MakeFactoryProgramList();
  struct Entry
  {
    int index;
    double volume;
    std::map<int, double> changes;
  };
  // Each entry lists only the ids that differ from the default column at the given volume. Header
  // 13 holds the same values as program 14, which follows it.
  const std::vector<Entry> entries = {
      {0, 1.0, {}},
      {1, 1.0, {{23, 0.1}, {24, 1 / 42.0}}},
      {5, 0.705, {{23, 0.8}, {24, 7 / 42.0}}},
      {13, 0.705, {{6, 0.8}, {7, 0.1}, {8, 0.1}, {10, 6 / 11.0}, {23, 1}, {24, 20 / 42.0}}},
      {14, 0.705, {{6, 0.8}, {7, 0.1}, {8, 0.1}, {10, 6 / 11.0}, {23, 1}, {24, 20 / 42.0}}},
      {27, 0.705,
       {{0, 0.7}, {2, 0.3}, {6, 1}, {7, 0.25}, {8, 0.2}, {9, 2 / 11.0}, {10, 6 / 11.0}, {23, 0.5}, {24, 11 / 42.0},
        {39, 0.3}}},
      {44, 1.0,
       {{5, 0.5}, {6, 0.2}, {7, 0.25}, {8, 0.5}, {9, 2 / 11.0}, {10, 7 / 11.0}, {14, 0.05}, {23, 0.5}, {24, 1},
        {33, 0.25}, {34, 0.75}, {35, 0.25}, {41, 0.5}}},
      {59, 1.0, {{23, 0.5}, {26, 0.5}, {28, 1}, {30, 1}}},
      {64, 0.705, {{13, 1}, {14, 0.025}, {17, 0.5}, {18, 0.2}, {26, 0.5}, {27, 0}}},
      {71, 0.705, {{14, 0.2}, {16, 0.9}, {17, 0.95}, {19, 1 / 9.0}, {26, 0.5}, {36, 0.55}}},
  };
  for (const Entry& e : entries)
  {
    std::vector<double> expected = DefaultColumn(e.volume);
    for (auto [id, v] : e.changes)
      expected[id] = v;
    // The comparison is exact, so each factory value must be the very double written here, such as
    // 20 / 42.0.
    EXPECT_EQ(ValuesOf(list[e.index]), expected) << e.index;
  }
}

TEST(FactoryPrograms, EveryProgramIsUsable)
{
  const std::vector<QuarnixProgram> list = MakeFactoryProgramList();
  // True when v times steps is within 1e-9 of a whole number, so the value lands on one catalogue
  // entry.
  auto onGrid = [](double v, double steps) { return std::fabs(v * steps - std::round(v * steps)) < 1e-9; };
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
  {
    SCOPED_TRACE(list[i].name);
    const QuarnixProgram& p = list[i];
    for (int id = 0; id < kNumEffectParams; ++id)
    {
      const double v = p.GetValue(id);
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
    }
    // Types sit on the 42-step and 11-step grids of the distortion and filter catalogues.
    EXPECT_TRUE(onGrid(p.GetValue(kParamDistortionType), 42));
    EXPECT_TRUE(onGrid(p.GetValue(kParamFilter1Type), 11));
    EXPECT_TRUE(onGrid(p.GetValue(kParamFilter2Type), 11));
    EXPECT_EQ(p.GetValue(kParamLimiterMode), 1.0);
    EXPECT_EQ(p.GetValue(kParamOversampling), 0.0);
    // Nothing that silences the program or leaves it dry.
    EXPECT_GE(p.GetValue(kParamInputVolume), 0.5);
    EXPECT_GE(p.GetValue(kParamOutputVolume), 0.5);
    EXPECT_EQ(p.GetValue(kParamBypassAll), 0.0);
    EXPECT_EQ(p.GetValue(kParamDryWet), 1.0);
    EXPECT_EQ(p.GetValue(kParamOutputPan), 0.5);
    EXPECT_GE(p.GetValue(kParamLimiterLevel), 0.5);
    // Each program does something besides the input and output stages.
    const bool distorts = p.GetValue(kParamDistortionOnOff) != 0.0 &&
                          (p.GetValue(kParamDistortionAmount) > 0.0 || p.GetValue(kParamShaperAmount) > 0.0);
    const bool modulates = p.GetValue(kParamModulationOnOff) != 0.0 &&
                           (p.GetValue(kParamRingModAmount) > 0.0 || p.GetValue(kParamPhaserDepth) > 0.0);
    // Only program 0 may leave every effect stage idle.
    EXPECT_TRUE(distorts || modulates || i == 0);
    // Programs next to each other sound different (a header plays its first program).
    if (i > 0 && !IsHeader(i - 1))
    {
      EXPECT_NE(ValuesOf(p), ValuesOf(list[i - 1]));
    }
  }
  // The last program holds the same values as program 44, which bears the same name.
  EXPECT_EQ(ValuesOf(list[100]), ValuesOf(list[44]));
}
} // namespace
