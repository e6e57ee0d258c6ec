// The plug-in's header first: the SDK's single-component header must precede every
// other declaration of the controller interface.
#include "TestEffect.h"
#include "HostDoubles.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

using namespace qxtest;

namespace
{
struct EffectDeleter
{
  void operator()(TestEffect* e) const { e->release(); }
};
using EffectPtr = std::unique_ptr<TestEffect, EffectDeleter>;

EffectPtr MakeEffect()
{
  static HostApplication host;
  EffectPtr e(new TestEffect());
  EXPECT_EQ(e->initialize(&host), kResultOk);
  return e;
}

std::u16string Text(const TChar* t)
{
  return std::u16string(reinterpret_cast<const char16_t*>(t));
}

std::u16string Widen(const std::string& s)
{
  return std::u16string(s.begin(), s.end());
}

std::string StringOf(TestEffect& e, ParamID id, double normalized, tresult* result = nullptr)
{
  String128 text;
  text[0] = u'?';
  text[1] = 0;
  const tresult r = e.getParamStringByValue(id, normalized, text);
  if (result)
    *result = r;
  std::string out;
  for (int i = 0; text[i]; ++i)
    out += static_cast<char>(text[i]);
  return out;
}
} // namespace

TEST(Vst3Controller, ParameterList)
{
  EffectPtr e = MakeEffect();
  ASSERT_EQ(e->getParameterCount(), 65);
  ParameterInfo info{};
  ASSERT_EQ(e->getParameterInfo(0, info), kResultTrue);
  EXPECT_EQ(info.id, IEffectVST3::kPresetId);
  EXPECT_EQ(info.id, 0x70727374u);
  EXPECT_EQ(Text(info.title), u"Preset");
  EXPECT_EQ(info.stepCount, 101);
  EXPECT_EQ(info.flags, ParameterInfo::kIsProgramChange);
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  EXPECT_EQ(info.unitId, 0);

  ASSERT_EQ(e->getParameterInfo(1, info), kResultTrue);
  EXPECT_EQ(info.id, 0x62706173u);
  EXPECT_EQ(Text(info.title), u"Bypass");
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.flags, 0x10009);
  EXPECT_EQ(info.unitId, 0);

  for (int i = 0; i < IEffectBase::kNumParams; ++i)
  {
    ASSERT_EQ(e->getParameterInfo(i + 2, info), kResultTrue);
    EXPECT_EQ(info.id, static_cast<ParamID>(i));
    EXPECT_EQ(Text(info.title), Widen("Param " + std::to_string(i)));
    EXPECT_EQ(Text(info.shortTitle), u"");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, i < 45 ? 0.5 : 0.0);
    const int unit = i < 10 ? 1 : i < 30 ? 2 : i < 45 ? 3 : 0;
    EXPECT_EQ(info.unitId, unit) << i;
    EXPECT_EQ(info.flags, i == TestEffect::kFixedParam ? 0 : 1) << i;
    // A parameter whose current value has a display text shows no unit.
    EXPECT_EQ(Text(info.units), i == TestEffect::kSwitchParam ? u"" : u"%") << i;
  }
  EXPECT_EQ(e->getParameterInfo(65, info), kResultFalse);
}

TEST(Vst3Controller, ValueTexts)
{
  EffectPtr e = MakeEffect();
  const struct
  {
    ParamID id;
    double normalized;
    const char* text;
  } cases[] = {
      {0, 0.25, "0.250"},
      {0, 1.0, "1.000"},
      {TestEffect::kSwitchParam, 0.5, "Off"},
      {TestEffect::kSwitchParam, 1.0, "1.000"},
      {TestEffect::kNegatedParam, 0.5, "-0.500"},
      {62, 0.0, "0.000"},
  };
  for (auto c : cases)
  {
    tresult r = kResultFalse;
    EXPECT_EQ(StringOf(*e, c.id, c.normalized, &r), c.text) << c.id << " " << c.normalized;
    EXPECT_EQ(r, kResultOk);
  }
  for (ParamID id : {IEffectVST3::kPresetId, IEffectVST3::kBypassId, ParamID(63)})
  {
    tresult r = kResultOk;
    EXPECT_EQ(StringOf(*e, id, 1.0, &r), "?");
    EXPECT_EQ(r, kResultFalse);
  }
  tresult r = kResultOk;
  EXPECT_EQ(StringOf(*e, 0, std::numeric_limits<double>::quiet_NaN(), &r), "?");
  EXPECT_EQ(r, kResultFalse);
}

