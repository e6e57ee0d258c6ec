#include "QuarnixTestSupport.h"

#include "core/FileOpen.h"
#include "units/CurveFiles.h"
#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
std::vector<double> Points(const DistortionStage& stage)
{
  const DistortionCurve* c = stage.distortion.GetCurrentCurve();
  return std::vector<double>(c->current.data, c->current.data + c->pointCount);
}

// Gives both stages' current curves the same shape, as every curve edit does.
void DrawCurve(Quarnix& q, double (*shape)(int))
{
  for (DistortionStage* stage : {&q.previewStage, &q.audioStage})
    for (int i = 0; i < kCurvePoints; ++i)
      stage->distortion.GetCurrentCurve()->WritablePoints()[i] = shape(i);
}

double Wavy(int i) { return 0.9 * std::sin(i * 0.05) + 0.01 * std::cos(i * 1.7); }
double Ramp(int i) { return (i - 255.5) / 512.0; }

std::vector<double> ParamValues(Quarnix& q)
{
  std::vector<double> v;
  for (int id = 0; id < q.NParams(); ++id)
    v.push_back(q.GetParam(id)->Value());
  return v;
}

TEST(QuarnixProgramFiles, SaveAndLoadRoundTrip)
{
  ScratchDir dir;
  Quarnix a;
  const std::pair<int, double> values[] = {
      {kParamInputVolume, 0.123456789}, {kParamDistortionType, 11.0 / 42.0}, {kParamFilter1Type, 2.0 / 11.0},
      {kParamFilter2Type, 7.0 / 11.0},  {kParamDistortionAmount, 0.37},     {kParamEqMid, 0.81},
      {kParamOutputPan, 0.2},           {kParamBypassAll, 1.0},             {kParamOutputVolume, 0.33333333},
  };
  for (auto [id, v] : values)
    SetParam(a, id, v);
  DrawCurve(a, Wavy);
  const std::string first = dir.Path("first.tqm");
  const std::string second = dir.Path("second.tqm");
  ASSERT_TRUE(a.SaveProgram(first.c_str()));
  ASSERT_TRUE(a.SaveProgram(second.c_str()));
  EXPECT_EQ(std::string(a.config.LastSelectedProgramFile), second);

  // The program part, then the section, which names the file chosen before this one.
  std::vector<std::string> lines = SplitLines(ReadBytes(second));
  ASSERT_EQ(lines.size(), 74u);
  for (std::string& line : lines)
  {
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
  }
  EXPECT_EQ(lines[1], "Name = Initial Preset;");
  EXPECT_EQ(lines[2 + kParamDistortionType], "DistortionType = Squallor-Fuzz;");
  EXPECT_EQ(lines[2 + kFirstReservedParam], "Reserved_00 = 0;");
  EXPECT_EQ(lines[66], "[Quarnix_Config]");
  EXPECT_EQ(lines[67], "Config.LastSelectedProgramFile = " + first + ";");

  Quarnix b;
  SetParam(b, 50, 0.7); // a reserved parameter: loading sets it to 0
  ASSERT_TRUE(b.LoadProgram(second.c_str()));
  for (int id = 0; id < kParamOversampling; ++id)
    EXPECT_NEAR(b.GetParam(id)->Value(), a.GetParam(id)->Value(), 1e-6) << id;
  for (int id : {kParamDistortionType, kParamFilter1Type, kParamFilter2Type})
    EXPECT_EQ(b.GetParam(id)->Value(), a.GetParam(id)->Value()) << id;
  for (int id = kFirstReservedParam; id < kNumParamsTotal; ++id)
    EXPECT_EQ(b.GetParam(id)->Value(), 0.0) << id;
  EXPECT_EQ(b.currentProgram.filter1Type, 2.0 / 11.0);
  const std::vector<double> loaded = Points(b.previewStage);
  EXPECT_EQ(Points(b.audioStage), loaded);
  for (int i = 0; i < kCurvePoints; ++i)
    ASSERT_NEAR(loaded[i], Wavy(i), 0.5e-10) << i;
  EXPECT_STREQ(b.GetPreset(b.GetCurrentPresetIdx())->presetName, "Initial Preset");
  // The section names an existing file, which becomes the last program file.
  EXPECT_EQ(std::string(b.config.LastSelectedProgramFile), first);

  // The renamed preset holds the loaded program: recalling it after further edits
  // brings the loaded values and curve back.
  SetParam(b, kParamEqMid, 0.1);
  DrawCurve(b, Ramp);
  ASSERT_TRUE(b.RestorePreset(b.GetCurrentPresetIdx()));
  EXPECT_NEAR(b.GetParam(kParamEqMid)->Value(), 0.81, 1e-6);
  EXPECT_NEAR(Points(b.audioStage)[100], Wavy(100), 0.5e-10);
}

