// FXP program files of the plug-in: the bytes a saved file holds, chunk and parameter
// programs loaded back, and files that must be refused without changing anything (also
// those holding values that are not numbers).
#include "QuarnixVst2Support.h"

#include "plugin/ParamTable.h"
#include "vst2/QuarnixFxp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

using namespace qxtest;
using Halvaren::LoadFxp;
using Halvaren::SaveFxp;
using Halvaren::kParamDistortionType;

namespace
{
// Names a file in the system temp directory after the process id and the given name, so test
// processes running at once do not share files.
std::string TempPath(const char* name)
{
  return (std::filesystem::temp_directory_path() / ("qx_vst2_" + std::to_string(::getpid()) + "_" + name)).string();
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes v big-endian at offset at, which needs four bytes there: 10800 (0x2A30) becomes 00 00 2A
// 30, as in the saved header checked below.
void PutBig(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
  bytes[at] = uint8_t(v >> 24);
  bytes[at + 1] = uint8_t(v >> 16);
  bytes[at + 2] = uint8_t(v >> 8);
  bytes[at + 3] = uint8_t(v);
}

// An "FxCk" file: the header, then one big-endian float per parameter.
std::vector<uint8_t> ParamsFile(const std::vector<float>& values, const char* name)
{
  // A 56-byte header is followed by 4 bytes per value, so 63 values make 308 bytes. The size field
  // at 4 counts everything after itself, 300 here. The count at 24 stays 63 whatever values holds,
  // which is how the shorter file below is built. The name is copied into a zeroed 28-byte field,
  // so a name of 28 or more characters gets no terminator.
  std::vector<uint8_t> bytes(56 + 4 * values.size(), 0);
  std::memcpy(bytes.data(), "CcnK", 4);
  PutBig(bytes, 4, uint32_t(bytes.size() - 8));
  std::memcpy(bytes.data() + 8, "FxCk", 4);
  PutBig(bytes, 12, 1);
  std::memcpy(bytes.data() + 16, "wb63", 4);
  PutBig(bytes, 20, 10800);
  PutBig(bytes, 24, 63);
  std::memcpy(bytes.data() + 28, name, std::min<size_t>(std::strlen(name), 28));
  for (size_t i = 0; i < values.size(); ++i)
  {
    uint32_t bits = 0;
    // The float's bit pattern is taken as a whole and written big-endian.
    std::memcpy(&bits, &values[i], 4);
    PutBig(bytes, 56 + 4 * i, bits);
  }
  return bytes;
}

std::vector<uint8_t> StateOf(QuarnixInstance& q)
{
  // Serializes the plug-in's full state to bytes, so a refused load can be compared byte for byte
  // with the state before it.
  StateChunk state;
  q.plug->SerializeState(state);
  return std::vector<uint8_t>(state.GetData(), state.GetData() + state.Size());
}

class QuarnixFxp : public ::testing::Test
{
protected:
  // Runs after a failed assertion too, so every file made through Path is deleted.
  void TearDown() override
  {
    for (const std::string& p : paths)
      std::remove(p.c_str());
  }
  std::string Path(const char* name)
  {
    paths.push_back(TempPath(name));
    return paths.back();
  }
  std::vector<std::string> paths;
};
} // namespace

TEST_F(QuarnixFxp, SavedFileLayout)
{
  QuarnixInstance q;
  Dispatch(q.e, effSetProgram, 0, 5);
  const std::string path = Path("layout.fxp");
  ASSERT_TRUE(SaveFxp(*q.plug, path.c_str()));
  const std::vector<uint8_t> file = ReadAll(path);
  // 9868 bytes are the 56-byte header, the 4-byte chunk size and the 8-byte chunk header, then the
  // state from offset 68. The size field 0x2684 is 9860, the file less its first 8 bytes.
  ASSERT_EQ(file.size(), 9868u);
  const uint8_t head[28] = {'C', 'c', 'n', 'K', 0x00, 0x00, 0x26, 0x84, 'F', 'P', 'C', 'h', 0, 0, 0, 1,
                            'w', 'b', '6', '3', 0x00, 0x00, 0x2A, 0x30, 0x00, 0x00, 0x00, 0x3F};
  EXPECT_EQ(std::memcmp(file.data(), head, 28), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 28)), q.plug->GetPreset(5)->presetName);
  // The chunk size 0x2650 is 9808: the 8-byte chunk header that starts at 60 plus the 9800 bytes
  // of state that follow it.
  const uint8_t chunk[12] = {0x00, 0x00, 0x26, 0x50, 0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(file.data() + 56, chunk, 12), 0);
  EXPECT_STREQ(q.plug->config.LastSelectedProgramFile, path.c_str());

  // A long preset name keeps its first 27 characters and a terminator.
  Dispatch(q.e, effSetProgramName, 0, 0, const_cast<char*>("A name of forty characters, all of them."));
  ASSERT_TRUE(SaveFxp(*q.plug, path.c_str()));
  const std::vector<uint8_t> named = ReadAll(path);
  // The field runs from 28 to 55, so 27 characters fit and byte 55 holds the zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(named.data() + 28)), "A name of forty characters,");
  EXPECT_EQ(named[55], 0);

  // Both failed saves leave the last program file as the successful save set it.
  EXPECT_FALSE(SaveFxp(*q.plug, ""));
  EXPECT_FALSE(SaveFxp(*q.plug, (TempPath("no_such_dir") + "/x.fxp").c_str()));
  EXPECT_STREQ(q.plug->config.LastSelectedProgramFile, path.c_str());
}