TEST(Vst3Controller, StringToValue)
{
  EffectPtr e = MakeEffect();
  const struct
  {
    ParamID id;
    const char16_t* text;
    tresult result;
    double normalized;
  } cases[] = {
      {0, u"0.5", kResultOk, 0.5},
      {0, u"  0.125", kResultOk, 0.125},
      {0, u"2.5", kResultOk, 1.0},
      {0, u"-3", kResultOk, 0.0},
      {0, u"abc", kResultFalse, -1.0},
      {0, u"", kResultFalse, -1.0},
      {0, u"nan", kResultFalse, -1.0},
      {0, u"\u0660", kResultFalse, -1.0},
      {IEffectVST3::kBypassId, u"on", kResultOk, 1.0},
      {IEffectVST3::kBypassId, u"off", kResultOk, 0.0},
      {IEffectVST3::kBypassId, u"maybe", kResultFalse, -1.0},
      // The program parameter's text is its normalised value: only one inside [0, 1] is.
      {IEffectVST3::kPresetId, u"0.25", kResultOk, 0.25},
      {IEffectVST3::kPresetId, u"5", kResultFalse, -1.0},
      {IEffectVST3::kPresetId, u"-0.5", kResultFalse, -1.0},
      {IEffectVST3::kPresetId, u"inf", kResultFalse, -1.0},
      {IEffectVST3::kPresetId, u"nan", kResultFalse, -1.0},
      {63, u"0.5", kResultFalse, -1.0},
  };
  for (auto c : cases)
  {
    std::u16string text(c.text);
    ParamValue value = -1.0;
    EXPECT_EQ(e->getParamValueByString(c.id, reinterpret_cast<TChar*>(text.data()), value), c.result)
        << c.id;
    EXPECT_EQ(value, c.normalized) << c.id;
  }
  // Text and value round trip.
  for (double n : {0.0, 0.125, 0.5, 0.999, 1.0})
  {
    String128 text;
    ASSERT_EQ(e->getParamStringByValue(1, n, text), kResultOk);
    ParamValue back = -1.0;
    ASSERT_EQ(e->getParamValueByString(1, text, back), kResultOk);
    EXPECT_DOUBLE_EQ(back, n);
  }
}