TEST(QuarnixProgramFiles, FailedLoadsAndSaves)
{
  ScratchDir dir;
  Quarnix q;
  SetParam(q, kParamGateLevel, 0.4);
  DrawCurve(q, Ramp);
  const std::vector<double> params = ParamValues(q);
  const std::vector<double> curve = Points(q.audioStage);
  const std::string name = q.GetPreset(0)->presetName;

  const std::string earlier = dir.Write("earlier.tqm", "Name = Earlier;\n");
  ASSERT_TRUE(PlugConfig::StoreText(q.config.LastSelectedProgramFile, earlier.c_str()));
  for (const std::string& path : {dir.Path("missing.tqm"), std::string()})
  {
    EXPECT_FALSE(q.LoadProgram(path.c_str()));
    EXPECT_EQ(ParamValues(q), params);
    EXPECT_EQ(Points(q.audioStage), curve);
    EXPECT_EQ(q.GetPreset(0)->presetName, name);
    // A load that changed nothing records nothing.
    EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), earlier);
  }

  const std::string unwritable = dir.Path("no/such/folder/p.tqm");
  EXPECT_FALSE(q.SaveProgram(unwritable.c_str()));
  EXPECT_FALSE(FileExists(unwritable));
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), unwritable);
  EXPECT_FALSE(q.SaveProgram(""));
}

// A saved program file keeps its exact bytes (CRLF line ends, the program part, then the
// section naming the paths and scope settings held before the save), compared with a file
// the plug-in wrote before saving moved its writing out of the plug mutex. The previous
// path holds a line break of its own, which the section writes as it is.
TEST(QuarnixProgramFiles, SavedFileKeepsItsBytes)
{
  ScratchDir dir;
  Quarnix q;
  const std::pair<int, double> values[] = {
      {kParamInputVolume, 0.123456789}, {kParamDistortionType, 11.0 / 42.0}, {kParamFilter1Type, 2.0 / 11.0},
      {kParamFilter2Type, 7.0 / 11.0},  {kParamEqMid, 0.81},                {kParamOutputVolume, 1.0 / 3.0},
  };
  for (auto [id, v] : values)
    SetParam(q, id, v);
  DrawCurve(q, Ramp);
  q.ModifyCurrentPreset("Fuzz 100% ;=");
  ASSERT_TRUE(PlugConfig::StoreText(q.config.LastSelectedProgramFile, "C:\\presets\\100% fuzz;\nnext.tqm"));
  ASSERT_TRUE(PlugConfig::StoreText(q.config.LastSelectedVrennCurveFile, "C:\\curves\\a.csv"));
  q.SetScopeZoom(250.5);
  q.SetDrawMode(0);
  q.SetVisibleTab(EditorTab::Scope);

  const std::string path = dir.Path("saved.tqm");
  ASSERT_TRUE(q.SaveProgram(path.c_str()));
  const std::string fixture = ReadBytes(QX_TEST_DATA_DIR "/plugin/saved_program.tqm");
  ASSERT_FALSE(fixture.empty());
  EXPECT_TRUE(ReadBytes(path) == fixture);
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), path);
}

TEST(QuarnixProgramFiles, ShortCurveLineKeepsTheCurve)
{
  ScratchDir dir;
  Quarnix q;
  DrawCurve(q, Ramp);
  std::string values;
  for (int i = 0; i < 300; ++i)
    values += "0.5,";
  const std::string path =
      dir.Write("p.tqm", "[Quarnix_Program]\nName = Short;\nGate = 0.5;\nDistortionCurveData = " + values + ";\n");
  ASSERT_TRUE(q.LoadProgram(path.c_str()));
  EXPECT_EQ(q.GetParam(kParamGateLevel)->Value(), 0.5);
  EXPECT_EQ(Points(q.previewStage)[7], Ramp(7));
  EXPECT_EQ(Points(q.audioStage)[7], Ramp(7));
  EXPECT_STREQ(q.GetPreset(q.GetCurrentPresetIdx())->presetName, "Short");
}

// Everything a refused load must leave alone: the whole state (parameters, curve and
// configuration with its recorded paths), the current preset's index, name and state.
struct Snapshot
{
  explicit Snapshot(Quarnix& q) : index(q.GetCurrentPresetIdx())
  {
    StateChunk chunk;
    EXPECT_TRUE(q.SerializeState(chunk));
    state.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
    const PresetRecord* preset = q.GetPreset(index);
    name = preset->presetName;
    presetState.assign(preset->chunk.GetData(), preset->chunk.GetData() + preset->chunk.Size());
  }
  bool operator==(const Snapshot&) const = default;

  std::vector<uint8_t> state;
  int index;
  std::string name;
  std::vector<uint8_t> presetState;
};

