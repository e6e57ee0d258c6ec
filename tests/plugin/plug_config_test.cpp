/*
 * Tests PlugConfig, a set of settings made of two file paths, editor values for tab and scope,
 * version numbers and fixed-size texts. It is written to and read from text files as a
 * "[Quarnix_Config]" section of "Key = value;" lines with CRLF endings. It also goes to and from a
 * binary state part made of four leading bytes, nine doubles and five 1024-byte texts. The tests
 * require that reading works whatever memory held before Reset, and that it copes with truncated
 * or hostile input, non-finite numbers, paths to missing files and a process locale with a decimal
 * comma.
 */
#include "plugin/PlugConfig.h"
#include "core/Records.h"
#include "core/TextIO.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace
{
using Halvaren::PlugConfig;
namespace fs = std::filesystem;

// Gives each test its own directory under the system temp path, named after the running test.
// Leftovers are removed before it is created, and the directory is deleted with its contents on
// destruction.
class TempDir
{
public:
  TempDir()
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("qx_config_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~TempDir() { fs::remove_all(dir_); }
  // Path only builds the name. Write creates or truncates the file with exactly the given bytes
  // and returns its path.
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string Write(const char* name, const std::string& bytes) const
  {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

private:
  fs::path dir_;
};

// Binary mode keeps CRLF endings unchanged, so they can be compared byte for byte.
std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

PlugConfig FreshConfig()
{
  PlugConfig c;
  // A nonzero pattern in every byte makes the checks prove that Reset writes each field, including
  // the unused tails of the texts.
  std::memset(&c, 0x5A, sizeof c); // whatever was there before must not matter
  c.Reset();
  return c;
}

// The exact section AppendSection writes for a freshly reset config. Each line ends in CRLF, an
// empty value is still followed by ";", and whole numbers are printed without decimals.
const char* const kResetSection = "[Quarnix_Config]\r\n"
                                  "Config.LastSelectedProgramFile = ;\r\n"
                                  "Config.LastSelectedVrennCurveFile = ;\r\n"
                                  "UiConfig.VisibleTab = 0;\r\n"
                                  "UiConfig.ScopeDrawMode = 1;\r\n"
                                  "UiConfig.ScopeDrawInput = 1;\r\n"
                                  "UiConfig.ScopeDrawOutput = 1;\r\n"
                                  "UiConfig.ScopeZoom = 100;\r\n";

TEST(PlugConfig, ResetValues)
{
  const PlugConfig c = FreshConfig();
  EXPECT_STREQ(c.ProductName, "Quarnix");
  // Texts must be zero to their full kTextSize, not just terminated, since whole text blocks go
  // into the state part.
  for (size_t i = std::strlen("Quarnix"); i < PlugConfig::kTextSize; ++i)
    ASSERT_EQ(c.ProductName[i], 0);
  for (size_t i = 0; i < PlugConfig::kTextSize; ++i)
    ASSERT_EQ(c.LastSelectedProgramFile[i] | c.LastSelectedVrennCurveFile[i] | c.ReservedText3[i] | c.ReservedText4[i], 0);
  for (double v : c.VersionNumbers)
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(c.VisibleTab, 0.0);
  EXPECT_EQ(c.ScopeDrawMode, 1.0);
  EXPECT_EQ(c.ScopeDrawInput, 1.0);
  EXPECT_EQ(c.ScopeDrawOutput, 1.0);
  EXPECT_EQ(c.ScopeZoom, 100.0);

  PlugConfig v = c;
  // SetCurrentVersion fills VersionNumbers, which Reset leaves at zero.
  v.SetCurrentVersion();
  EXPECT_EQ(v.VersionNumbers[0], 1.0);
  EXPECT_EQ(v.VersionNumbers[1], 8.0);
  EXPECT_EQ(v.VersionNumbers[2], 0.0);
  EXPECT_EQ(v.VersionNumbers[3], 5160.0);
}

TEST(PlugConfig, SectionAppendedAsCrlfText)
{
  TempDir dir;
  // An existing file keeps its bytes, and the section is appended after them. A file that does not
  // exist yet is created.
  const std::string path = dir.Write("program.txt", "[Quarnix_Program]\r\nInputVolume = 1;\r\n");
  PlugConfig c = FreshConfig();
  ASSERT_TRUE(c.AppendSection(path.c_str()));
  EXPECT_EQ(ReadBytes(path), std::string("[Quarnix_Program]\r\nInputVolume = 1;\r\n") + kResetSection);

  const std::string fresh = dir.Path("new.txt");
  c.ScopeZoom = 250.5;
  c.ScopeDrawMode = 0.0;
  // The backslashes, "%" and ";" in the path are written verbatim with no escaping, because only
  // the final character of the line ends the value. 250.5 keeps its fraction.
  ASSERT_TRUE(PlugConfig::StoreText(c.LastSelectedProgramFile, "C:\\presets\\100% fuzz;.txt"));
  ASSERT_TRUE(c.AppendSection(fresh.c_str()));
  const std::string text = ReadBytes(fresh);
  EXPECT_NE(text.find("Config.LastSelectedProgramFile = C:\\presets\\100% fuzz;.txt;\r\n"), std::string::npos);
  EXPECT_NE(text.find("UiConfig.ScopeDrawMode = 0;\r\n"), std::string::npos);
  EXPECT_NE(text.find("UiConfig.ScopeZoom = 250.5;\r\n"), std::string::npos);

  // AppendSection returns false when the file cannot be opened, here because its directory does
  // not exist.
  EXPECT_FALSE(c.AppendSection(dir.Path("missing/dir/file.txt").c_str()));
}

TEST(PlugConfig, SectionReadBack)
{
  TempDir dir;
  const std::string program = dir.Write("a 100% program.txt", "x");
  const std::string curve = dir.Write("curve.csv", "0");
  PlugConfig written = FreshConfig();
  ASSERT_TRUE(PlugConfig::StoreText(written.LastSelectedProgramFile, program.c_str()));
  ASSERT_TRUE(PlugConfig::StoreText(written.LastSelectedVrennCurveFile, curve.c_str()));
  written.VisibleTab = 2;
  written.ScopeDrawMode = 0;
  written.ScopeDrawInput = 0;
  written.ScopeDrawOutput = 1;
  written.ScopeZoom = 37.5;
  const std::string file = dir.Path("saved.txt");
  ASSERT_TRUE(written.AppendSection(file.c_str()));
  // Read back as written: Windows line endings, which must not reach the values.
  ASSERT_NE(ReadBytes(file).find("UiConfig.ScopeZoom = 37.5;\r\n"), std::string::npos);

  PlugConfig read = FreshConfig();
  // ReadSection takes a path only if that file can be read, which is why both paths point at files
  // written above.
  ASSERT_TRUE(read.ReadSection(file.c_str()));
  EXPECT_STREQ(read.LastSelectedProgramFile, program.c_str());
  EXPECT_STREQ(read.LastSelectedVrennCurveFile, curve.c_str());
  EXPECT_EQ(read.VisibleTab, 2.0);
  EXPECT_EQ(read.ScopeDrawMode, 0.0);
  EXPECT_EQ(read.ScopeDrawInput, 0.0);
  EXPECT_EQ(read.ScopeDrawOutput, 1.0);
  EXPECT_EQ(read.ScopeZoom, 37.5);

  // Paths that name no readable file are not taken; the old ones stay.
  fs::remove(program);
  PlugConfig keeps = FreshConfig();
  ASSERT_TRUE(PlugConfig::StoreText(keeps.LastSelectedProgramFile, "old.txt"));
  // With the program file gone, the stored "old.txt" stays, although it names no file either,
  // while the curve path is still taken.
  ASSERT_TRUE(keeps.ReadSection(file.c_str()));
  EXPECT_STREQ(keeps.LastSelectedProgramFile, "old.txt");
  EXPECT_STREQ(keeps.LastSelectedVrennCurveFile, curve.c_str());

  // Of several lines of a key, the last that names a readable file counts.
  const std::string other = dir.Write("other.txt", "y");
  // The lines are separated by LF only. The last line names the removed file, so the middle one,
  // the last readable path, is the one kept.
  const std::string lines = "Config.LastSelectedProgramFile = " + curve + ";\nConfig.LastSelectedProgramFile = " +
                            other + ";\nConfig.LastSelectedProgramFile = " + program + ";\n";
  PlugConfig last = FreshConfig();
  ASSERT_TRUE(last.ReadSection(dir.Write("several.txt", lines).c_str()));
  EXPECT_EQ(std::string(last.LastSelectedProgramFile), other);

  PlugConfig none = FreshConfig();
  // A file that cannot be opened gives false and leaves every reset value in place.
  EXPECT_FALSE(none.ReadSection(dir.Path("no such file.txt").c_str()));
  EXPECT_EQ(none.ScopeZoom, 100.0);
  EXPECT_STREQ(none.LastSelectedProgramFile, "");
}

TEST(PlugConfig, LinesOfTheSection)
{
  struct Case
  {
    const char* line;
    const char* text;
    double number;
  };
  // ParseConfigString takes the text after the first " = " and drops the line's last character,
  // giving empty when there is no " = " or no ";" after it. ParseConfigNumber reads a number from
  // the start of that text, skipping leading spaces and stopping at the first character that
  // cannot belong to it, and gives 0 when there is none.
  const Case cases[] = {
      {"UiConfig.ScopeZoom = 250;", "250", 250},
      {"UiConfig.ScopeZoom = 250", "", 0},         // no terminator
      {"UiConfig.ScopeZoom = ;", "", 0},           // nothing between separator and terminator
      {"UiConfig.ScopeZoom=250;", "", 0},          // no " = "
      {"UiConfig.ScopeZoom = 250; ", "250;", 250}, // last character dropped, whatever it is
      {"Key = a = b;", "a = b", 0},
      {"Key = 1;2;", "1;2", 1},
      {"Key = x;", "x", 0},
      {"Key =  0.25;", " 0.25", 0.25},
      {"Key = 1e3;", "1e3", 1000},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Halvaren::ParseConfigString(c.line), c.text) << c.line;
    EXPECT_EQ(Halvaren::ParseConfigNumber(c.line), c.number) << c.line;
  }
}

TEST(PlugConfig, ReadingFindsKeysAnywhereAndHoldsValuesToTheirSets)
{
  TempDir dir;
  struct Case
  {
    const char* lines;
    bool taken;
    double tab, mode, input, output, zoom;
  };
  // Each case starts from reset values (tab 0, mode 1, input 1, output 1, zoom 100). A zoom of
  // zero or below becomes 10, and tab and mode are held to 0..2 with fractions dropped, so 1.7
  // gives 1 and 7 gives 2. The draw flags stay 1 only for exactly 1, so 0.5 and 2 both give 0.
  // 1e400 overflows to infinity and is refused like nan.
  const Case cases[] = {
      // Keys in the program part count like keys in the section; LF-only files read too.
      {"[Quarnix_Program]\nInputVolume = 1;\nUiConfig.ScopeZoom = 250;\n", true, 0, 1, 1, 1, 250},
      {"UiConfig.VisibleTab = 1;\r\nUiConfig.ScopeDrawMode = 2;\r\n", true, 1, 2, 1, 1, 100},
      {"UiConfig.ScopeZoom = 250\n", true, 0, 1, 1, 1, 100},   // no terminator: unchanged
      {"uiconfig.scopezoom = 250;\n", true, 0, 1, 1, 1, 100},  // other letter case: not a key
      {"UiConfig.ScopeZoom = 250; \n", true, 0, 1, 1, 1, 250}, // the number stops at the ";"
      // Hostile values: a zoom of 0 would divide by zero on the audio thread.
      {"UiConfig.ScopeZoom = ;\n", true, 0, 1, 1, 1, 10},
      {"UiConfig.ScopeZoom = 0;\n", true, 0, 1, 1, 1, 10},
      {"UiConfig.ScopeZoom = -1e300;\n", true, 0, 1, 1, 1, 10},
      {"UiConfig.VisibleTab = 7;\nUiConfig.ScopeDrawMode = -3;\n", true, 2, 0, 1, 1, 100},
      {"UiConfig.VisibleTab = 1.7;\nUiConfig.ScopeDrawMode = 2.5;\n", true, 1, 2, 1, 1, 100},
      {"UiConfig.ScopeDrawInput = 0.5;\nUiConfig.ScopeDrawOutput = 2;\n", true, 0, 1, 0, 0, 100},
      // Values that are no finite numbers refuse the whole section, earlier lines too.
      {"UiConfig.ScopeZoom = 250;\nUiConfig.ScopeZoom = nan;\n", false, 0, 1, 1, 1, 100},
      {"UiConfig.ScopeZoom = 1e400;\n", false, 0, 1, 1, 1, 100},
      {"UiConfig.VisibleTab = 1;\nUiConfig.ScopeDrawMode = -inf;\n", false, 0, 1, 1, 1, 100},
      {"UiConfig.ScopeDrawInput = nan;\nUiConfig.ScopeDrawOutput = 0;\n", false, 0, 1, 1, 1, 100},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.lines);
    const std::string path = dir.Write("in.txt", c.lines);
    PlugConfig config = FreshConfig();
    EXPECT_EQ(config.ReadSection(path.c_str()), c.taken);
    EXPECT_EQ(config.VisibleTab, c.tab);
    EXPECT_EQ(config.ScopeDrawMode, c.mode);
    EXPECT_EQ(config.ScopeDrawInput, c.input);
    EXPECT_EQ(config.ScopeDrawOutput, c.output);
    EXPECT_EQ(config.ScopeZoom, c.zoom);
  }
}

TEST(PlugConfig, TextsAreBoundedAndKeepTheirOldValueWhenTooLong)
{
  PlugConfig c = FreshConfig();
  ASSERT_TRUE(PlugConfig::StoreText(c.LastSelectedProgramFile, "a much longer first path.txt"));
  // A shorter text zeroes the rest of the buffer, which the loop below checks byte by byte.
  ASSERT_TRUE(PlugConfig::StoreText(c.LastSelectedProgramFile, "short.txt"));
  EXPECT_STREQ(c.LastSelectedProgramFile, "short.txt");
  for (size_t i = std::strlen("short.txt"); i < PlugConfig::kTextSize; ++i)
    ASSERT_EQ(c.LastSelectedProgramFile[i], 0); // no rest of the older path left behind

  // 1023 characters plus the terminator fill the buffer exactly. 1024 characters do not fit, and
  // then StoreText returns false and keeps the old text, as it does for nullptr.
  const std::string longest(1023, 'p');
  EXPECT_TRUE(PlugConfig::StoreText(c.LastSelectedVrennCurveFile, longest.c_str()));
  EXPECT_EQ(std::string(c.LastSelectedVrennCurveFile), longest);
  const std::string tooLong(1024, 'q');
  EXPECT_FALSE(PlugConfig::StoreText(c.LastSelectedProgramFile, tooLong.c_str()));
  EXPECT_FALSE(PlugConfig::StoreText(c.LastSelectedProgramFile, nullptr));
  EXPECT_STREQ(c.LastSelectedProgramFile, "short.txt");
}

TEST(PlugConfig, StatePartLayoutAndReadBack)
{
  PlugConfig c = FreshConfig();
  c.SetCurrentVersion();
  c.VisibleTab = 1;
  c.ScopeDrawMode = 2;
  c.ScopeDrawInput = 0;
  c.ScopeZoom = 320;
  PlugConfig::StoreText(c.LastSelectedProgramFile, "prog.txt");
  PlugConfig::StoreText(c.ReservedText4, "last");

  // The layout checked below has four bytes at offset 0, then nine doubles from offset 4: four
  // version numbers, then tab, draw mode, input, output and zoom. Five 1024-byte texts follow from
  // offset 76 = 4 + 9 * 8, in the order product, program file, curve file and the two reserved
  // texts, ending at 76 + 5 * 1024 = 5196.
  StateChunk chunk;
  ASSERT_TRUE(c.AppendToState(chunk));
  ASSERT_EQ(chunk.Size(), 5196);
  const uint8_t* d = chunk.GetData();
  EXPECT_EQ(d[0], 0x48);
  EXPECT_EQ(d[1], 0x14);
  EXPECT_EQ(d[2], 0x00);
  EXPECT_EQ(d[3], 0x00);
  double v[9];
  std::memcpy(v, d + 4, sizeof v);
  const double expected[9] = {1, 8, 0, 5160, 1, 2, 0, 1, 320};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(v[i], expected[i]) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(d + 76), "Quarnix");
  EXPECT_STREQ(reinterpret_cast<const char*>(d + 76 + 1024), "prog.txt");
  EXPECT_STREQ(reinterpret_cast<const char*>(d + 76 + 4096), "last");

  // The reader keeps its own version numbers and takes everything else.
  PlugConfig r = FreshConfig();
  r.VersionNumbers[3] = 9999;
  // ReadFromState returns the offset just past the part, here 0 + 5196.
  EXPECT_EQ(r.ReadFromState(chunk, 0), 5196);
  EXPECT_EQ(r.VersionNumbers[3], 9999.0);
  EXPECT_EQ(r.VersionNumbers[0], 0.0);
  EXPECT_EQ(r.VisibleTab, 1.0);
  EXPECT_EQ(r.ScopeDrawMode, 2.0);
  EXPECT_EQ(r.ScopeDrawInput, 0.0);
  EXPECT_EQ(r.ScopeZoom, 320.0);
  EXPECT_STREQ(r.LastSelectedProgramFile, "prog.txt");
  EXPECT_STREQ(r.ReservedText4, "last");

  // Read from behind other data.
  StateChunk shifted;
  shifted.PutInt(7);
  shifted.PutChunk(chunk);
  PlugConfig s = FreshConfig();
  // After a 4-byte int the part starts at offset 4, so the call returns 4 + 5196 = 5200.
  EXPECT_EQ(s.ReadFromState(shifted, 4), 5200);
  EXPECT_STREQ(s.LastSelectedProgramFile, "prog.txt");
}