TEST(Vst3Controller, PlainAndNormalizedValues)
{
  EffectPtr e = MakeEffect();
  EXPECT_EQ(e->plainParamToNormalized(IEffectVST3::kPresetId, 3.0), 3.0);
  EXPECT_EQ(e->plainParamToNormalized(0, 2.0), 1.0);
  EXPECT_EQ(e->plainParamToNormalized(0, 0.3), 0.3);
  EXPECT_EQ(e->plainParamToNormalized(0, std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(e->normalizedParamToPlain(0, 0.4), 0.4);

  e->changedParams.clear();
  EXPECT_EQ(e->setParamNormalized(3, 0.3), kResultOk);
  EXPECT_EQ(e->GetParam(3)->Value(), 0.3);
  EXPECT_EQ(e->getParamNormalized(3), 0.3);
  EXPECT_EQ(e->setParamNormalized(3, 1.7), kResultOk);
  EXPECT_EQ(e->GetParam(3)->Value(), 1.0);
  EXPECT_EQ(e->setParamNormalized(3, std::numeric_limits<double>::infinity()), kResultFalse);
  EXPECT_EQ(e->setParamNormalized(3, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
  EXPECT_EQ(e->GetParam(3)->Value(), 1.0);
  EXPECT_EQ(e->setParamNormalized(IEffectVST3::kPresetId, 0.5), kResultFalse);
  // A host that keeps values as floats mirrors a value the plug-in reported back rounded to
  // a float: the record keeps its own, which the units run with and the state saves. A
  // value a float tells apart is taken.
  e->GetParam(3)->Set(0.6);
  EXPECT_EQ(e->setParamNormalized(3, double(0.6f)), kResultOk);
  EXPECT_EQ(e->GetParam(3)->Value(), 0.6);
  EXPECT_EQ(e->setParamNormalized(3, double(std::nextafter(0.6f, 1.0f))), kResultOk);
  EXPECT_EQ(e->GetParam(3)->Value(), double(std::nextafter(0.6f, 1.0f)));
  // A mirror only: the plug-in is not told.
  EXPECT_TRUE(e->changedParams.empty());
  EXPECT_EQ(e->getParamNormalized(0x12345678), 0.0);
}

// The controller's bypass answers what the host last set or the processor last applied,
// so that host and controller never disagree; only the block's queue and a state move
// the processor's bypass.
TEST(Vst3Controller, BypassMirrorsTheHost)
{
  EffectPtr e = MakeEffect();
  EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), 0.0);
  EXPECT_EQ(e->setParamNormalized(IEffectVST3::kBypassId, 1.0), kResultOk);
  EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), 1.0);
  EXPECT_FALSE(e->IsBypassed());
  EXPECT_EQ(e->setParamNormalized(IEffectVST3::kBypassId, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
  EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), 1.0);

  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(e->setupProcessing(setup), kResultOk);
  ParamChanges on;
  on.Add(IEffectVST3::kBypassId, {{0, 1.0}});
  ProcessData data;
  data.inputParameterChanges = &on;
  e->process(data);
  EXPECT_TRUE(e->IsBypassed());

  EXPECT_EQ(e->setParamNormalized(IEffectVST3::kBypassId, 0.0), kResultOk);
  EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), 0.0);
  EXPECT_TRUE(e->IsBypassed());
  ParamChanges off;
  off.Add(IEffectVST3::kBypassId, {{0, 0.0}});
  data.inputParameterChanges = &off;
  e->process(data);
  EXPECT_FALSE(e->IsBypassed());
  EXPECT_EQ(e->getParamNormalized(IEffectVST3::kBypassId), 0.0);
}