// The text with the value of the first "key = value;" line that starts a line replaced.
std::string WithValue(std::string text, const std::string& key, const std::string& value)
{
  const size_t line = text.find("\n" + key + " = ");
  EXPECT_NE(line, std::string::npos) << key;
  const size_t start = line + 1 + key.size() + 3;
  text.replace(start, text.find(';', start) - start, value);
  return text;
}

TEST(QuarnixProgramFiles, ValuesThatAreNoNumbersRefuseTheWholeFile)
{
  ScratchDir dir;
  // A program file that differs from the loading plug-in in every part: values, curve,
  // name, the paths its section names and the scope settings.
  Quarnix saver;
  SetParam(saver, kParamInputVolume, 0.3);
  SetParam(saver, kParamGateLevel, 0.6);
  DrawCurve(saver, Wavy);
  saver.SetScopeZoom(250.0);
  const std::string named = dir.Write("named.tqm", "Name = Named;\n");
  ASSERT_TRUE(PlugConfig::StoreText(saver.config.LastSelectedProgramFile, named.c_str()));
  ASSERT_TRUE(PlugConfig::StoreText(saver.config.LastSelectedVrennCurveFile, named.c_str()));
  const std::string goodPath = dir.Path("good.tqm");
  ASSERT_TRUE(saver.SaveProgram(goodPath.c_str()));
  const std::string good = ReadBytes(goodPath);

  Quarnix q;
  ASSERT_TRUE(q.RestorePreset(7));
  DrawCurve(q, Ramp);
  const std::string earlier = dir.Write("earlier.tqm", "Name = Earlier;\n");
  ASSERT_TRUE(PlugConfig::StoreText(q.config.LastSelectedProgramFile, earlier.c_str()));
  const Snapshot before(q);

  std::string points;
  for (int i = 0; i < kCurvePoints; ++i)
    points += std::string(i > 0 ? "," : "") + (i == 100 ? "nan" : "0.25");
  const struct
  {
    const char* key;
    std::string value;
  } cases[] = {
      {"InputVolume", "nan"},
      {"Gate", "inf"},
      {"DryWet", "-inf"},
      {"Pan", "1e999"},
      {"FilterCutoff", " -nan"},
      {"DistortionCurveData", points},
      {"DistortionCurveData", "0.5,infinity,0.5"},
      {"UiConfig.ScopeZoom", "nan"},
      {"UiConfig.VisibleTab", "inf"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.substr(0, 20));
    const std::string path = dir.Write("refused.tqm", WithValue(good, c.key, c.value));
    EXPECT_FALSE(q.LoadProgram(path.c_str()));
    EXPECT_TRUE(Snapshot(q) == before);
    EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), earlier);
  }

  // The same file with its own values loads, and changes all of that.
  ASSERT_TRUE(q.LoadProgram(goodPath.c_str()));
  const Snapshot after(q);
  EXPECT_NE(after.state, before.state);
  EXPECT_EQ(after.index, 7);
  EXPECT_NE(after.name, before.name);
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), named);
  EXPECT_EQ(std::string(q.config.LastSelectedVrennCurveFile), named);
  EXPECT_EQ(q.ScopeZoom(), 250.0);
  EXPECT_NEAR(Points(q.audioStage)[100], Wavy(100), 0.5e-10);
}

std::string CsvOf(double (*shape)(int))
{
  std::vector<double> v;
  for (int i = 0; i < kCurvePoints; ++i)
    v.push_back(shape(i));
  return CurveToText(v.data(), kCurvePoints);
}

TEST(QuarnixCurveFiles, ExtensionsSelectTheAction)
{
  ScratchDir dir;
  struct Case
  {
    const char* file;
    bool taken;
  };
  const Case imports[] = {{"curve.csv", true}, {"curve.CSV", true}, {"my.csv.backup", true},
                          {"curve.Csv", false}, {"curve.txt", false}};
  for (const Case& c : imports)
  {
    Quarnix q;
    const GrowString path(dir.Write(c.file, CsvOf(Wavy)).c_str());
    EXPECT_EQ(q.ImportCurveCsv(path), c.taken) << c.file;
    EXPECT_EQ(std::abs(Points(q.previewStage)[40] - Wavy(40)) < 0.5e-10, c.taken) << c.file;
    EXPECT_EQ(Points(q.audioStage), Points(q.previewStage)) << c.file;
    EXPECT_EQ(std::string(q.config.LastSelectedVrennCurveFile), c.taken ? path.Get() : "") << c.file;
  }

  struct Export
  {
    const char* file;
    bool (Quarnix::*action)(const GrowString&);
    bool written;
  };
  const Export exports[] = {
      {"curve.hpp", &Quarnix::ExportCurveSource, true}, {"my.c.txt", &Quarnix::ExportCurveSource, true},
      {"curve.C", &Quarnix::ExportCurveSource, true},   {"curve.cs", &Quarnix::ExportCurveSource, true},
      {"source.txt", &Quarnix::ExportCurveSource, false}, {"curve.WAV", &Quarnix::ExportCurveWav, true},
      {"wave.Wav", &Quarnix::ExportCurveWav, false},   {"out.CSV", &Quarnix::ExportCurveCsv, true},
      {"other.cSv", &Quarnix::ExportCurveCsv, false},
  };
  Quarnix q;
  for (const Export& e : exports)
  {
    const GrowString path(dir.Path(e.file).c_str());
    EXPECT_EQ((q.*e.action)(path), e.written) << e.file;
    EXPECT_EQ(FileExists(path.Get()), e.written) << e.file;
  }
}

