// The plug-in over the VST 2 binding, natively: what the entry point hands a host, its
// chunks, and the host session whose output is kept as the reference the 32-bit module
// must reproduce.
#include "QuarnixVst2Support.h"
#include "Vst2Scenario.h"

#include <cstdio>
#include <cstring>

using namespace qxtest;

TEST(QuarnixVst2, TheRecordTheEntryPointReturns)
{
  QuarnixInstance q;
  ASSERT_NE(q.e, nullptr);
  EXPECT_EQ(q.e->magic, kEffectMagic);
  EXPECT_EQ(q.e->flags, 0x1038); // no editor in this build yet
  EXPECT_EQ(q.e->version, 10800);
  EXPECT_EQ(q.e->numPrograms, 101);
  EXPECT_EQ(q.e->numParams, 63);
  EXPECT_EQ(q.e->numInputs, 2);
  EXPECT_EQ(q.e->numOutputs, 2);
  EXPECT_EQ(q.e->uniqueID, FourCC('w', 'b', '6', '3'));
  // Every slot holds a factory program: none had to be filled as "Empty".
  for (int i = 0; i < q.plug->NPresets(); ++i)
  {
    EXPECT_TRUE(q.plug->GetPreset(i)->initialised) << i;
    EXPECT_STRNE(q.plug->GetPreset(i)->presetName, "Empty") << i;
  }
  char name[256];
  EXPECT_EQ(Dispatch(q.e, effGetParamName, 24, 0, name), 0);
  EXPECT_STRNE(name, "");
}

TEST(QuarnixVst2, ProgramAndBankChunks)
{
  QuarnixInstance a;
  Dispatch(a.e, effOpen);
  Dispatch(a.e, effSetProgram, 0, 12);
  a.e->setParameter(a.e, 7, 0.3f);
  void* data = nullptr;
  const VstIntPtr programSize = Dispatch(a.e, effGetChunk, 1, 0, &data);
  ASSERT_EQ(programSize, 9808);
  const uint8_t header[8] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(data, header, 8), 0);
  const std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + programSize);

  const VstIntPtr bankSize = Dispatch(a.e, effGetChunk, 0, 0, &data);
  int64_t expected = 8;
  for (int i = 0; i < 101; ++i)
    expected += 4 + int64_t(std::strlen(a.plug->GetPreset(i)->presetName)) + 1 + 9800;
  ASSERT_EQ(bankSize, expected);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bankSize);

  QuarnixInstance b;
  Dispatch(b.e, effOpen);
  ASSERT_EQ(Dispatch(b.e, effSetChunk, 1, VstIntPtr(program.size()), const_cast<uint8_t*>(program.data())), 1);
  EXPECT_EQ(b.Values(), a.Values());
  EXPECT_EQ(b.Curve(), a.Curve());

  QuarnixInstance c;
  Dispatch(c.e, effOpen);
  Dispatch(c.e, effSetProgram, 0, 12);
  ASSERT_EQ(Dispatch(c.e, effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
  EXPECT_EQ(c.Values(), a.Values()); // the edited program came along in its slot
  for (int i = 0; i < 101; ++i)
    EXPECT_STREQ(c.plug->GetPreset(i)->presetName, a.plug->GetPreset(i)->presetName);

  // A cut bank leaves the instance as it was.
  const std::vector<double> before = c.Values();
  std::vector<uint8_t> cut(bank.begin(), bank.begin() + long(bank.size() / 3));
  EXPECT_EQ(Dispatch(c.e, effSetChunk, 0, VstIntPtr(cut.size()), cut.data()), 0);
  EXPECT_EQ(c.Values(), before);
}

TEST(QuarnixVst2, HostSessionThroughTheEntryPoint)
{
  Host() = RecordingHost{};
  const std::vector<double> trace = RunScenario(&VSTPluginMain);
  ASSERT_EQ(trace.size(), size_t(kScenarioFloatBlocks + kScenarioDoubleBlocks) * kScenarioBlock * 2);
  double loudest = 0.0;
  for (double v : trace)
  {
    ASSERT_TRUE(std::isfinite(v));
    loudest = std::max(loudest, std::fabs(v));
  }
  EXPECT_GT(loudest, 0.1);
  // The reference for the 32-bit module's run of the same session.
  if (FILE* f = std::fopen(QX_REFERENCE_TRACE, "wb"))
  {
    std::fwrite(trace.data(), sizeof(double), trace.size(), f);
    std::fclose(f);
  }
}