TEST_F(QuarnixFxp, ChunkProgramLoadsBackWithItsCurveAndName)
{
  QuarnixInstance q;
  Dispatch(q.e, effOpen);
  Dispatch(q.e, effSetProgram, 0, 30);
  q.e->setParameter(q.e, 10, 0.42f);
  std::vector<double> points(512);
  for (int i = 0; i < 512; ++i)
    points[size_t(i)] = std::sin(i * 0.05) * 0.7;
  // The curve is written in both stages, so the saved program and the curve read back through the
  // preview stage agree.
  for (auto* stage : {&q.plug->previewStage, &q.plug->audioStage})
    stage->distortion.GetCurrentCurve()->SetValues(points.data());
  Dispatch(q.e, effSetProgramName, 0, 0, const_cast<char*>("Saved Sound"));
  const std::vector<double> values = q.Values();
  const std::vector<double> curve = q.Curve();
  const std::string path = Path("chunk.fxp");
  ASSERT_TRUE(SaveFxp(*q.plug, path.c_str()));

  QuarnixInstance r;
  Dispatch(r.e, effOpen);
  Dispatch(r.e, effSetProgram, 0, 2);
  // r is on program 2, so the loaded name lands in slot 2.
  ASSERT_TRUE(LoadFxp(*r.plug, path.c_str()));
  EXPECT_EQ(r.Values(), values);
  EXPECT_EQ(r.Curve(), curve);
  EXPECT_EQ(r.plug->currentProgram.Get(kParamDistortionType), values[kParamDistortionType]);
  EXPECT_STREQ(r.plug->GetPreset(2)->presetName, "Saved Sound");
  // Each QuarnixInstance resets the recording host when made, so only calls since r was made are
  // counted here.
  EXPECT_EQ(Host().Count(audioMasterUpdateDisplay), 1);
  // A chunk program does not make its path the last program file.
  EXPECT_STRNE(r.plug->config.LastSelectedProgramFile, path.c_str());

  // The same state without the chunk header is read from offset 60.
  std::vector<uint8_t> bare = ReadAll(path);
  // Removes the 8-byte chunk header at 60 to 68 and leaves the size fields as they were; the load
  // must still find the state at 60.
  bare.erase(bare.begin() + 60, bare.begin() + 68);
  const std::string barePath = Path("bare.fxp");
  WriteAll(barePath, bare);
  QuarnixInstance s;
  ASSERT_TRUE(LoadFxp(*s.plug, barePath.c_str()));
  EXPECT_EQ(s.Values(), values);
}

TEST_F(QuarnixFxp, ParameterProgramSetsEveryValue)
{
  QuarnixInstance q;
  Dispatch(q.e, effOpen);
  std::vector<float> values;
  // Values k/8 with k from 0 to 6 are exact in float, so the comparison as double below can be
  // exact.
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    values.push_back(float(i % 7) / 8.0f);
  const std::string path = Path("params.fxp");
  // A name field without a zero is cut at 28 characters.
  WriteAll(path, ParamsFile(values, "Twenty-eight characters long and more"));
  ASSERT_TRUE(LoadFxp(*q.plug, path.c_str()));
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    EXPECT_EQ(q.plug->GetParam(i)->Value(), double(values[size_t(i)])) << i;
  const PresetRecord* current = q.plug->GetPreset(q.plug->GetCurrentPresetIdx());
  // The 37-character name is cut to its first 28 characters, which fill the whole field.
  EXPECT_STREQ(current->presetName, "Twenty-eight characters long");
  StateChunk now;
  q.plug->SerializeState(now);
  // The slot holds the curve and values (the configuration then takes the file's path).
  const size_t curveAndValues = 4 + Halvaren::PlugConfig::kStateVersion;
  ASSERT_EQ(current->chunk.Size(), now.Size());
  // The bytes before curveAndValues are skipped; the curve and values that follow must match the
  // live state exactly.
  EXPECT_EQ(std::memcmp(current->chunk.GetData() + curveAndValues, now.GetData() + curveAndValues,
                        size_t(now.Size()) - curveAndValues),
            0);
  EXPECT_STREQ(q.plug->config.LastSelectedProgramFile, path.c_str());

  // A shorter file sets what it holds; the rest keep their values.
  WriteAll(path, ParamsFile({0.5f, 0.25f}, "Two"));
  ASSERT_TRUE(LoadFxp(*q.plug, path.c_str()));
  EXPECT_EQ(q.plug->GetParam(0)->Value(), 0.5);
  EXPECT_EQ(q.plug->GetParam(1)->Value(), 0.25);
  EXPECT_EQ(q.plug->GetParam(2)->Value(), double(values[2]));
}

