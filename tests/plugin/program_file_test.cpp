#include "plugin/ParamTable.h"
#include "plugin/QuarnixProgram.h"

#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Halvaren;
using qxtest::ScratchDir;
using qxtest::SplitLines;

TEST(ProgramFileText, LinesOfASavedProgram)
{
  QuarnixProgram p;
  p.name = "Squallor";
  p.SetValue(kParamDistortionType, 11.0 / 42.0);
  p.SetValue(kParamFilter1Type, 2.0 / 11.0);
  p.SetValue(kParamFilter2Type, 7.0 / 11.0);
  p.SetValue(kParamInputVolume, 1.0 / 42.0);
  p.SetValue(kParamLimiterLevel, 0.705);
  const std::vector<std::string> lines = SplitLines(p.MakeText("0.1,0.2"));
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[0], "[Quarnix_Program]");
  EXPECT_EQ(lines[1], "Name = Squallor;");
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "InputVolume = 0.0238095;"},
      {1, "InputDCOffset = 0.5;"},
      {9, "FilterMode1 = RBJ BandPass 1;"},
      {10, "FilterMode2 = Chebyshev HighPass 24dB;"},
      {24, "DistortionType = Squallor-Fuzz;"},
      {41, "LimiterLevel = 0.705;"},
      {43, "Volume = 0.705;"},
      {44, "Oversampling = 0;"},
      {45, "Reserved_00 = 0;"},
      {62, "Reserved_17 = 0;"},
  };
  for (const auto& [id, line] : expected)
    EXPECT_EQ(lines[2 + id], line);
  EXPECT_EQ(lines[65], "DistortionCurveData = 0.1,0.2;");
}

TEST(ProgramFileText, NamesOutsideTheCataloguesAndLineBreaksInTheName)
{
  QuarnixProgram p;
  p.name = "two\r\nlines";
  p.SetValue(kParamDistortionType, 1.0);
  std::vector<std::string> lines = SplitLines(p.MakeText(""));
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[1], "Name = two  lines;");
  EXPECT_EQ(lines[2 + kParamDistortionType], "DistortionType = More in PRO version;"); // type 42
  p.SetValue(kParamDistortionType, 2.0);
  lines = SplitLines(p.MakeText(""));
  EXPECT_EQ(lines[2 + kParamDistortionType], "DistortionType = Distortion;");
}

struct ParseResult
{
  bool ok = false;
  QuarnixProgram program;
  std::string curve;
};

ParseResult Parse(const ScratchDir& dir, const std::string& content)
{
  ParseResult r;
  r.ok = r.program.ParseText(dir.Write("p.tqm", content).c_str(), r.curve);
  return r;
}