TEST(Vst3Controller, UnitsAndProgramList)
{
  EffectPtr e = MakeEffect();
  ASSERT_EQ(e->getUnitCount(), 4);
  UnitInfo unit{};
  ASSERT_EQ(e->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(Text(unit.name), u"Root Unit");
  EXPECT_EQ(unit.programListId, static_cast<ProgramListID>(IEffectVST3::kPresetId));
  const char16_t* names[] = {u"Input", u"Filter", u"Distortion"};
  for (int k = 1; k <= 3; ++k)
  {
    ASSERT_EQ(e->getUnitInfo(k, unit), kResultOk);
    EXPECT_EQ(unit.id, k);
    EXPECT_EQ(unit.parentUnitId, 0);
    EXPECT_EQ(Text(unit.name), names[k - 1]);
    EXPECT_EQ(unit.programListId, -1);
  }
  EXPECT_EQ(e->getUnitInfo(4, unit), kResultFalse);
  EXPECT_EQ(e->getUnitInfo(-1, unit), kResultFalse);
  EXPECT_EQ(e->getSelectedUnit(), 0);
  EXPECT_EQ(e->selectUnit(1), kNotImplemented);

  ASSERT_EQ(e->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(e->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, static_cast<ProgramListID>(IEffectVST3::kPresetId));
  EXPECT_EQ(Text(list.name), u"Factory Presets");
  EXPECT_EQ(list.programCount, 101);
  EXPECT_EQ(e->getProgramListInfo(1, list), kResultFalse);

  String128 name;
  for (int k : {0, 57, 100})
  {
    ASSERT_EQ(e->getProgramName(IEffectVST3::kPresetId, k, name), kResultOk);
    EXPECT_EQ(Text(name), Widen("Program " + std::to_string(k)));
  }
  name[0] = u'?';
  EXPECT_EQ(e->getProgramName(IEffectVST3::kPresetId, 101, name), kResultOk);
  EXPECT_EQ(Text(name), u"");
  EXPECT_EQ(e->getProgramName(IEffectVST3::kPresetId, -1, name), kResultOk);
  EXPECT_EQ(e->getProgramName(1234, 0, name), kResultFalse);
}

TEST(Vst3Controller, EditsReachTheHost)
{
  EffectPtr e = MakeEffect();
  RecordingHandler handler;
  e->BeginParamEdit(4);
  e->SendParamToHost(4, 0.5);
  ASSERT_EQ(e->setComponentHandler(&handler), kResultTrue);
  e->BeginEditorEdit(4);
  e->SetParamFromEditor(4, 0.25);
  e->EndEditorEdit(4);
  e->SetLatency(0);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"begin 4", "perform 4 0.250000", "end 4", "restart 8"}));
  EXPECT_EQ(e->GetParam(4)->Value(), 0.25);

  // A change the block itself makes (tempo sync does) goes back with the block, never
  // through the handler from the audio thread; without output changes it is dropped.
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(e->setupProcessing(setup), kResultOk);
  handler.log.clear();
  e->editInBlock = 9;
  e->editInBlockValue = 0.625;
  RecordingChanges sent;
  HostBus<float> in(2, 16, 0.0f);
  HostBus<float> out(2, 16, 0.0f);
  ProcessData data = BlockData(&in, &out, 16);
  data.outputParameterChanges = &sent;
  e->process(data);
  EXPECT_EQ(sent.points, (std::vector<std::pair<ParamID, double>>{{9, 0.625}}));
  data.outputParameterChanges = nullptr;
  e->editInBlockValue = 0.5;
  e->process(data);
  EXPECT_TRUE(handler.log.empty());
  EXPECT_EQ(e->getParamNormalized(9), 0.5);
  e->editInBlock = -1;
  // So do all the values at once, even for a handler that groups edits.
  GroupRecordingHandler grouped;
  ASSERT_EQ(e->setComponentHandler(&grouped), kResultTrue);
  e->sendAllInBlock = true;
  sent.points.clear();
  data.outputParameterChanges = &sent;
  e->process(data);
  e->sendAllInBlock = false;
  EXPECT_EQ(sent.points.size(), size_t(IEffectBase::kNumParams));
  EXPECT_EQ(sent.points.back(), (std::pair<ParamID, double>(62, e->getParamNormalized(62))));
  EXPECT_TRUE(grouped.log.empty());
  ASSERT_EQ(e->setComponentHandler(&handler), kResultTrue);
  // Outside a block the handler hears it again; from the editor, outside a press, as an
  // edit of its own.
  e->SetParamFromPlugIn(9, 0.375);
  e->SetParamFromEditor(9, 0.25);
  EXPECT_EQ(handler.log,
            (std::vector<std::string>{"perform 9 0.375000", "begin 9", "perform 9 0.250000", "end 9"}));
  e->setComponentHandler(nullptr);
  EXPECT_EQ(e->setKnobMode(kLinearMode), kResultOk);
  EXPECT_EQ(e->openAboutBox(false), kResultFalse);
  EXPECT_EQ(e->setComponentState(nullptr), kNotImplemented);
}

namespace
{
// The tail after the bypass flag: the current preset's record and the editor's size record.
constexpr size_t kTailBytes = 24;

std::vector<uint8> SavedState(TestEffect& e)
{
  ByteStream stream;
  EXPECT_EQ(e.getState(&stream), kResultOk);
  return stream.bytes;
}

void Scramble(TestEffect& e, double value, bool bypass)
{
  for (int i = 0; i < e.NParams(); ++i)
    e.GetParam(i)->Set(value);
  e.SetBypassed(bypass);
}
} // namespace