TEST_F(QuarnixFxp, FilesThatDoNotFitChangeNothing)
{
  QuarnixInstance source;
  const std::string good = Path("good.fxp");
  Dispatch(source.e, effSetProgram, 0, 40);
  ASSERT_TRUE(SaveFxp(*source.plug, good.c_str()));
  const std::vector<uint8_t> file = ReadAll(good);

  // A copy of the good file with one big-endian word replaced at the given header offset.
  auto changed = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = file;
    PutBig(b, at, v);
    return b;
  };
  // The state inside a chunk program keeps its own byte order; it starts after the
  // chunk header, at 68.
  auto withNumber = [&](size_t stateOffset, double v) {
    std::vector<uint8_t> b = file;
    // Written in the machine's own byte order, as the state is, at an offset counted from the
    // state's start at 68.
    std::memcpy(b.data() + 68 + stateOffset, &v, 8);
    return b;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<float> oneInfinite(IEffectBase::kNumParams, 0.5f);
  oneInfinite.back() = -std::numeric_limits<float>::infinity();
  const struct
  {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"parameter count 64", changed(24, 64)},
      {"another plug-in", changed(16, uint32_t(FourCC('w', 'b', '6', '4')))},
      {"not a program file", changed(0, uint32_t(FourCC('C', 'c', 'n', 'k')))},
      {"format version 2", changed(12, 2)},
      {"a bank", changed(8, uint32_t(FourCC('F', 'B', 'C', 'h')))},
      {"header cut short", std::vector<uint8_t>(file.begin(), file.begin() + 50)},
      {"state cut short", std::vector<uint8_t>(file.begin(), file.end() - 100)},
      {"header of the chunk only", std::vector<uint8_t>(file.begin(), file.begin() + 68)},
      {"empty", {}},
      {"parameter program of 63 NaN", ParamsFile(std::vector<float>(IEffectBase::kNumParams, std::numeric_limits<float>::quiet_NaN()), "NaN")},
      {"parameter program with an infinite last value", ParamsFile(oneInfinite, "Inf")},
      {"chunk program with a NaN parameter", withNumber(9296 + 10 * 8, nan)},
      {"chunk program with an infinite curve point", withNumber(5200, inf)},
      {"chunk program with an infinite zoom", withNumber(36 + 4 * 8, -inf)},
      {"chunk program with a NaN version number", withNumber(4, nan)},
  };
  for (const auto& c : cases)
  {
    // Each case starts from a fresh instance moved away from its defaults: program 3, parameter 4
    // at 0.8 and a stored last file. Any partial load would therefore show in the values, the
    // state, the name or the path.
    QuarnixInstance q;
    Dispatch(q.e, effOpen);
    Dispatch(q.e, effSetProgram, 0, 3);
    q.e->setParameter(q.e, 4, 0.8f);
    Halvaren::PlugConfig::StoreText(q.plug->config.LastSelectedProgramFile, "C:\\before.fxp");
    const std::vector<double> values = q.Values();
    const std::vector<uint8_t> state = StateOf(q);
    const std::string name = q.plug->GetPreset(3)->presetName;
    const std::string path = Path("bad.fxp");
    WriteAll(path, c.bytes);
    EXPECT_FALSE(LoadFxp(*q.plug, path.c_str())) << c.what;
    EXPECT_EQ(q.Values(), values) << c.what;
    EXPECT_EQ(StateOf(q), state) << c.what;
    EXPECT_STREQ(q.plug->config.LastSelectedProgramFile, "C:\\before.fxp") << c.what;
    EXPECT_EQ(q.plug->GetPreset(3)->presetName, name) << c.what;
    // The host made for this case has recorded nothing else, so a count of 0 means the refused
    // load asked for no display update.
    EXPECT_EQ(Host().Count(audioMasterUpdateDisplay), 0) << c.what;
  }
  QuarnixInstance q;
  // An empty path and a file that does not exist are refused as well.
  EXPECT_FALSE(LoadFxp(*q.plug, ""));
  EXPECT_FALSE(LoadFxp(*q.plug, TempPath("missing.fxp").c_str()));
}
