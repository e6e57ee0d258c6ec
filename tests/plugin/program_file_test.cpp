/*
 * Tests the text form of a program, in both directions. MakeText writes a header, a name line, one
 * line per key and a closing curve line. ParseText reads such a file from disk into a program and
 * a curve string. The Parse helper writes content into a ScratchDir and calls ParseText, so each
 * case goes through a real file. The cases cover value clamping, name rules, catalogue lookups,
 * section ends, size caps and long lines, and check that a refused file leaves the program and the
 * curve untouched.
 */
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

// The 66 lines are the header, the name, 63 key lines and the curve line, so key line i sits at
// index 2 + i, which the loop below relies on.
TEST(ProgramFileText, LinesOfASavedProgram)
{
  QuarnixProgram p;
  p.name = "Squallor";
  // Type values are fractions of the catalogue size: 11/42 picks distortion curve 11, which is
  // written by its name rather than as a number.
  p.SetValue(kParamDistortionType, 11.0 / 42.0);
  // Filter types step by 1/11, and 2/11 is written as the name of filter mode 2.
  p.SetValue(kParamFilter1Type, 2.0 / 11.0);
  p.SetValue(kParamFilter2Type, 7.0 / 11.0);
  // 1/42 is printed with six significant digits, giving 0.0238095.
  p.SetValue(kParamInputVolume, 1.0 / 42.0);
  p.SetValue(kParamLimiterLevel, 0.705);
  // The curve string is written unchanged as the value of the last line.
  const std::vector<std::string> lines = SplitLines(p.MakeText("0.1,0.2"));
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[0], "[Quarnix_Program]");
  EXPECT_EQ(lines[1], "Name = Squallor;");
  // Only a sample of key lines is checked. Untouched keys show constructed values such as
  // InputDCOffset 0.5 and Volume 0.705, and reserved keys are written as 0.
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
  // CR and LF are each replaced by one blank, so CRLF leaves two blanks in the name line.
  p.name = "two\r\nlines";
  // 1.0 scaled by 42 is type 42, which lies past the named curves and is written with a fixed
  // label.
  p.SetValue(kParamDistortionType, 1.0);
  std::vector<std::string> lines = SplitLines(p.MakeText(""));
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[1], "Name = two  lines;");
  EXPECT_EQ(lines[2 + kParamDistortionType], "DistortionType = More in PRO version;"); // type 42
  // 2.0 does not give the type-42 label; it is written as the curve named Distortion.
  p.SetValue(kParamDistortionType, 2.0);
  lines = SplitLines(p.MakeText(""));
  EXPECT_EQ(lines[2 + kParamDistortionType], "DistortionType = Distortion;");
}

// Bundles ParseText's result with the program and the curve string that it filled.
struct ParseResult
{
  bool ok = false;
  QuarnixProgram program;
  std::string curve;
};

// Writes content to p.tqm in dir and parses it into the default-constructed program held by r.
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
  // Each case names one parameter to check. Where a case changes nothing, that parameter holds its
  // constructed value (InputVolume 1.0, Gate 0.0). Values are held to [0, 1], and text with no
  // number reads as 0. Without blanks around = the line has no effect. The first line, even an
  // empty one, is taken as the name line, and names are cut to 32 characters. Curve and filter
  // names match case-sensitively, and unknown names give 0. A config header stops program keys,
  // and a value ends at its first semicolon.
  const Case cases[] = {
      {"blanks around the separator", "Name = n;\nInputVolume = 0.5;\n", "n", kParamInputVolume, 0.5},
      {"no blanks: key read as InputVolum", "Name = n;\nInputVolume=0.5;\n", "n", kParamInputVolume, 1.0},
      {"held to 1", "Name = n;\nInputVolume = 7;\n", "n", kParamInputVolume, 1.0},
      {"held to 0", "Name = n;\nGate = -3;\n", "n", kParamGateLevel, 0.0},
      {"no number reads as 0", "Name = n;\nGate = none;\n", "n", kParamGateLevel, 0.0},
      {"a non-finite reserved value is ignored", "Name = n;\nReserved_00 = nan;\n", "n", kParamGateLevel, 0.0},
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
    // EXPECT_DOUBLE_EQ allows last-bit differences in the computed fractions such as 11/42.
    EXPECT_DOUBLE_EQ(r.program.GetValue(c.id), expected) << c.what;
    // Nothing else moved away from the freshly constructed program.
    for (int id = 0; id <= kParamOversampling; ++id)
    {
      // The checked id is skipped because it alone may differ from the fresh program.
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
    // r.curve starts empty in ParseResult, so the empty expectations hold whether or not ParseText
    // writes to it.
    EXPECT_EQ(r.curve, c.curve) << c.what;
  }
}

// Repeats line count times; a count of 0 gives an empty string.
std::string Lines(const std::string& line, size_t count)
{
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += line;
  return text;
}