TEST(PlugConfig, ShortOrHostileStateParts)
{
  PlugConfig source = FreshConfig();
  source.ScopeZoom = 200;
  for (auto* text : {&source.ProductName, &source.LastSelectedProgramFile, &source.LastSelectedVrennCurveFile,
                     &source.ReservedText3, &source.ReservedText4})
    PlugConfig::StoreText(*text, "from chunk");
  StateChunk full;
  source.AppendToState(full);

  // Ends inside the fifth text: four texts and the editor values taken, -1 returned.
  StateChunk cut;
  // The fifth text starts at 76 + 4 * 1024 = 4172, so a 5000-byte part yields four texts and the
  // editor values before the cut makes the call return -1.
  cut.PutBytes(full.GetData(), 5000);
  PlugConfig c = FreshConfig();
  EXPECT_EQ(c.ReadFromState(cut, 0), -1);
  EXPECT_EQ(c.ScopeZoom, 200.0);
  EXPECT_STREQ(c.ReservedText3, "from chunk");
  EXPECT_STREQ(c.ReservedText4, "");

  // Ends inside the editor values: nothing is taken.
  StateChunk tiny;
  // 50 bytes end inside the nine doubles, which run to offset 76, so no field changes.
  tiny.PutBytes(full.GetData(), 50);
  PlugConfig t = FreshConfig();
  EXPECT_EQ(t.ReadFromState(tiny, 0), -1);
  EXPECT_EQ(t.ScopeZoom, 100.0);
  // A negative start, or a start with too few bytes after it, also returns -1.
  EXPECT_EQ(t.ReadFromState(full, -1), -1);
  EXPECT_EQ(t.ReadFromState(full, 5000), -1);

  // Unterminated texts and values outside their sets.
  StateChunk hostile;
  hostile.PutBytes(full.GetData(), full.Size());
  uint8_t* d = hostile.GetData();
  // Every text block is filled with 'x' and has no terminator. The reader keeps the first 1023
  // bytes of each and terminates them.
  std::memset(d + 76, 'x', 5 * 1024);
  // These overwrite the five editor doubles at 36 = 4 + 4 * 8. The NaN tab falls to 0, mode 9 is
  // held to 2, and input -1 and output 0.999 are not exactly 1, so both become 0. Zoom 0 becomes
  // 10, and unlike in ReadSection the non-finite value does not refuse the part.
  const double editor[5] = {std::numeric_limits<double>::quiet_NaN(), 9, -1, 0.999, 0};
  std::memcpy(d + 36, editor, sizeof editor);
  PlugConfig h = FreshConfig();
  EXPECT_EQ(h.ReadFromState(hostile, 0), 5196);
  for (const char* text : {h.ProductName, h.LastSelectedProgramFile, h.LastSelectedVrennCurveFile, h.ReservedText3,
                           h.ReservedText4})
    EXPECT_EQ(std::strlen(text), 1023u);
  EXPECT_EQ(h.VisibleTab, 0.0);
  EXPECT_EQ(h.ScopeDrawMode, 2.0);
  EXPECT_EQ(h.ScopeDrawInput, 0.0);
  EXPECT_EQ(h.ScopeDrawOutput, 0.0);
  EXPECT_EQ(h.ScopeZoom, 10.0);
}