TEST(Vst3Controller, StateRoundTripOnBothFaces)
{
  EffectPtr e = MakeEffect();
  for (int i = 0; i < e->NParams(); ++i)
    e->GetParam(i)->Set(i / 100.0);
  e->SetBypassed(true);
  const std::vector<uint8> saved = SavedState(*e);
  ASSERT_EQ(saved.size(), size_t(TestEffect::kStateBytes + 4 + kTailBytes));
  const auto flag = saved.begin() + TestEffect::kStateBytes;
  EXPECT_EQ(std::vector<uint8>(flag, flag + 4), (std::vector<uint8>{1, 0, 0, 0}));

  // The controller face (its getState, which the SDK's header names getEditorState)
  // writes the same stream.
  ByteStream viaController;
  ASSERT_EQ(e->getEditorState(&viaController), kResultOk);
  EXPECT_EQ(viaController.bytes, saved);

  // Restored through the component face into a second instance, through the SDK's stream.
  EffectPtr other = MakeEffect();
  MemoryStream stream;
  int32 written = 0;
  stream.write(const_cast<uint8*>(saved.data()), static_cast<int32>(saved.size()), &written);
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  FUnknownPtr<IComponent> otherComponent(static_cast<IAudioProcessor*>(other.get()));
  ASSERT_EQ(otherComponent->setState(&stream), kResultOk);
  for (int i = 0; i < other->NParams(); ++i)
    EXPECT_EQ(other->GetParam(i)->Value(), i / 100.0);
  EXPECT_TRUE(other->IsBypassed());
  EXPECT_EQ(other->getParamNormalized(IEffectVST3::kBypassId), 1.0);

  // And the bypass flag off, through the controller face.
  e->SetBypassed(false);
  ByteStream off(SavedState(*e));
  other->SetBypassed(true);
  ASSERT_EQ(other->setEditorState(&off), kResultOk);
  EXPECT_FALSE(other->IsBypassed());
  EXPECT_EQ(other->getParamNormalized(IEffectVST3::kBypassId), 0.0);
}

// Streams that end early or fail: nothing changes unless the whole state came. A whole
// state without the bypass flag (as states were stored before the flag) is taken and the
// bypass stays as it is; a flag cut short marks a damaged stream, a tail cut short does not. Streams may hand over
// fewer bytes a call than asked for; both faces read alike.
TEST(Vst3Controller, ShortAndPiecewiseStreams)
{
  EffectPtr source = MakeEffect();
  Scramble(*source, 0.75, true);
  const std::vector<uint8> saved = SavedState(*source);
  const size_t full = TestEffect::kStateBytes;
  const struct
  {
    size_t length;
    size_t failAt;
    tresult result;
    bool bypassSet;
  } cases[] = {
      {0, SIZE_MAX, kResultFalse, false},
      {100, SIZE_MAX, kResultFalse, false},
      {full - 1, SIZE_MAX, kResultFalse, false},
      {full, SIZE_MAX, kResultOk, false},
      {full + 1, SIZE_MAX, kResultFalse, false},
      {full + 3, SIZE_MAX, kResultFalse, false},
      {full + 4, SIZE_MAX, kResultOk, true},
      {full + 4, full / 2, kResultFalse, false},
      {full + 4, full + 2, kResultFalse, false},
      // The tail after the flag, whole or cut short or failing: its whole records are
      // taken, and the state and flag before it load.
      {full + 5, SIZE_MAX, kResultOk, true},
      {full + 11, SIZE_MAX, kResultOk, true},
      {full + 12, SIZE_MAX, kResultOk, true},
      {full + 12, full + 8, kResultOk, true},
  };
  for (auto c : cases)
    for (size_t perRead : {size_t(1), size_t(7), size_t(4096), SIZE_MAX})
      for (bool controllerFace : {false, true})
      {
        auto text = [](size_t n) { return n == SIZE_MAX ? std::string("-") : std::to_string(n); };
        SCOPED_TRACE("length " + text(c.length) + ", failing at " + text(c.failAt) + ", per read " + text(perRead) +
                     (controllerFace ? ", controller" : ", component"));
        EffectPtr e = MakeEffect();
        Scramble(*e, 0.125, false);
        const std::vector<uint8> before = SavedState(*e);
        ByteStream stream(std::vector<uint8>(saved.begin(), saved.begin() + static_cast<long>(c.length)));
        stream.perRead = perRead;
        stream.failAt = c.failAt;
        EXPECT_EQ(controllerFace ? e->setEditorState(&stream) : e->setState(&stream), c.result);
        if (c.result != kResultOk)
          EXPECT_EQ(SavedState(*e), before);
        else
          EXPECT_EQ(e->GetParam(10)->Value(), 0.75);
        EXPECT_EQ(e->IsBypassed(), c.bypassSet);
      }
}