// Program and curve files are named in UTF-8 on every platform, and the configuration
// section keeps such a name so that it still finds the file.
TEST(QuarnixFiles, NamesOutsideAsciiAreUtf8Paths)
{
  ScratchDir dir;
  const std::string first = dir.Path("programm") + " \xc3\xa4\xe2\x98\x83 \xe3\x83\x86.tqm";
  const std::string second = dir.Path("zweites") + " \xc3\xb6.tqm";
  Quarnix a;
  SetParam(a, kParamEqMid, 0.81);
  DrawCurve(a, Wavy);
  ASSERT_TRUE(a.SaveProgram(first.c_str()));
  ASSERT_TRUE(a.SaveProgram(second.c_str()));
  FILE* saved = OpenUtf8File(first.c_str(), "rb");
  EXPECT_NE(saved, nullptr);
  if (saved)
    std::fclose(saved);
#if !defined(_WIN32)
  // On Linux the name is these bytes.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(first)));
#endif

  Quarnix b;
  ASSERT_TRUE(b.LoadProgram(second.c_str()));
  EXPECT_NEAR(b.GetParam(kParamEqMid)->Value(), 0.81, 1e-6);
  EXPECT_EQ(std::string(b.config.LastSelectedProgramFile), first);

  const GrowString curve((dir.Path("kurve") + " \xc3\xbc.csv").c_str());
  ASSERT_TRUE(a.ExportCurveCsv(curve));
  Quarnix c;
  ASSERT_TRUE(c.ImportCurveCsv(curve));
  EXPECT_NEAR(Points(c.previewStage)[40], Wavy(40), 0.5e-10);
  EXPECT_EQ(std::string(c.config.LastSelectedVrennCurveFile), curve.Get());
}

TEST(QuarnixCurveFiles, ImportsKeepBothStagesEqual)
{
  ScratchDir dir;
  Quarnix q;
  // A WAV written by one plug-in comes back into another in both stages.
  DrawCurve(q, Wavy);
  const GrowString wav(dir.Path("curve.wav").c_str());
  ASSERT_TRUE(q.ExportCurveWav(wav));
  Quarnix r;
  SetParam(r, kParamDistortionType, 20.0 / 42.0);
  ASSERT_TRUE(r.ImportCurveWav(wav));
  const std::vector<double> imported = Points(r.previewStage);
  EXPECT_EQ(Points(r.audioStage), imported);
  double peak = 0.0;
  for (int i = 0; i < kCurvePoints; ++i)
    peak = std::max(peak, std::fabs(Wavy(i)));
  for (int i = 0; i < kCurvePoints; ++i)
    ASSERT_NEAR(imported[i], Wavy(i) / peak, 1e-6) << i;
  // The curve's name and settings went along with the points.
  EXPECT_STREQ(r.audioStage.distortion.GetCurrentCurve()->name, r.previewStage.distortion.GetCurrentCurve()->name);

  // Rejected files: both curves stay, and so does the last curve file.
  const struct
  {
    const char* file;
    std::string content;
    bool (Quarnix::*action)(const GrowString&);
  } rejected[] = {
      {"short.csv", "0.1,0.2,0.3", &Quarnix::ImportCurveCsv},
      {"bad.wav", "RIFF but not a wave file at all, long enough for a header", &Quarnix::ImportCurveWav},
      {"missing.csv", "", &Quarnix::ImportCurveCsv},
  };
  for (const auto& c : rejected)
  {
    const std::string file = c.content.empty() ? dir.Path(c.file) : dir.Write(c.file, c.content);
    const GrowString path(file.c_str());
    EXPECT_FALSE((r.*c.action)(path)) << c.file;
    EXPECT_EQ(Points(r.previewStage), imported) << c.file;
    EXPECT_EQ(Points(r.audioStage), imported) << c.file;
    EXPECT_EQ(std::string(r.config.LastSelectedVrennCurveFile), wav.Get()) << c.file;
  }
}
} // namespace