TEST(ProgramFileText, ReadingRules)
{
  ScratchDir dir;
  const QuarnixProgram fresh;
  struct Case
  {
    const char* what;
    std::string content;
    std::string name;
    int id;
    double value;
  };
  const Case cases[] = {
      {"blanks around the separator", "Name = n;\nInputVolume = 0.5;\n", "n", kParamInputVolume, 0.5},
      {"no blanks: key read as InputVolum", "Name = n;\nInputVolume=0.5;\n", "n", kParamInputVolume, 1.0},
      {"held to 1", "Name = n;\nInputVolume = 7;\n", "n", kParamInputVolume, 1.0},
      {"held to 0", "Name = n;\nGate = -3;\n", "n", kParamGateLevel, 0.0},
      {"nan reads as 0", "Name = n;\nGate = nan;\n", "n", kParamGateLevel, 0.0},
      {"CRLF lines", "[Quarnix_Program]\r\nName = n;\r\nGate = 0.25;\r\n", "n", kParamGateLevel, 0.25},
      {"no header", "Name = n;\nGate = 0.25;\n", "n", kParamGateLevel, 0.25},
      {"config header ends the program", "Name = n;\n[Quarnix_Config]\nGate = 0.25;\n", "n", kParamGateLevel, 0.0},
      {"empty first line takes the name", "\nName = n;\nGate = 0.25;\n", "Basic Distortion", kParamGateLevel, 0.25},
      {"first key line is the name", "InputVolume = 0.5;\n", "0.5", kParamInputVolume, 1.0},
      {"name cut to 32", "Name = 1234567890123456789012345678901234567890;\n", "12345678901234567890123456789012",
       kParamInputVolume, 1.0},
      {"curve type by name", "Name = n;\nDistortionType = Squallor-Fuzz;\n", "n", kParamDistortionType, 11.0 / 42},
      {"unknown curve name", "Name = n;\nDistortionType = squallor-fuzz;\n", "n", kParamDistortionType, 0.0},
      {"filter type by name", "Name = n;\nFilterMode2 = RBJ BandStop;\n", "n", kParamFilter2Type, 3.0 / 11},
      {"unknown filter name", "Name = n;\nFilterMode1 = Moog;\n", "n", kParamFilter1Type, 0.0},
      {"oversampling is read", "Name = n;\nOversampling = 0.5;\n", "n", kParamOversampling, 0.5},
      {"value cut at the first ;", "Name = n;\nGate = 0.25;0.75;\n", "n", kParamGateLevel, 0.25},
      {"last line without a line break", "Name = n;\nGate = 0.125;", "n", kParamGateLevel, 0.125},
  };
  for (const Case& c : cases)
  {
    const ParseResult r = Parse(dir, c.content);
    ASSERT_TRUE(r.ok) << c.what;
    EXPECT_EQ(r.program.name, c.name) << c.what;
    const double expected = c.value;
    EXPECT_DOUBLE_EQ(r.program.GetValue(c.id), expected) << c.what;
    // Nothing else moved away from the freshly constructed program.
    for (int id = 0; id <= kParamOversampling; ++id)
    {
      if (id == c.id)
        continue;
      EXPECT_EQ(r.program.GetValue(id), fresh.GetValue(id)) << c.what << " id " << id;
    }
  }
}

TEST(ProgramFileText, CurveLine)
{
  ScratchDir dir;
  struct Case
  {
    const char* what;
    std::string content;
    std::string curve;
  };
  const Case cases[] = {
      {"after the name", "Name = n;\nDistortionCurveData = 0.5,0.25;\n", "0.5,0.25"},
      {"none", "Name = n;\n", ""},
      {"as the first line it is the name line", "DistortionCurveData = 0.5,0.25;\n", ""},
      {"too short to hold a value", "Name = n;\nDistortionCurveData = ;\n", ""},
  };
  for (const Case& c : cases)
  {
    const ParseResult r = Parse(dir, c.content);
    ASSERT_TRUE(r.ok) << c.what;
    EXPECT_EQ(r.curve, c.curve) << c.what;
  }
}

TEST(ProgramFileText, RefusedFilesChangeNothing)
{
  ScratchDir dir;
  QuarnixProgram p;
  p.name = "kept";
  std::string curve = "kept";
  EXPECT_FALSE(p.ParseText("", curve));
  EXPECT_FALSE(p.ParseText(nullptr, curve));
  EXPECT_FALSE(p.ParseText(dir.Path("missing.tqm").c_str(), curve));
  // Far larger than any program file, and with no configuration section to stop at.
  std::string huge = "Name = big;\n";
  while (huge.size() < (5u << 20))
    huge += "Gate = 0.5;\n";
  EXPECT_FALSE(p.ParseText(dir.Write("huge.tqm", huge).c_str(), curve));
  EXPECT_EQ(p.name, "kept");
  EXPECT_EQ(p.GetValue(kParamGateLevel), 0.0);
  EXPECT_EQ(curve, "kept");
}

TEST(ProgramFileText, LongLinesAreReadInPieces)
{
  ScratchDir dir;
  // A line of 300000 characters is two pieces; the piece holding "Gate = 0.5;" is a key line.
  const std::string content = "Name = n;\n" + std::string(262143 - 11, 'x') + "Gate = 0.5;" + std::string(40000, 'y') + "\n";
  const ParseResult r = Parse(dir, content);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.program.GetValue(kParamGateLevel), 0.0); // its key is all the x's before it
  const std::string second = "Name = n;\n" + std::string(262143, 'x') + "Gate = 0.5;\n";
  const ParseResult s = Parse(dir, second);
  EXPECT_EQ(s.program.GetValue(kParamGateLevel), 0.5); // a piece of its own
}
} // namespace