// The editor's size the instance chose travels after the bypass flag and comes back in a
// fresh instance. A state without it (the state alone, or with the flag) leaves the
// instance's own choice; so does a tail whose record is damaged, while the state before it
// loads. A tail record of another kind is stepped over.
TEST(Vst3Controller, TheChosenEditorSizeTravelsAfterTheFlag)
{
  EffectPtr source = MakeEffect();
  Scramble(*source, 0.75, true);
  source->ChooseEditorScale(150);
  const std::vector<uint8> saved = SavedState(*source);
  const size_t flagEnd = TestEffect::kStateBytes + 4;
  EXPECT_EQ(std::vector<uint8>(saved.begin() + flagEnd, saved.end()),
            (std::vector<uint8>{'c', 'p', 'r', 'g', 4, 0, 0, 0, 0, 0, 0, 0, 'e', 'd', 's', 'z', 4, 0, 0, 0, 150, 0, 0, 0}));

  auto with = [&](size_t keep, std::vector<uint8> after) {
    std::vector<uint8> bytes(saved.begin(), saved.begin() + long(keep));
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
  };
  const struct
  {
    const char* what;
    std::vector<uint8> bytes;
    int32_t chosen;
  } cases[] = {
      {"whole", saved, 150},
      {"the state alone", with(TestEffect::kStateBytes, {}), 200},
      {"the state and the flag", with(flagEnd, {}), 200},
      {"cut in the record", with(saved.size() - 1, {}), 200},
      {"a record that overruns", with(flagEnd, {'e', 'd', 's', 'z', 40, 0, 0, 0, 150, 0, 0, 0}), 200},
      {"not a drawn size", with(flagEnd, {'e', 'd', 's', 'z', 4, 0, 0, 0, 99, 0, 0, 0}), 200},
      {"after another record",
       with(flagEnd, {'n', 'e', 'x', 't', 2, 0, 0, 0, 1, 2, 'e', 'd', 's', 'z', 4, 0, 0, 0, 100, 0, 0, 0}), 100},
      {"none chosen", with(flagEnd, {'e', 'd', 's', 'z', 4, 0, 0, 0, 0, 0, 0, 0}), 0},
  };
  for (const auto& c : cases)
    for (bool controllerFace : {false, true})
    {
      SCOPED_TRACE(std::string(c.what) + (controllerFace ? ", controller" : ", component"));
      EffectPtr e = MakeEffect();
      Scramble(*e, 0.125, false);
      e->ChooseEditorScale(200);
      ByteStream stream(c.bytes);
      stream.perRead = 5;
      EXPECT_EQ(controllerFace ? e->setEditorState(&stream) : e->setState(&stream), kResultOk);
      EXPECT_EQ(e->GetParam(10)->Value(), 0.75);
      EXPECT_EQ(e->ChosenEditorScale(), c.chosen);
    }
}

namespace
{
void AppendInt32(std::vector<uint8>& out, int32 v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8>(static_cast<uint32>(v) >> (8 * i)));
}