TEST(ProgramFileText, RefusedFilesChangeNothing)
{
  ScratchDir dir;
  QuarnixProgram p;
  p.name = "kept";
  std::string curve = "kept";
  // Bad paths are refused too: an empty path, a null pointer and a missing file.
  EXPECT_FALSE(p.ParseText("", curve));
  EXPECT_FALSE(p.ParseText(nullptr, curve));
  EXPECT_FALSE(p.ParseText(dir.Path("missing.tqm").c_str(), curve));

  const std::string head = "Name = n;\nGate = 0.5;\n";
  const std::string section = "[Quarnix_Config]\n";
  // The 17-character header plus 63 lines of 1024 characters make 64529 characters. The next line
  // pads this with x's to exactly 65536, which is 64 KiB, in 65 lines.
  const std::string fullSection = section + Lines(std::string(1023, 'x') + "\n", 63);
  const std::string sectionOf64KiB = fullSection + std::string((64u << 10) - fullSection.size(), 'x');
  std::string longCurve = "DistortionCurveData = ";
  // This gives 600 points, past the 512 that a curve holds, with nan at point 550. Being taken
  // shows that points past 512 are not checked, while inf as point 512 is refused.
  for (int i = 0; i < 600; ++i)
    longCurve += i == 550 ? "nan," : "0.5,";
  const struct
  {
    const char* what;
    std::string content;
  } refused[] = {
      {"nan", head + "InputVolume = nan;\n"},
      {"-nan", head + "InputVolume = -nan;\n"},
      {"inf", head + "Pan = inf;\n"},
      {"-infinity", head + "Pan = -infinity;\n"},
      {"too large for a double", head + "DryWet = 1e999;\n"},
      {"nan in the curve", head + "DistortionCurveData = 0.5,nan,0.5;\n"},
      {"inf as a whole curve's last point", head + "DistortionCurveData = " + Lines("0.5,", 511) + "inf;\n"},
      // Far larger than any program file, and with no configuration section to stop at.
      {"over 4 MiB", head + Lines("Gate = 0.5;\n", (5u << 20) / 12)},
      {"program part over 16384 lines", head + Lines("\n", 16383)},
      {"section over 256 lines", head + section + Lines("x\n", 256)},
      {"section over 64 KiB", head + sectionOf64KiB + "x"},
  };
  // The caps as the files show them: 5 MiB / 12 is 436906 Gate lines; head plus 16383 newlines is
  // 16385 lines against 16384 taken; header plus 256 lines is 257 against 256 taken; 65537
  // characters against 65536 taken.
  for (const auto& c : refused)
  {
    EXPECT_FALSE(p.ParseText(dir.Write("refused.tqm", c.content).c_str(), curve)) << c.what;
    EXPECT_EQ(p.name, "kept") << c.what;
    // Every refused file sets Gate to 0.5 before its bad line, so a Gate still at 0 shows that
    // nothing at all was applied.
    EXPECT_EQ(p.GetValue(kParamGateLevel), 0.0) << c.what;
    EXPECT_EQ(curve, "kept") << c.what;
  }

  // Right at the caps, and past a whole curve's points, files are still read.
  const std::string taken[] = {
      head + Lines("\n", 16382),
      head + section + Lines("x\n", 255),
      head + sectionOf64KiB,
      head + longCurve + ";\n",
      head + "Reserved_03 = inf;\nFilterMode1 = nan;\nUnknown = nan;\n" + section + "UiConfig.ScopeZoom = 50;\n",
  };
  for (const std::string& content : taken)
  {
    // A fresh program is used each time, because each file must itself bring Gate 0.5 from head.
    QuarnixProgram q;
    std::string text;
    EXPECT_TRUE(q.ParseText(dir.Write("taken.tqm", content).c_str(), text)) << content.substr(0, 60);
    // The last file shows that a non-finite reserved value, an unknown filter name such as nan and
    // an unknown key are skipped, and that keys after the config header are not read.
    EXPECT_EQ(q.GetValue(kParamGateLevel), 0.5);
  }
}

TEST(ProgramFileText, LongLinesAreReadInPieces)
{
  ScratchDir dir;
  // A line of 300000 characters is two pieces; the piece holding "Gate = 0.5;" is a key line.
  const std::string content = "Name = n;\n" + std::string(262143 - 11, 'x') + "Gate = 0.5;" + std::string(40000, 'y') + "\n";
  const ParseResult r = Parse(dir, content);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.program.GetValue(kParamGateLevel), 0.0); // its key is all the x's before it
  // Here the x's alone fill the first piece, so the next piece starts with Gate and is read as
  // that key.
  const std::string second = "Name = n;\n" + std::string(262143, 'x') + "Gate = 0.5;\n";
  const ParseResult s = Parse(dir, second);
  EXPECT_EQ(s.program.GetValue(kParamGateLevel), 0.5); // a piece of its own
}
} // namespace
