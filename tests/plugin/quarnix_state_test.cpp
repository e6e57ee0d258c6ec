#include "QuarnixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
std::vector<uint8_t> Bytes(Quarnix& q)
{
  StateChunk c;
  q.SerializeState(c);
  return std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size());
}

void PutDoubleAt(StateChunk& c, int offset, double v)
{
  std::memcpy(c.GetData() + offset, &v, 8);
}

TEST(QuarnixState, LayoutRightAfterConstruction)
{
  Quarnix q;
  StateChunk c;
  ASSERT_TRUE(q.SerializeState(c));
  ASSERT_EQ(c.Size(), 9800);
  const uint8_t head[] = {0x48, 0x14, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(c.GetData(), head, 4), 0);
  int32_t count = 0;
  EXPECT_EQ(c.GetInt(&count, 5196), 5200);
  EXPECT_EQ(count, 575);
  double version[4];
  c.GetBytes(version, 32, 4);
  EXPECT_EQ(version[0], 1.0);
  EXPECT_EQ(version[3], 5160.0);
}

TEST(QuarnixState, RoundTripKeepsADrawnCurveWhateverTheType)
{
  Quarnix a;
  SetParam(a, kParamDistortionType, 5.0 / 42.0);
  SetParam(a, kParamDistortionAmount, 0.37);
  SetParam(a, kParamEqMid, 0.81);
  a.SetVisibleTab(EditorTab::Scope);
  a.SetScopeZoom(250);
  PlugConfig::StoreText(a.config.LastSelectedProgramFile, "C:\\presets\\mine.txt");
  // Draw on the current curve, then switch to another type: the drawn curve is what the
  // audio stage now plays, and what the state must bring back.
  DistortionCurve* drawn = const_cast<DistortionCurve*>(a.PreviewStage().distortion.GetCurrentCurve());
  for (int i = 0; i < 512; ++i)
    drawn->current.data[i] = std::sin(i * 0.05) * 0.9;
  SetParam(a, kParamDistortionType, 9.0 / 42.0);
  std::vector<double> expected(512);
  const DistortionCurve* now = a.PreviewStage().distortion.GetCurrentCurve();
  for (int i = 0; i < 512; ++i)
  {
    const_cast<DistortionCurve*>(a.AudioStage().distortion.GetCurrentCurve())->current.data[i] = 0.5 * std::cos(i * 0.03);
    const_cast<DistortionCurve*>(now)->current.data[i] = 0.5 * std::cos(i * 0.03);
    expected[i] = 0.5 * std::cos(i * 0.03);
  }

  StateChunk c;
  a.SerializeState(c);
  auto b = std::make_unique<Quarnix>();
  EXPECT_EQ(b->UnserializeState(c, 0), 9800);
  for (const DistortionStage* stage : {&b->PreviewStage(), &b->AudioStage()})
  {
    const DistortionCurve* curve = stage->distortion.GetCurrentCurve();
    ASSERT_NE(curve, nullptr);
    for (int i = 0; i < 512; ++i)
      ASSERT_EQ(curve->current.data[i], expected[i]) << i;
  }
  EXPECT_EQ(b->AudioStage().distortion.curveType, 9);
  EXPECT_EQ(b->GetParam(kParamDistortionAmount)->Value(), 0.37);
  EXPECT_EQ(b->currentProgram.eqMid, 0.81);
  EXPECT_EQ(b->VisibleTab(), EditorTab::Scope);
  EXPECT_EQ(b->ScopeZoom(), 250.0);
  EXPECT_STREQ(b->config.LastSelectedProgramFile, "C:\\presets\\mine.txt");
  EXPECT_EQ(b->config.VersionNumbers[3], 5160.0);
  EXPECT_EQ(Bytes(a), Bytes(*b));

  // From a later position, as presets and banks read it.
  StateChunk shifted;
  shifted.PutInt(7);
  shifted.PutChunk(c);
  EXPECT_EQ(b->UnserializeState(shifted, 4), 9804);
}