// The bytes a version before the preset index stored, made by hand: the plug-in's state
// (its tag, its padding and the 63 values), then the bypass flag when it had one.
std::vector<uint8> OlderState(double value, std::optional<int32> flag)
{
  std::vector<uint8> bytes;
  AppendInt32(bytes, TestEffect::kStateTag);
  bytes.resize(TestEffect::kStateBytes - 8 * IEffectBase::kNumParams, 0xA5);
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
  {
    uint8 v[8];
    std::memcpy(v, &value, 8);
    bytes.insert(bytes.end(), v, v + 8);
  }
  if (flag)
    AppendInt32(bytes, *flag);
  return bytes;
}

// An instance on preset `preset` with the gain edited after choosing it.
EffectPtr OnEditedPreset(int preset, double gain, bool bypass)
{
  EffectPtr e = MakeEffect();
  EXPECT_TRUE(e->RestorePreset(preset));
  e->GetParam(TestEffect::kGainParam)->Set(gain);
  e->SetBypassed(bypass);
  return e;
}

// What a state can change in an instance, as its host and editor see it.
struct Restored
{
  std::vector<uint8> state;
  int preset;
  double programValue;
  bool bypassed;
  bool operator==(const Restored&) const = default;
};

Restored RestoredOf(TestEffect& e)
{
  return {SavedState(e), e.GetCurrentPresetIdx(), e.getParamNormalized(IEffectVST3::kPresetId), e.IsBypassed()};
}
} // namespace

// The preset that was current comes back with the state on either face, into a fresh
// instance (which starts on the first preset): the index, the host's program parameter,
// and the state's own values rather than the preset's stored ones. What versions before
// the index read (the state, then the flag) is where it was.
TEST(Vst3Controller, TheCurrentPresetComesBackWithTheState)
{
  for (int preset : {0, 42, 100})
    for (bool controllerFace : {false, true})
    {
      SCOPED_TRACE("preset " + std::to_string(preset) + (controllerFace ? ", controller" : ", component"));
      EffectPtr source = OnEditedPreset(preset, 0.875, true);
      const std::vector<uint8> saved = SavedState(*source);
      ASSERT_EQ(saved.size(), size_t(TestEffect::kStateBytes + 4 + kTailBytes));
      StateChunk state;
      ASSERT_TRUE(source->SerializeState(state));
      EXPECT_TRUE(std::equal(state.GetData(), state.GetData() + state.Size(), saved.begin()));
      EXPECT_EQ(saved[TestEffect::kStateBytes], 1);

      EffectPtr fresh = MakeEffect();
      ASSERT_EQ(fresh->GetCurrentPresetIdx(), 0);
      ByteStream stream(saved);
      ASSERT_EQ(controllerFace ? fresh->setEditorState(&stream) : fresh->setState(&stream), kResultOk);
      EXPECT_EQ(fresh->GetCurrentPresetIdx(), preset);
      EXPECT_DOUBLE_EQ(fresh->getParamNormalized(IEffectVST3::kPresetId), preset / 101.0);
      EXPECT_EQ(fresh->GetParam(TestEffect::kGainParam)->Value(), 0.875);
      EXPECT_TRUE(RestoredOf(*fresh) == RestoredOf(*source));
      EXPECT_EQ(SavedState(*fresh), saved);
    }
}

// States stored before the index (the plug-in's state alone, or with the bypass flag)
// load as they always did: the values come, the current preset stays the instance's.
TEST(Vst3Controller, StatesWithoutThePresetIndexLoadAsBefore)
{
  const struct
  {
    std::optional<int32> flag;
    bool bypassed;
  } cases[] = {{std::nullopt, false}, {0, false}, {1, true}};
  for (const auto& c : cases)
    for (bool controllerFace : {false, true})
    {
      SCOPED_TRACE(std::string(c.flag ? "flag " + std::to_string(*c.flag) : "no flag") +
                   (controllerFace ? ", controller" : ", component"));
      EffectPtr e = OnEditedPreset(7, 0.25, false);
      ByteStream stream(OlderState(0.625, c.flag));
      ASSERT_EQ(controllerFace ? e->setEditorState(&stream) : e->setState(&stream), kResultOk);
      for (int i = 0; i < e->NParams(); ++i)
        EXPECT_EQ(e->GetParam(i)->Value(), 0.625) << i;
      EXPECT_EQ(e->GetCurrentPresetIdx(), 7);
      EXPECT_EQ(e->IsBypassed(), c.bypassed);
    }
}