// A decimal comma in the C++ global locale, for a machine without such a C locale.
struct CommaPunct : std::numpunct<char>
{
  // Installed in the global C++ locale, this makes stream number formatting use ',' as the decimal
  // separator.
  char do_decimal_point() const override { return ','; }
};

TEST(PlugConfig, TheProcessLocaleChangesNothing)
{
  // The name is copied now because the string setlocale returns can be overwritten by the next
  // call.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  const std::locale previousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // Tries common names for a German locale, which uses a decimal comma, stopping at the first that
  // exists. If none exists, only the C++ locale is changed.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German"})
  {
    if (std::setlocale(LC_ALL, name))
      break;
  }

  TempDir dir;
  PlugConfig c = FreshConfig();
  c.ScopeZoom = 12.5;
  const std::string path = dir.Path("locale.txt");
  const bool appended = c.AppendSection(path.c_str());
  PlugConfig r = FreshConfig();
  const std::string text = ReadBytes(path);
  const bool read = r.ReadSection(path.c_str());
  const double parsed = Halvaren::ParseConfigNumber("UiConfig.ScopeZoom = 0.25;");

  // Both locales are restored before any ASSERT can leave the test early, so later tests run under
  // the previous locale.
  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previousCpp);

  ASSERT_TRUE(appended);
  ASSERT_TRUE(read);
  // Even under a comma locale the file must contain 12.5 and parsing must still read 0.25.
  EXPECT_NE(text.find("UiConfig.ScopeZoom = 12.5;\r\n"), std::string::npos);
  EXPECT_EQ(r.ScopeZoom, 12.5);
  EXPECT_EQ(parsed, 0.25);
}
} // namespace