TEST(QuarnixState, IncompleteOrForeignChunksChangeNothing)
{
  Quarnix q;
  SetParam(q, kParamDistortionAmount, 0.3);
  StateChunk good;
  q.SerializeState(good);
  const std::vector<uint8_t> before = Bytes(q);

  Quarnix other;
  SetParam(other, kParamDistortionAmount, 0.9);
  other.SetScopeZoom(20);
  StateChunk full;
  other.SerializeState(full);
  for (int length = 0; length < full.Size(); ++length)
  {
    StateChunk cut;
    cut.PutBytes(full.GetData(), length);
    ASSERT_EQ(q.UnserializeState(cut, 0), -1) << length;
  }
  EXPECT_EQ(Bytes(q), before);

  struct Marker
  {
    int offset;
    int32_t value;
  } markers[] = {{0, 5191}, {0, 0}, {5196, 574}, {5196, -1}};
  for (const Marker& m : markers)
  {
    StateChunk bad;
    bad.PutChunk(full);
    std::memcpy(bad.GetData() + m.offset, &m.value, 4);
    EXPECT_EQ(q.UnserializeState(bad, 0), -1) << m.offset << " " << m.value;
  }
  EXPECT_EQ(q.UnserializeState(full, -1), -1);
  EXPECT_EQ(q.UnserializeState(full, 1), -1);
  EXPECT_EQ(Bytes(q), before);

  // A value that is not a number where the state holds one: the version numbers, the
  // editor values, the curve points and the parameter values. The rest of the chunk is a
  // good state of another instance, which must not come in either, also where a bank
  // holds the state further on.
  const struct
  {
    const char* what;
    int offset;
  } numbers[] = {
      {"first version number", 4},
      {"last version number", 4 + 3 * 8},
      {"visible tab", 36},
      {"scope zoom", 36 + 4 * 8},
      {"first curve point", 5200},
      {"last curve point", 5200 + 511 * 8},
      {"first parameter", 9296},
      {"distortion amount", 9296 + kParamDistortionAmount * 8},
      {"last parameter", 9296 + 62 * 8},
  };
  const double nonFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  for (const auto& n : numbers)
    for (double v : nonFinite)
      for (int position : {0, 13})
      {
        StateChunk bad;
        for (int i = 0; i < position; ++i)
          bad.PutBool(true);
        bad.PutChunk(full);
        PutDoubleAt(bad, position + n.offset, v);
        EXPECT_EQ(q.UnserializeState(bad, position), -1) << n.what << " " << v << " at " << position;
        ASSERT_EQ(Bytes(q), before) << n.what << " " << v << " at " << position;
      }
}

TEST(QuarnixState, HostileValuesAreSanitised)
{
  Quarnix source;
  StateChunk c;
  source.SerializeState(c);
  // Numbers out of range are held to what the plug-in can use (values that are not
  // numbers refuse the whole state, above).
  PutDoubleAt(c, 5200 + 0 * 8, 1.5);
  PutDoubleAt(c, 5200 + 2 * 8, -1e300);
  PutDoubleAt(c, 9296 + kParamDistortionAmount * 8, -3.0);
  PutDoubleAt(c, 9296 + kParamEqBass * 8, 1e300);
  PutDoubleAt(c, 36 + 4 * 8, 0.0);  // zoom
  PutDoubleAt(c, 36 + 0 * 8, 1e300); // tab
  PutDoubleAt(c, 36 + 2 * 8, 0.3);   // scope input switch
  PutDoubleAt(c, 4 + 1 * 8, 7.0);    // a version number of another version
  std::memset(c.GetData() + 76, 'x', 1024); // an unterminated product name

  Quarnix q;
  SetParam(q, kParamDistortionAmount, 0.25);
  EXPECT_EQ(q.UnserializeState(c, 0), 9800);
  const DistortionCurve* curve = q.AudioStage().distortion.GetCurrentCurve();
  EXPECT_EQ(curve->current.data[0], 1.0);
  EXPECT_EQ(curve->current.data[2], -1.0);
  EXPECT_EQ(q.GetParam(kParamDistortionAmount)->Value(), 0.0);
  EXPECT_EQ(q.GetParam(kParamEqBass)->Value(), 1.0);
  EXPECT_GE(q.ScopeZoom(), 10.0);
  EXPECT_EQ(q.ScopeStep(), 848u);
  EXPECT_EQ(q.VisibleTab(), EditorTab::About);
  EXPECT_LT(std::strlen(q.config.ProductName), 1024u);

  // Prepared without being taken (as a bank's slots are), from any position of a chunk,
  // the state is what the plug-in writes back once it has taken it.
  StateChunk padded;
  padded.PutInt(0);
  padded.PutChunk(c);
  StateChunk prepared;
  prepared.PutInt(42);
  EXPECT_EQ(Quarnix().PrepareState(padded, 4, prepared), 9804);
  ASSERT_EQ(prepared.Size(), 4 + 9800);
  EXPECT_EQ(std::vector<uint8_t>(prepared.GetData() + 4, prepared.GetData() + prepared.Size()), Bytes(q));
  // A state refused is not prepared.
  PutDoubleAt(padded, 4 + 9296, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(Quarnix().PrepareState(padded, 4, prepared), -1);
  EXPECT_EQ(prepared.Size(), 4 + 9800);
}

TEST(QuarnixState, PresetRestoreAppliesTheFactoryProgram)
{
  Quarnix q;
  const std::vector<QuarnixProgram> programs = MakeFactoryProgramList();
  for (int p : {0, 5, 44, 71, 100})
  {
    ASSERT_TRUE(q.RestorePreset(p));
    EXPECT_EQ(q.GetCurrentPresetIdx(), p);
    for (int id = 0; id < kNumEffectParams; ++id)
    {
      // A tempo-synchronised program takes its phaser rate from the host's tempo.
      if (id == kParamPhaserRate && programs[p].GetValue(kParamPhaserTempoSync) > 0.0)
        continue;
      ASSERT_EQ(q.GetParam(id)->Value(), programs[p].GetValue(id)) << p << " " << id;
    }
    const double* table = q.AudioStage().distortion.GetFactoryTable(CurveTypeOf(programs[p].GetValue(kParamDistortionType)));
    EXPECT_EQ(std::memcmp(q.AudioStage().distortion.GetCurrentCurve()->current.data, table, 512 * 8), 0);
  }
}
} // namespace