// A preset index that names no preset, or is not one whole int32, marks the stream as
// damaged: the whole state is refused and nothing changes, neither the values nor the
// bypass nor the preset. Bytes after the tail's records are left for later versions.
TEST(Vst3Controller, ADamagedPresetIndexRefusesTheWholeState)
{
  EffectPtr source = OnEditedPreset(42, 0.875, true);
  const std::vector<uint8> saved = SavedState(*source);
  const size_t indexAt = TestEffect::kStateBytes + 4; // the index's record
  auto withInt = [&](size_t at, int32 v) {
    std::vector<uint8> bytes = saved;
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  const struct
  {
    const char* what;
    std::vector<uint8> bytes;
  } cases[] = {
      {"index -1", withInt(indexAt + 8, -1)},
      {"index 101", withInt(indexAt + 8, 101)},
      {"index far out", withInt(indexAt + 8, 0x7FFFFFFF)},
      {"index of three bytes", withInt(indexAt + 4, 3)},
  };
  for (const auto& c : cases)
    for (bool controllerFace : {false, true})
    {
      SCOPED_TRACE(std::string(c.what) + (controllerFace ? ", controller" : ", component"));
      EffectPtr target = OnEditedPreset(3, 0.125, false);
      const Restored before = RestoredOf(*target);
      ByteStream stream(c.bytes);
      EXPECT_EQ(controllerFace ? target->setEditorState(&stream) : target->setState(&stream), kResultFalse);
      EXPECT_TRUE(RestoredOf(*target) == before);
    }

  std::vector<uint8> longer = saved;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  EffectPtr target = OnEditedPreset(3, 0.125, false);
  ByteStream stream(longer);
  ASSERT_EQ(target->setState(&stream), kResultOk);
  EXPECT_TRUE(RestoredOf(*target) == RestoredOf(*source));
}

TEST(Vst3Controller, BadStatesAndStreams)
{
  EffectPtr e = MakeEffect();
  Scramble(*e, 0.125, false);
  std::vector<uint8> saved = SavedState(*e);
  saved[0] ^= 0xFF;
  EffectPtr target = MakeEffect();
  Scramble(*target, 0.5, false);
  ByteStream wrongTag(saved);
  EXPECT_EQ(target->setState(&wrongTag), kResultFalse);
  EXPECT_EQ(target->GetParam(3)->Value(), 0.5);
  EXPECT_EQ(target->setState(nullptr), kResultFalse);
  EXPECT_EQ(target->getState(nullptr), kResultFalse);

  // A parameter value that is not a number refuses the whole state.
  const std::vector<uint8> targetBefore = SavedState(*target);
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()})
    for (int param : {0, 62})
    {
      std::vector<uint8> hostile = SavedState(*e);
      std::memcpy(hostile.data() + TestEffect::kStateBytes - 8 * (IEffectBase::kNumParams - param), &v, 8);
      ByteStream stream(hostile);
      EXPECT_EQ(target->setState(&stream), kResultFalse) << v << " " << param;
      EXPECT_EQ(SavedState(*target), targetBefore) << v << " " << param;
    }

  // A stream that takes only part of the state reports the failure.
  for (size_t capacity : {size_t(0), size_t(5000), size_t(TestEffect::kStateBytes), size_t(TestEffect::kStateBytes + 2),
                          size_t(TestEffect::kStateBytes + 4), size_t(TestEffect::kStateBytes + 4 + kTailBytes - 1)})
  {
    ByteStream full({}, capacity);
    EXPECT_EQ(e->getState(&full), kResultFalse) << capacity;
  }
  // A plug-in that fails while serialising: the host sees a failure, nothing thrown.
  e->throwInSerialize = true;
  ByteStream any;
  EXPECT_EQ(e->getState(&any), kResultFalse);
  EXPECT_EQ(e->setState(&any), kResultFalse);
}
